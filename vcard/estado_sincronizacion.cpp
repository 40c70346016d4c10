// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/estado_sincronizacion.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <sstream>
#include <utility>

#include "store/error_almacen.h"
#include "store/formato_linea.h"
#include "vcard/hex.h"
#include "vcard/lectura_texto.h"

namespace tulmira {

namespace {

constexpr std::string_view kCabecera = "tulmira-estado 1";
// Far more than personas.dat can pair; a longer file is no state of ours.
constexpr std::size_t kMaximoEntradas = 10000;
constexpr std::size_t kLargoMaximoLinea = 16384;

// Past the most words a line of the file has, so that a longer line counts as too long.
constexpr std::size_t kMaximoPalabras = 11;
using Palabras = std::array<std::string_view, kMaximoPalabras>;

// The line's words, split at spaces, empty ones left out; how many, kMaximoPalabras for more.
std::size_t PartirPalabras(std::string_view linea, Palabras& palabras) {
    std::size_t n = 0;
    while (!linea.empty() && n < kMaximoPalabras) {
        const std::size_t fin = std::min(linea.find(' '), linea.size());
        if (fin > 0) {
            palabras[n++] = linea.substr(0, fin);
        }
        linea.remove_prefix(std::min(fin + 1, linea.size()));
    }
    return n;
}

// An entry's first line; its two records follow. `bytes` is room for decoding.
bool Entrada(const Palabras& palabras, std::size_t n, EntradaEstado& e, std::string& bytes) {
    if (n != 10 || palabras[0] != "entrada" || palabras[3].size() != 40 ||
        (palabras[4] != "0" && palabras[4] != "1")) {
        return false;
    }
    std::int64_t huella[5] = {};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string_view cifras = palabras[5 + i];
        const auto [fin, error] =
            std::from_chars(cifras.data(), cifras.data() + cifras.size(), huella[i]);
        if (error != std::errc() || fin != cifras.data() + cifras.size()) {
            return false;
        }
    }
    if (!DeHex(palabras[1], e.archivo) || e.archivo.empty() ||
        e.archivo.find('/') != std::string::npos || !DeHex(palabras[2], e.uid) ||
        !DeHex(palabras[3], bytes)) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), e.resumen.begin());
    e.propia = palabras[4] == "1";
    e.huella = {static_cast<std::uint64_t>(huella[0]), static_cast<std::uint64_t>(huella[1]),
                huella[2], huella[3], huella[4]};
    return true;
}

// How many entries the state starting at `resto` says on its "fin" line it has, for making room
// for them at once; 0 when it says nothing readable, which the reading then finds.
std::size_t EntradasAnunciadas(std::string_view resto) {
    // Only that line starts with "fin ": the others start with a word of their own or a quote.
    const std::size_t fin = resto.starts_with("fin ") ? 0 : resto.find("\nfin ");
    if (fin == std::string_view::npos) {
        return 0;
    }
    const std::string_view cifras = resto.substr(fin + (resto[fin] == '\n' ? 5 : 4));
    std::size_t n = 0;
    const std::from_chars_result leido =
        std::from_chars(cifras.data(), cifras.data() + cifras.size(), n);
    // Each entry takes two records' lines at least: no more room than the text can fill.
    return leido.ec == std::errc() ? std::min({n, kMaximoEntradas, fin / (2 * kLongitudLinea)}) : 0;
}

void AnadirNumero(std::string& texto, std::int64_t numero) {
    char cifras[24];
    char* const fin = std::to_chars(std::begin(cifras), std::end(cifras), numero).ptr;
    texto.append(cifras, fin);
}

// Every entry's two records, read in one go as the store reads personas.dat, each into its place.
bool LeerRegistros(std::string lineas, std::vector<EstadoSincronizacion>& estados) {
    std::istringstream flujo(std::move(lineas));
    try {
        LectorRegistros lector(flujo, {});
        for (EstadoSincronizacion& estado : estados) {
            for (EntradaEstado& e : estado.entradas) {
                for (Persona* p : {&e.registro, &e.tarjeta}) {
                    if (lector.Fin()) {
                        return false;
                    }
                    *p = lector.Leer();
                }
            }
        }
        return lector.Fin();
    } catch (const ErrorAlmacen&) {
        return false;
    }
}

}  // namespace

