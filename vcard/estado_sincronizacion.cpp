// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/estado_sincronizacion.h"

#include <istream>
#include <sstream>

#include "store/error_almacen.h"
#include "store/formato_linea.h"

namespace tulmira {

namespace {

constexpr std::string_view kCabecera = "tulmira-estado 1";
// Far more than personas.dat can pair; a longer file is no state of ours.
constexpr std::size_t kMaximoEntradas = 10000;
constexpr std::size_t kLargoMaximoLinea = 16384;

constexpr std::string_view kHex = "0123456789abcdef";

// Bytes as a word: "-" for none, so that every field of a line is there to split.
std::string Hex(std::string_view bytes) {
    if (bytes.empty()) {
        return "-";
    }
    std::string texto;
    texto.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        texto += kHex[b >> 4];
        texto += kHex[b & 0x0FU];
    }
    return texto;
}

std::optional<std::string> DeHex(std::string_view texto) {
    if (texto == "-") {
        return std::string();
    }
    if (texto.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < texto.size(); i += 2) {
        const std::size_t alto = kHex.find(texto[i]);
        const std::size_t bajo = kHex.find(texto[i + 1]);
        if (alto == std::string_view::npos || bajo == std::string_view::npos) {
            return std::nullopt;
        }
        bytes += static_cast<char>(alto * 16 + bajo);
    }
    return bytes;
}

bool LeerLinea(std::istream& entrada, std::string& linea) {
    linea.clear();
    for (int c = entrada.get(); c != std::char_traits<char>::eof(); c = entrada.get()) {
        if (c == '\n') {
            return true;
        }
        if (linea.size() == kLargoMaximoLinea) {
            return false;
        }
        linea += static_cast<char>(c);
    }
    return false;
}

std::vector<std::string> Palabras(const std::string& linea) {
    std::vector<std::string> palabras;
    std::istringstream flujo(linea);
    for (std::string palabra; flujo >> palabra;) {
        palabras.push_back(palabra);
    }
    return palabras;
}

std::optional<Persona> Registro(std::istream& entrada) {
    std::string linea;
    if (!LeerLinea(entrada, linea)) {
        return std::nullopt;
    }
    std::istringstream flujo(linea + "\n");
    try {
        LectorRegistros lector(flujo, {});
        if (lector.Fin()) {
            return std::nullopt;
        }
        Persona p = lector.Leer();
        if (!lector.Fin()) {
            return std::nullopt;
        }
        return p;
    } catch (const ErrorAlmacen&) {
        return std::nullopt;
    }
}

std::optional<EntradaEstado> Entrada(const std::vector<std::string>& palabras,
                                     std::istream& entrada) {
    if (palabras.size() != 5 || palabras[0] != "entrada" || palabras[3].size() != 40 ||
        (palabras[4] != "0" && palabras[4] != "1")) {
        return std::nullopt;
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
    std::optional<Persona> registro = Registro(entrada);
    std::optional<Persona> tarjeta = registro ? Registro(entrada) : std::nullopt;
    if (!tarjeta) {
        return std::nullopt;
    }
    e.registro = *registro;
    e.tarjeta = *tarjeta;
    return e;
}

}  // namespace

std::vector<EstadoSincronizacion> LeerEstados(std::istream& entrada) {
    std::string linea;
    if (!LeerLinea(entrada, linea) || linea != kCabecera) {
        return {};
    }
    std::vector<EstadoSincronizacion> estados;
    std::size_t entradas = 0;
    while (entrada.peek() != std::char_traits<char>::eof()) {
        std::optional<std::string> datos;
        std::vector<std::string> palabras;
        if (!LeerLinea(entrada, linea) || (palabras = Palabras(linea)).size() != 2 ||
            palabras[0] != "datos" || !(datos = DeHex(palabras[1]))) {
            return {};
        }
        EstadoSincronizacion& estado = estados.emplace_back();
        estado.datos = *datos;
        for (;;) {
            if (!LeerLinea(entrada, linea)) {
                return {};
            }
            palabras = Palabras(linea);
            if (palabras.size() == 2 && palabras[0] == "fin") {
                if (palabras[1] != std::to_string(estado.entradas.size())) {
                    return {};
                }
                break;
            }
            std::optional<EntradaEstado> e = Entrada(palabras, entrada);
            if (!e || ++entradas > kMaximoEntradas) {
                return {};
            }
            estado.entradas.push_back(std::move(*e));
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
                     " " + (e.propia ? "1" : "0") + "\n";
            // The records as personas.dat's lines, CR LF and all.
            texto += CodificarLinea(e.registro);
            texto += CodificarLinea(e.tarjeta);
        }
        texto += "fin " + std::to_string(estado.entradas.size()) + "\n";
    }
    return texto;
}

}  // namespace tulmira
