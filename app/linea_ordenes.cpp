// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/linea_ordenes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/analizador_opciones.h"
#include "textos/citar.h"
#include "textos/codificacion_local.h"
#include "vcard/utf8.h"
#include "vcard/version.h"

namespace tulmira {

namespace {

constexpr std::string_view kUso = "Uso: tulmira [OPCIÓN…] [ARCHIVO.vcf…]\n";

constexpr std::string_view kExportarVcard = "exportar-vcard";
constexpr std::string_view kExportarVdir = "exportar-vdir";
constexpr std::string_view kImportarVcard = "importar-vcard";
constexpr std::string_view kImportarVdir = "importar-vdir";
constexpr std::string_view kSincronizarVdir = "sincronizar-vdir";
constexpr std::string_view kVersionVcard = "version-vcard";

struct OpcionPropia {
    std::string_view letra;  // none if empty
    std::string_view nombre;
    std::string_view valor;  // the value's name in the help; none if empty
    std::string_view descripcion;
};

// The program's own options, in the order the help lists them. A line break in a description
// continues it in the same column.
constexpr std::array<OpcionPropia, 8> kOpcionesPropias = {{
    {"h", "help", "", "Muestra esta ayuda y termina."},
    {"v", "version", "", "Muestra la versión y termina."},
    {"", kExportarVcard, "ARCHIVO",
     "Escribe los contactos en ARCHIVO como vCard\n"
     "(«-»: en la salida estándar) y termina."},
    {"", kVersionVcard, "VERSIÓN",
     "La versión de vCard que se exporta: 3.0 (la\n"
     "predeterminada) o 4.0."},
    {"", kExportarVdir, "DIRECTORIO",
     "Escribe cada contacto en DIRECTORIO/UID.vcf, borra\n"
     "los que escribió para contactos que ya no están\n"
     "y termina."},
    {"", kImportarVcard, "ARCHIVO…",
     "Añade los contactos de los archivos vCard\n"
     "(«-»: de la entrada estándar) y termina."},
    {"", kImportarVdir, "DIRECTORIO",
     "Añade los contactos de los archivos .vcf de\n"
     "DIRECTORIO y termina."},
    {"", kSincronizarVdir, "DIRECTORIO",
     "Lleva a DIRECTORIO los cambios de los contactos y a\n"
     "los contactos los de sus archivos .vcf, desde la\n"
     "última sincronización, y termina."},
}};

struct OpcionAccion {
    std::string_view nombre;
    Accion accion;
};

// The options that run without a window; at most one of them at a time.
constexpr std::array<OpcionAccion, 5> kAcciones = {{
    {kExportarVcard, Accion::ExportarVcard},
    {kExportarVdir, Accion::ExportarVdir},
    {kImportarVcard, Accion::ImportarVcard},
    {kImportarVdir, Accion::ImportarVdir},
    {kSincronizarVdir, Accion::SincronizarVdir},
}};

struct OpcionQt {
    std::string_view nombre;
    // Must match how Qt reads the option. If style were false here, the fusion in "-style fusion"
    // would be left as a positional argument and taken for a file to import.
    bool conValor;
};

// What QGuiApplication, QApplication and the X11 platform read from the command line.
constexpr std::array<OpcionQt, 16> kOpcionesQt = {{
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qmljsdebugger", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
}};

std::vector<OpcionLinea> OpcionesConocidas() {
    std::vector<OpcionLinea> opciones;
    for (const OpcionPropia& opcion : kOpcionesPropias) {
        OpcionLinea linea;
        if (!opcion.letra.empty()) {
            linea.nombres.push_back(opcion.letra);
        }
        linea.nombres.push_back(opcion.nombre);
        linea.conValor = !opcion.valor.empty();
        opciones.push_back(std::move(linea));
    }
    for (const OpcionQt& opcion : kOpcionesQt) {
        opciones.push_back({{opcion.nombre}, opcion.conValor});
    }
    return opciones;
}

// The length of UTF-8 text in UTF-16 code units, which the help's columns and an option's dashes
// have always been counted in.
std::size_t LargoUtf16(std::string_view utf8) {
    std::size_t largo = 0;
    for (const char c : utf8) {
        const auto octeto = static_cast<unsigned char>(c);
        // A character's first octet counts one; one of four octets stands for two.
        largo += ((octeto & 0xC0U) != 0x80 ? 1 : 0) + (octeto >= 0xF0 ? 1 : 0);
    }
    return largo;
}

std::string Nombrar(std::string_view nombre) {
    return (LargoUtf16(nombre) == 1 ? "-" : "--") + std::string(nombre);
}

// The option as the user typed it, dashes included, which the parser's names leave out.
std::string ComoSeEscribio(const std::string& nombre, const std::vector<std::string>& argumentos) {
    for (std::size_t i = 1; i < argumentos.size(); ++i) {
        const std::string& argumento = argumentos[i];
        if (argumento == "--") {
            break;
        }
        const std::size_t guiones = argumento.starts_with("--") ? 2 : 1;
        const std::string_view escrito = std::string_view(argumento).substr(0, argumento.find('='));
        if (argumento.starts_with('-') &&
            escrito.substr(std::min(guiones, escrito.size())) == nombre) {
            return std::string(escrito);
        }
    }
    return Nombrar(nombre);
}

std::string Unir(const std::vector<std::string>& elementos, std::string_view separador) {
    std::string texto;
    for (std::size_t i = 0; i < elementos.size(); ++i) {
        if (i > 0) {
            texto += separador;
        }
        texto += elementos[i];
    }
    return texto;
}

std::string Enumerar(std::string_view uno, std::string_view varios,
                     const std::vector<std::string>& elementos) {
    std::vector<std::string> citados;
    citados.reserve(elementos.size());
    for (const std::string& elemento : elementos) {
        citados.push_back(Citar(elemento));
    }
    return std::string(citados.size() == 1 ? uno : varios) + ": " + Unir(citados, ", ") + '.';
}

std::string ErrorDeAnalisis(const AnalizadorOpciones& analizador,
                            const std::vector<std::string>& argumentos) {
    const std::vector<std::string>& desconocidas = analizador.Desconocidas();
    if (!desconocidas.empty()) {
        std::vector<std::string> escritas;
        escritas.reserve(desconocidas.size());
        for (const std::string& nombre : desconocidas) {
            escritas.push_back(ComoSeEscribio(nombre, argumentos));
        }
        return Enumerar("opción desconocida", "opciones desconocidas", escritas);
    }
    // Otherwise the last option given without its value or with one too many.
    const std::optional<ValorIndebido>& indebido = analizador.Indebido();
    if (!indebido) {
        return "la línea de órdenes no es válida.";
    }
    if (indebido->tipo == ValorIndebido::Tipo::Falta) {
        return "falta el valor de la opción " + Citar(indebido->escrita) + '.';
    }
    return "la opción " + Citar(indebido->escrita) + " no admite valor.";
}

std::string TextoAyuda() {
    std::vector<std::string> columnas;
    std::size_t ancho = 0;
    for (const OpcionPropia& opcion : kOpcionesPropias) {
        std::string columna = opcion.letra.empty() ? std::string() : Nombrar(opcion.letra) + ", ";
        columna += Nombrar(opcion.nombre);
        if (!opcion.valor.empty()) {
            columna += ' ' + std::string(opcion.valor);
        }
        ancho = std::max(ancho, LargoUtf16(columna));
        columnas.push_back(std::move(columna));
    }

    std::string texto =
        std::string(kUso) +
        "Libreta de contactos. Sin opciones, abre la ventana, que guarda los contactos\n"
        "en el archivo personas.dat del directorio actual.\n\nOpciones:\n";
    const std::string sangria = '\n' + std::string(ancho + 4, ' ');
    for (std::size_t i = 0; i < kOpcionesPropias.size(); ++i) {
        texto += "  " + columnas[i] + std::string(ancho + 2 - LargoUtf16(columnas[i]), ' ');
        for (const char c : kOpcionesPropias[i].descripcion) {
            texto += c == '\n' ? sangria : std::string(1, c);
        }
        texto += '\n';
    }
    texto +=
        "\nCon archivos como argumentos, abre la ventana y propone importar sus contactos.\n"
        "También acepta las opciones de Qt, como -style ESTILO o -platform PLATAFORMA.\n";
    return texto;
}

std::string TextoVersion() {
    return "tulmira " + std::string(kVersionTulmira) +
           "\n"
           "Copyright © 2026 The Tulmira authors\n"
           "Licencia GPLv3+: GNU GPL versión 3 o posterior "
           "<https://gnu.org/licenses/gpl.html>.\n"
           "Esto es software libre: puede modificarlo y redistribuirlo.\n"
           "No hay NINGUNA GARANTÍA, en la medida que lo permita la ley.\n";
}

Orden Salir(int codigo, std::string salida, std::string error = {}) {
    Orden orden;
    orden.accion = Accion::Terminar;
    orden.codigo = codigo;
    orden.salida = std::move(salida);
    orden.error = std::move(error);
    return orden;
}

Orden UsoIncorrecto(const std::string& error) {
    return Salir(kSalidaUsoIncorrecto, {}, "tulmira: " + error + '\n' + TextoAyuda());
}

bool Escribir(std::FILE* destino, const std::string& texto) {
    const std::string bytes = TextoLocal(texto);
    return std::fwrite(bytes.data(), 1, bytes.size(), destino) == bytes.size() &&
           std::fflush(destino) == 0;
}

// An argument's bytes as the locale reads them, a byte order mark at its start included, since
// it is part of the name; nothing if it cannot.
std::optional<std::string> Argumento(const char* bytes) {
    std::optional<std::string> utf8 = Utf8DesdeLocal(bytes);
    // Back in the locale's encoding it must be the same bytes, or it would name another file.
    if (!utf8 || LocalDesdeUtf8(*utf8) != std::string(bytes)) {
        return std::nullopt;
    }
    return utf8;
}

// Whether the window, which opens a file by its bytes but shows its name as Qt text, can name it.
bool NombreDeQt(std::string_view bytes) {
    return DecodificarUtf8(bytes).has_value();
}

}  // namespace

std::string BytesDelNombre(const std::string& nombre) {
    return LocalDesdeUtf8(nombre).value_or(std::string());
}

Orden AnalizarLineaOrdenes(int argc, char* argv[]) {
    // The window, as the parser would say, without building it: the usual start from a menu.
    if (argc <= 1) {
        return {};
    }
    std::vector<std::string> argumentos;
    for (int i = 0; i < argc; ++i) {
        std::optional<std::string> argumento = Argumento(argv[i]);
        if (!argumento && i > 0) {
            return UsoIncorrecto("el argumento " + std::to_string(i) + " (" +
                                 CitarArchivo(argv[i]) +
                                 ") no es texto válido en la codificación del sistema; Tulmira "
                                 "no puede nombrar ese archivo.");
        }
        argumentos.push_back(std::move(argumento).value_or(std::string()));
    }
    Orden orden = AnalizarLineaOrdenes(argumentos);
    if (orden.accion != Accion::AbrirVentana) {
        return orden;
    }
    // The window names files as Qt does, in UTF-8 whatever the locale.
    for (std::string& archivo : orden.archivos) {
        std::string bytes = BytesDelNombre(archivo);
        if (!NombreDeQt(bytes)) {
            return UsoIncorrecto("la ventana no puede abrir " + CitarArchivo(bytes) +
                                 ", cuyo nombre no es UTF-8; impórtelo con «--importar-vcard».");
        }
        archivo = std::move(bytes);
    }
    return orden;
}

Orden AnalizarLineaOrdenes(const std::vector<std::string>& argumentos) {
    AnalizadorOpciones analizador(OpcionesConocidas());
    if (!analizador.Analizar(argumentos)) {
        return UsoIncorrecto(ErrorDeAnalisis(analizador, argumentos));
    }
    if (analizador.Presente("help")) {
        return Salir(kSalidaBien, TextoAyuda());
    }
    if (analizador.Presente("version")) {
        return Salir(kSalidaBien, TextoVersion());
    }

    Orden orden;
    std::vector<std::string> pedidas;
    std::string_view nombre;
    for (const OpcionAccion& opcion : kAcciones) {
        if (analizador.Presente(opcion.nombre)) {
            pedidas.push_back(Citar(Nombrar(opcion.nombre)));
            orden.accion = opcion.accion;
            nombre = opcion.nombre;
        }
    }
    if (pedidas.size() > 1) {
        return UsoIncorrecto("las opciones " + Unir(pedidas, " y ") + " no pueden ir juntas.");
    }
    const std::vector<std::string>& posicionales = analizador.Posicionales();
    std::vector<std::string> vacios;
    for (const std::string& posicional : posicionales) {
        if (posicional.empty()) {
            vacios.push_back(posicional);
        }
    }
    const auto noAdmitidos = [](const std::vector<std::string>& argumentos) {
        return UsoIncorrecto(
            Enumerar("argumento no admitido", "argumentos no admitidos", argumentos));
    };
    if (!vacios.empty()) {
        return noAdmitidos(vacios);
    }

    const bool exporta =
        orden.accion == Accion::ExportarVcard || orden.accion == Accion::ExportarVdir;
    if (analizador.Presente(kVersionVcard)) {
        if (!exporta) {
            return UsoIncorrecto(
                "la opción «--version-vcard» solo vale con «--exportar-vcard» o "
                "«--exportar-vdir».");
        }
        const std::vector<std::string>& versiones = analizador.Valores(kVersionVcard);
        if (versiones.size() > 1) {
            return UsoIncorrecto("la opción «--version-vcard» va una sola vez.");
        }
        if (versiones.front() == "4.0") {
            orden.version = VersionVcard::V40;
        } else if (versiones.front() != "3.0") {
            return UsoIncorrecto("la versión de vCard " + Citar(versiones.front()) +
                                 " no vale: use 3.0 o 4.0.");
        }
    }

    if (orden.accion == Accion::AbrirVentana) {
        orden.archivos = posicionales;
        return orden;
    }
    orden.archivos = analizador.Valores(nombre);
    if (std::ranges::find(orden.archivos, std::string()) != orden.archivos.end()) {
        return UsoIncorrecto("falta el valor de la opción " + Citar(Nombrar(nombre)) + '.');
    }
    if (orden.accion == Accion::ImportarVcard) {
        orden.archivos.insert(orden.archivos.end(), posicionales.begin(), posicionales.end());
        return orden;
    }
    if (orden.archivos.size() > 1) {
        return UsoIncorrecto("la opción " + Citar(Nombrar(nombre)) + " va una sola vez.");
    }
    if (!posicionales.empty()) {
        return noAdmitidos(posicionales);
    }
    if ((orden.accion == Accion::ExportarVdir || orden.accion == Accion::SincronizarVdir) &&
        orden.archivos.front() == "-") {
        return UsoIncorrecto("«-» no vale como directorio de " + Citar(Nombrar(nombre)) +
                             ": en las demás opciones es la entrada o la salida estándar; para "
                             "un directorio con ese nombre, escriba «./-».");
    }
    return orden;
}

int Responder(const Orden& orden) {
    if (!orden.error.empty()) {
        Escribir(stderr, orden.error);
    }
    if (!orden.salida.empty() && !Escribir(stdout, orden.salida)) {
        Escribir(stderr, "tulmira: no se pudo escribir en la salida estándar.\n");
        return kSalidaError;
    }
    return orden.codigo;
}

}  // namespace tulmira