std::vector<EstadoSincronizacion> LeerEstados(std::string_view texto) {
    LecturaTexto lineas(texto);
    if (lineas.Linea() != kCabecera) {
        return {};
    }
    std::vector<EstadoSincronizacion> estados;
    std::string registros;
    registros.reserve(texto.size());
    std::string bytes;
    Palabras palabras;
    std::size_t entradas = 0;
    while (!lineas.Fin()) {
        std::optional<std::string_view> linea = lineas.Linea();
        if (!linea || PartirPalabras(*linea, palabras) != 2 || palabras[0] != "datos" ||
            !DeHex(palabras[1], bytes)) {
            return {};
        }
        EstadoSincronizacion& estado = estados.emplace_back();
        estado.datos = bytes;
        estado.entradas.reserve(EntradasAnunciadas(lineas.Resto()));
        for (;;) {
            if (!(linea = lineas.Linea())) {
                return {};
            }
            const std::size_t n = PartirPalabras(*linea, palabras);
            if (n == 2 && palabras[0] == "fin") {
                if (palabras[1] != std::to_string(estado.entradas.size())) {
                    return {};
                }
                break;
            }
            EntradaEstado& e = estado.entradas.emplace_back();
            if (!Entrada(palabras, n, e, bytes) || ++entradas > kMaximoEntradas) {
                return {};
            }
            for (int registro = 0; registro < 2; ++registro) {
                const std::optional<std::string_view> lineaRegistro = lineas.Linea();
                if (!lineaRegistro || lineaRegistro->size() > kLargoMaximoLinea) {
                    return {};
                }
                registros.append(*lineaRegistro).append("\n");
            }
        }
    }
    if (!LeerRegistros(std::move(registros), estados)) {
        return {};
    }
    // Two entries for one file would pair one card twice.
    for (const EstadoSincronizacion& estado : estados) {
        std::vector<std::string_view> archivos;
        for (const EntradaEstado& e : estado.entradas) {
            archivos.push_back(e.archivo);
        }
        std::sort(archivos.begin(), archivos.end());
        if (std::adjacent_find(archivos.begin(), archivos.end()) != archivos.end()) {
            return {};
        }
    }
    return estados;
}

std::string TextoEstados(const std::vector<EstadoSincronizacion>& estados) {
    std::vector<const EstadoSincronizacion*> todos;
    todos.reserve(estados.size());
    for (const EstadoSincronizacion& estado : estados) {
        todos.push_back(&estado);
    }
    return TextoEstados(todos);
}

std::string TextoEstados(const std::vector<const EstadoSincronizacion*>& estados) {
    // About what an entry takes: its line of names and numbers and its two records.
    constexpr std::size_t kPorEntrada = 256 + 2 * kLongitudLinea;
    std::size_t entradas = 0;
    for (const EstadoSincronizacion* estado : estados) {
        entradas += estado->entradas.size();
    }
    std::string texto;
    texto.reserve(kCabecera.size() + 1 + estados.size() * 600 + entradas * kPorEntrada);
    texto.append(kCabecera).append("\n");
    for (const EstadoSincronizacion* estado : estados) {
        texto += "datos ";
        AnadirHex(texto, estado->datos);
        texto += '\n';
        for (const EntradaEstado& e : estado->entradas) {
            texto += "entrada ";
            AnadirHex(texto, e.archivo);
            texto += ' ';
            AnadirHex(texto, e.uid);
            texto += ' ';
            AnadirHex(texto, std::string_view(reinterpret_cast<const char*>(e.resumen.data()),
                                              e.resumen.size()));
            texto += e.propia ? " 1" : " 0";
            for (const std::int64_t numero :
                 {static_cast<std::int64_t>(e.huella.dispositivo),
                  static_cast<std::int64_t>(e.huella.nodo), e.huella.tamano, e.huella.modificado,
                  e.huella.cambiado}) {
                texto += ' ';
                AnadirNumero(texto, numero);
            }
            texto += '\n';
            // The records as personas.dat's lines, CR LF and all; most often the two are one.
            AnadirRegistro(texto, e.registro);
            if (e.tarjeta == e.registro) {
                std::array<char, kLongitudLinea> linea;
                const auto desde = texto.end() - static_cast<std::ptrdiff_t>(linea.size());
                std::copy(desde, texto.end(), linea.begin());
                texto.append(linea.data(), linea.size());
            } else {
                AnadirRegistro(texto, e.tarjeta);
            }
        }
        texto += "fin ";
        AnadirNumero(texto, static_cast<std::int64_t>(estado->entradas.size()));
        texto += '\n';
    }
    return texto;
}

}  // namespace tulmira
