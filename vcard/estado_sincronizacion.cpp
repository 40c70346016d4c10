// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/estado_sincronizacion.h"

#include <algorithm>
#include <charconv>

#include "store/formato_linea.h"
#include "vcard/hex.h"
#include "vcard/lectura_texto.h"

namespace tulmira {

namespace {

constexpr std::string_view kCabecera = "tulmira-estado 1";
// Far more than personas.dat can pair; a longer file is no state of ours.
constexpr std::size_t kMaximoEntradas = 10000;
constexpr std::size_t kLargoMaximoLinea = 16384;

std::vector<std::string_view> Palabras(std::string_view linea) {
    std::vector<std::string_view> palabras;
    while (!linea.empty()) {
        const std::size_t fin = std::min(linea.find(' '), linea.size());
        if (fin > 0) {
            palabras.push_back(linea.substr(0, fin));
        }
        linea.remove_prefix(std::min(fin + 1, linea.size()));
    }
    return palabras;
}

// An entry's first line; its two records follow.
std::optional<EntradaEstado> Entrada(const std::vector<std::string_view>& palabras) {
    if (palabras.size() != 10 || palabras[0] != "entrada" || palabras[3].size() != 40 ||
        (palabras[4] != "0" && palabras[4] != "1")) {
        return std::nullopt;
    }
    std::int64_t huella[5] = {};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string_view cifras = palabras[5 + i];
        const auto [fin, error] =
            std::from_chars(cifras.data(), cifras.data() + cifras.size(), huella[i]);
        if (error != std::errc() || fin != cifras.data() + cifras.size()) {
            return std::nullopt;
        }
    }
    EntradaEstado e;
    const std::optional<std::string> archivo = DeHex(palabras[1]);
    const std::optional<std::string> uid = DeHex(palabras[2]);
    const std::optional<std::string> resumen = DeHex(palabras[3]);
    if (!archivo || archivo->empty() || archivo->find('/') != std::string::npos || !uid ||
        !resumen) {
        return std::nullopt;
    }
    e.archivo = *archivo;
    e.uid = *uid;
    std::copy(resumen->begin(), resumen->end(), e.resumen.begin());
    e.propia = palabras[4] == "1";
    e.huella = {static_cast<std::uint64_t>(huella[0]), static_cast<std::uint64_t>(huella[1]),
                huella[2], huella[3], huella[4]};
    return e;
}

// Every entry's two records, read in one go as the store reads personas.dat.
bool LeerRegistros(const std::string& lineas, std::vector<EstadoSincronizacion>& estados) {
    std::optional<std::vector<Persona>> registros = RegistrosDeLineas(lineas);
    std::size_t i = 0;
    for (EstadoSincronizacion& estado : estados) {
        for (EntradaEstado& e : estado.entradas) {
            for (Persona* p : {&e.registro, &e.tarjeta}) {
                if (!registros || i == registros->size()) {
                    return false;
                }
                *p = (*registros)[i++];
            }
        }
    }
    return registros && i == registros->size();
}

}  // namespace

std::vector<EstadoSincronizacion> LeerEstados(std::string_view texto) {
    LecturaTexto lineas(texto);
    if (lineas.Linea() != kCabecera) {
        return {};
    }
    std::vector<EstadoSincronizacion> estados;
    std::string registros;
    std::size_t entradas = 0;
    while (!lineas.Fin()) {
        std::optional<std::string_view> linea = lineas.Linea();
        std::vector<std::string_view> palabras;
        std::optional<std::string> datos;
        if (!linea || (palabras = Palabras(*linea)).size() != 2 || palabras[0] != "datos" ||
            !(datos = DeHex(palabras[1]))) {
            return {};
        }
        EstadoSincronizacion& estado = estados.emplace_back();
        estado.datos = *datos;
        for (;;) {
            if (!(linea = lineas.Linea())) {
                return {};
            }
            palabras = Palabras(*linea);
            if (palabras.size() == 2 && palabras[0] == "fin") {
                if (palabras[1] != std::to_string(estado.entradas.size())) {
                    return {};
                }
                break;
            }
            std::optional<EntradaEstado> e = Entrada(palabras);
            if (!e || ++entradas > kMaximoEntradas) {
                return {};
            }
            for (int registro = 0; registro < 2; ++registro) {
                const std::optional<std::string_view> bytes = lineas.Linea();
                if (!bytes || bytes->size() > kLargoMaximoLinea) {
                    return {};
                }
                registros.append(*bytes).append("\n");
            }
            estado.entradas.push_back(std::move(*e));
        }
    }
    if (!LeerRegistros(registros, estados)) {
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
    std::string texto = std::string(kCabecera) + "\n";
    for (const EstadoSincronizacion& estado : estados) {
        texto += "datos " + Hex(estado.datos) + "\n";
        for (const EntradaEstado& e : estado.entradas) {
            texto += "entrada " + Hex(e.archivo) + " " + Hex(e.uid) + " " +
                     Hex(std::string_view(reinterpret_cast<const char*>(e.resumen.data()),
                                          e.resumen.size())) +
                     " " + (e.propia ? "1" : "0");
            for (const std::int64_t numero :
                 {static_cast<std::int64_t>(e.huella.dispositivo),
                  static_cast<std::int64_t>(e.huella.nodo), e.huella.tamano, e.huella.modificado,
                  e.huella.cambiado}) {
                texto += " " + std::to_string(numero);
            }
            texto += "\n";
            // The records as personas.dat's lines, CR LF and all.
            texto += CodificarLinea(e.registro);
            texto += CodificarLinea(e.tarjeta);
        }
        texto += "fin " + std::to_string(estado.entradas.size()) + "\n";
    }
    return texto;
}

}  // namespace tulmira
