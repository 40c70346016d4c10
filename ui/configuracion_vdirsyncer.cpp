// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/configuracion_vdirsyncer.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <utility>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "store/error_almacen.h"
#include "store/flujo_fd.h"
#include "store/posix.h"

namespace tulmira {

namespace {

// Far more than any configuration; past it the file is not one.
constexpr std::size_t kTamanoMaximo = 1 << 20;

bool EsEspacio(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Recortado(std::string_view texto) {
    while (!texto.empty() && EsEspacio(texto.front())) {
        texto.remove_prefix(1);
    }
    while (!texto.empty() && EsEspacio(texto.back())) {
        texto.remove_suffix(1);
    }
    return texto;
}

QString Texto(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

// A value that is one JSON string; nothing for any other value (null, a list, a bare word).
std::optional<QString> Cadena(const std::string& valor) {
    QJsonParseError error{};
    const QJsonDocument documento =
        QJsonDocument::fromJson(QByteArray("[") + QByteArray::fromStdString(valor) + ']', &error);
    if (error.error != QJsonParseError::NoError || documento.array().size() != 1 ||
        !documento.array().first().isString()) {
        return std::nullopt;
    }
    return documento.array().first().toString();
}

// One section as read: its keys lowercased, as vdirsyncer's INI reader takes them.
struct Seccion {
    std::string tipo;
    QString nombre;
    std::vector<std::pair<std::string, std::string>> claves;

    std::optional<QString> Valor(std::string_view clave) const {
        for (const auto& [nombre, valor] : claves) {
            if (nombre == clave) {
                return Cadena(valor);
            }
        }
        return std::nullopt;
    }
};

std::optional<std::vector<Seccion>> LeerSecciones(std::istream& entrada) {
    std::string texto(kTamanoMaximo + 1, '\0');
    entrada.read(texto.data(), static_cast<std::streamsize>(texto.size()));
    texto.resize(static_cast<std::size_t>(entrada.gcount()));
    if (entrada.bad() || texto.size() > kTamanoMaximo) {
        return std::nullopt;
    }
    std::vector<Seccion> secciones;
    std::set<std::string> cabeceras;
    // The indentation of the current key's line: a line indented deeper continues its value.
    std::size_t sangriaClave = 0;
    bool hayClave = false;
    std::string_view resto = texto;
    while (!resto.empty()) {
        const std::size_t fin = std::min(resto.find('\n'), resto.size());
        const std::string_view linea = resto.substr(0, fin);
        resto.remove_prefix(std::min(fin + 1, resto.size()));
        std::size_t sangria = 0;
        while (sangria < linea.size() && EsEspacio(linea[sangria])) {
            ++sangria;
        }
        const std::string_view contenido = Recortado(linea);
        if (contenido.empty() || contenido.front() == '#' || contenido.front() == ';') {
            continue;
        }
        if (hayClave && sangria > sangriaClave) {
            secciones.back().claves.back().second += '\n';
            secciones.back().claves.back().second += contenido;
            continue;
        }
        hayClave = false;
        if (contenido.front() == '[') {
            const std::size_t cierre = contenido.rfind(']');
            if (cierre == std::string_view::npos || cierre < 2) {
                return std::nullopt;
            }
            const std::string cabecera(contenido.substr(1, cierre - 1));
            if (!cabeceras.insert(cabecera).second) {
                return std::nullopt;
            }
            const std::string_view partes = Recortado(cabecera);
            std::size_t espacio = 0;
            while (espacio < partes.size() && !EsEspacio(partes[espacio])) {
                ++espacio;
            }
            secciones.push_back({std::string(partes.substr(0, espacio)),
                                 Texto(Recortado(partes.substr(espacio))),
                                 {}});
            continue;
        }
        const std::size_t separador = contenido.find_first_of("=:");
        if (separador == std::string_view::npos || secciones.empty()) {
            return std::nullopt;
        }
        std::string clave(Recortado(contenido.substr(0, separador)));
        if (clave.empty()) {
            return std::nullopt;
        }
        for (char& c : clave) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        Seccion& seccion = secciones.back();
        for (const auto& [nombre, valor] : seccion.claves) {
            if (nombre == clave) {
                return std::nullopt;
            }
        }
        seccion.claves.emplace_back(std::move(clave),
                                    std::string(Recortado(contenido.substr(separador + 1))));
        hayClave = true;
        sangriaClave = sangria;
    }
    return secciones;
}

QString Canonica(const QString& ruta) {
    return QFileInfo(ruta).canonicalFilePath();
}

// `~` as vdirsyncer expands it: alone or before a slash, the home directory.
QString Expandida(const QString& ruta) {
    if (ruta == u'~' || ruta.startsWith(QLatin1String("~/"))) {
        return QDir::homePath() + ruta.mid(1);
    }
    return ruta;
}

}  // namespace

std::optional<ConfiguracionVdirsyncer> LeerConfiguracionVdirsyncer(std::istream& entrada) {
    const std::optional<std::vector<Seccion>> secciones = LeerSecciones(entrada);
    if (!secciones) {
        return std::nullopt;
    }
    ConfiguracionVdirsyncer configuracion;
    for (const Seccion& seccion : *secciones) {
        if (seccion.tipo == "storage" && seccion.Valor("type") == QStringLiteral("filesystem")) {
            if (const std::optional<QString> ruta = seccion.Valor("path")) {
                configuracion.almacenes.push_back({seccion.nombre, *ruta});
            }
        } else if (seccion.tipo == "pair") {
            configuracion.pares.push_back({seccion.nombre, seccion.Valor("a").value_or(QString()),
                                           seccion.Valor("b").value_or(QString())});
        }
    }
    return configuracion;
}

QString ArchivoConfiguracionVdirsyncer() {
    QString explicito = qEnvironmentVariable("VDIRSYNCER_CONFIG");
    if (!explicito.isEmpty()) {
        return explicito;
    }
    QString antiguo = QDir::homePath() + QStringLiteral("/.vdirsyncer/config");
    if (QFileInfo::exists(antiguo)) {
        return antiguo;
    }
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/vdirsyncer/config");
}

QString ParDeDirectorio(const ConfiguracionVdirsyncer& configuracion, const QString& directorio) {
    const QString buscado = Canonica(directorio);
    if (buscado.isEmpty()) {
        return {};
    }
    std::set<QString> almacenes;
    for (const ConfiguracionVdirsyncer::Almacen& almacen : configuracion.almacenes) {
        if (!almacen.ruta.isEmpty() && Canonica(Expandida(almacen.ruta)) == buscado) {
            almacenes.insert(almacen.nombre);
        }
    }
    for (const ConfiguracionVdirsyncer::Par& par : configuracion.pares) {
        if (almacenes.contains(par.a) || almacenes.contains(par.b)) {
            return par.nombre;
        }
    }
    return {};
}

std::optional<ParVdirsyncer> BuscarParVdirsyncer(const QString& directorio) {
    const QString archivo = ArchivoConfiguracionVdirsyncer();
    const std::string nombre = QFile::encodeName(archivo).toStdString();
    std::optional<ConfiguracionVdirsyncer> configuracion;
    try {
        struct stat estado {};
        const Descriptor fd = AbrirRegular(nombre, nombre, estado);
        LecturaFd buffer(fd.Fd(), nombre);
        std::istream entrada(&buffer);
        configuracion = LeerConfiguracionVdirsyncer(entrada);
    } catch (const ErrorAlmacen&) {
        return std::nullopt;
    }
    if (!configuracion) {
        return std::nullopt;
    }
    const QString par = ParDeDirectorio(*configuracion, directorio);
    if (par.isEmpty()) {
        return std::nullopt;
    }
    return ParVdirsyncer{archivo, par};
}

}  // namespace tulmira
