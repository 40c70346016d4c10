// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "vcard/plan_pendiente.h"

#include <charconv>

#include "store/formato_linea.h"
#include "vcard/hex.h"
#include "vcard/lectura_texto.h"

namespace tulmira {

namespace {

constexpr std::string_view kCabecera = "tulmira-pendiente 1";

std::string_view Resumen(const ResumenSha1& resumen) {
    return {reinterpret_cast<const char*>(resumen.data()), resumen.size()};
}

void Registros(std::string& texto, std::string_view nombre, const std::vector<Persona>& registros) {
    texto.append(nombre).append(" ").append(std::to_string(registros.size())).append("\n");
    for (const Persona& p : registros) {
        AnadirRegistro(texto, p);
    }
}

void Bloque(std::string& texto, std::string_view datos) {
    texto.append(std::to_string(datos.size())).append("\n").append(datos).append("\n");
}

std::optional<std::size_t> Numero(std::string_view texto) {
    std::size_t n = 0;
    const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
    if (error != std::errc() || fin != texto.data() + texto.size()) {
        return std::nullopt;
    }
    return n;
}

// "NOMBRE N" and N record lines.
std::optional<std::vector<Persona>> LeerRegistros(LecturaTexto& lectura, std::string_view nombre,
                                                  std::string_view linea) {
    if (!linea.starts_with(nombre) || linea.size() <= nombre.size() + 1 ||
        linea[nombre.size()] != ' ') {
        return std::nullopt;
    }
    const std::optional<std::size_t> n = Numero(linea.substr(nombre.size() + 1));
    if (!n || *n > 10000) {
        return std::nullopt;
    }
    std::string lineas;
    for (std::size_t i = 0; i < *n; ++i) {
        const std::optional<std::string_view> registro = lectura.Linea();
        if (!registro) {
            return std::nullopt;
        }
        lineas.append(*registro).append("\n");
    }
    std::optional<std::vector<Persona>> registros = RegistrosDeLineas(lineas);
    if (!registros || registros->size() != *n) {
        return std::nullopt;
    }
    return registros;
}

std::optional<std::string_view> Bloque(LecturaTexto& lectura, std::string_view cuenta) {
    const std::optional<std::size_t> n = Numero(cuenta);
    return n ? lectura.Bytes(*n) : std::nullopt;
}

}  // namespace

std::string TextoPlan(const PlanPendiente& plan) {
    // Room for it all at once: the records, the cards and the state are most of it.
    std::size_t registros = plan.registrosAntes.size();
    if (plan.registrosDespues) {
        registros += plan.registrosDespues->size();
    }
    std::size_t largo =
        256 + plan.datos.size() * 2 + registros * kLongitudLinea + plan.estado.size();
    for (const OperacionTarjeta& operacion : plan.tarjetas) {
        largo += 128 + operacion.archivo.size() * 2;
        if (operacion.texto) {
            largo += operacion.texto->size();
        }
    }
    std::string texto;
    texto.reserve(largo);
    texto.append(kCabecera).append("\ndatos ");
    AnadirHex(texto, plan.datos);
    texto += '\n';
    Registros(texto, "antes", plan.registrosAntes);
    if (plan.registrosDespues) {
        Registros(texto, "despues", *plan.registrosDespues);
    } else {
        texto += "despues -\n";
    }
    for (const OperacionTarjeta& operacion : plan.tarjetas) {
        texto += "tarjeta ";
        AnadirHex(texto, operacion.archivo);
        texto += ' ';
        if (operacion.antes) {
            AnadirHex(texto, Resumen(*operacion.antes));
        } else {
            texto += '-';
        }
        texto += ' ';
        if (operacion.texto) {
            Bloque(texto, *operacion.texto);
        } else {
            texto += "-\n";
        }
    }
    texto += "estado ";
    Bloque(texto, plan.estado);
    texto += "fin\n";
    return texto;
}

std::optional<PlanPendiente> LeerPlan(std::string_view texto) {
    LecturaTexto lectura(texto);
    PlanPendiente plan;
    std::optional<std::string_view> linea = lectura.Linea();
    if (linea != kCabecera || !(linea = lectura.Linea()) || !linea->starts_with("datos ")) {
        return std::nullopt;
    }
    std::string datos;
    std::optional<std::vector<Persona>> antes;
    if (!DeHex(linea->substr(6), datos) || !(linea = lectura.Linea()) ||
        !(antes = LeerRegistros(lectura, "antes", *linea)) || !(linea = lectura.Linea())) {
        return std::nullopt;
    }
    plan.datos = std::move(datos);
    plan.registrosAntes = std::move(*antes);
    if (*linea != "despues -") {
        plan.registrosDespues = LeerRegistros(lectura, "despues", *linea);
        if (!plan.registrosDespues) {
            return std::nullopt;
        }
    }
    while ((linea = lectura.Linea()) && linea->starts_with("tarjeta ")) {
        const std::string_view resto = linea->substr(8);
        const std::size_t espacio1 = resto.find(' ');
        const std::size_t espacio2 = resto.find(' ', espacio1 + 1);
        if (espacio1 == std::string_view::npos || espacio2 == std::string_view::npos) {
            return std::nullopt;
        }
        OperacionTarjeta operacion;
        std::string archivo;
        const std::string_view antesHex = resto.substr(espacio1 + 1, espacio2 - espacio1 - 1);
        const std::string_view cuenta = resto.substr(espacio2 + 1);
        if (!DeHex(resto.substr(0, espacio1), archivo) || archivo.empty() ||
            archivo.find('/') != std::string::npos || archivo.front() == '.') {
            return std::nullopt;
        }
        operacion.archivo = std::move(archivo);
        if (antesHex != "-") {
            std::string resumen;
            if (!DeHex(antesHex, resumen) || resumen.size() != ResumenSha1().size()) {
                return std::nullopt;
            }
            operacion.antes.emplace();
            std::copy(resumen.begin(), resumen.end(), operacion.antes->begin());
        }
        if (cuenta != "-") {
            const std::optional<std::string_view> bytes = Bloque(lectura, cuenta);
            if (!bytes) {
                return std::nullopt;
            }
            operacion.texto = std::string(*bytes);
        }
        plan.tarjetas.push_back(std::move(operacion));
    }
    if (!linea || !linea->starts_with("estado ")) {
        return std::nullopt;
    }
    const std::optional<std::string_view> estado = Bloque(lectura, linea->substr(7));
    if (!estado || lectura.Linea() != "fin" || !lectura.Fin()) {
        return std::nullopt;
    }
    plan.estado = std::string(*estado);
    return plan;
}

}  // namespace tulmira
