// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/vigilancia_pantalla.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <QString>

#include "app/codigos_salida.h"
#include "app/sin_pantalla.h"
#include "textos/codificacion_local.h"

namespace tulmira {

namespace {

// A message as Qt gave it, with the strings of its context kept.
struct Mensaje {
    QtMsgType tipo;
    std::string archivo;
    int linea;
    std::string funcion;
    std::string categoria;
    QString texto;
};

struct Estado {
    std::mutex cerrojo;
    const std::vector<std::string>* argumentos = nullptr;
    QtMessageHandler anterior = nullptr;
    std::vector<Mensaje> esperando;
};

Estado& Compartido() {
    static Estado estado;
    return estado;
}

// Qt leaves out of the context what a build does not record.
const char* Guardado(const std::string& texto) {
    return texto.empty() ? nullptr : texto.c_str();
}

// Without a display to open the window on, says so and ends the program; returns otherwise.
void TerminarSinPantalla(int argc, char** argv) {
    if (const std::optional<std::string> sinPantalla = SinPantalla(argc, argv)) {
        std::fputs(TextoLocal(*sinPantalla).c_str(), stderr);
        // Called inside Qt's start too, which cannot be left by a return: nothing is undone.
        std::_Exit(kSalidaError);
    }
}

// Gives the waiting messages to the handler that was in place; under the lock.
void Entregar(Estado& estado) {
    for (const Mensaje& mensaje : estado.esperando) {
        const QMessageLogContext contexto(Guardado(mensaje.archivo), mensaje.linea,
                                          Guardado(mensaje.funcion), Guardado(mensaje.categoria));
        estado.anterior(mensaje.tipo, contexto, mensaje.texto);
    }
    estado.esperando.clear();
}

}  // namespace

VigilanciaPantalla::VigilanciaPantalla(int argc, char** argv) : m_argumentos(argv, argv + argc) {
    // Told to end at a warning, Qt would end before its fatal message, and the warnings waiting
    // here would be lost: the display is then looked for first, and nothing is kept back.
    if (qEnvironmentVariableIsSet("QT_FATAL_WARNINGS") ||
        qEnvironmentVariableIsSet("QT_FATAL_CRITICALS")) {
        m_terminada = true;
        TerminarSinPantalla(argc, argv);
        return;
    }
    Estado& estado = Compartido();
    const std::lock_guard bloqueo(estado.cerrojo);
    estado.argumentos = &m_argumentos;
    m_anterior = qInstallMessageHandler(&VigilanciaPantalla::Manejador);
    estado.anterior = m_anterior;
}

VigilanciaPantalla::~VigilanciaPantalla() {
    Terminar();
}

void VigilanciaPantalla::Terminar() {
    if (m_terminada) {
        return;
    }
    m_terminada = true;
    Estado& estado = Compartido();
    const std::lock_guard bloqueo(estado.cerrojo);
    qInstallMessageHandler(m_anterior);
    Entregar(estado);
    estado.argumentos = nullptr;
}

void VigilanciaPantalla::Manejador(QtMsgType tipo, const QMessageLogContext& contexto,
                                   const QString& mensaje) {
    Estado& estado = Compartido();
    const std::lock_guard bloqueo(estado.cerrojo);
    if (tipo == QtFatalMsg && estado.argumentos != nullptr) {
        std::vector<char*> argv;
        for (const std::string& argumento : *estado.argumentos) {
            argv.push_back(const_cast<char*>(argumento.c_str()));
        }
        argv.push_back(nullptr);
        TerminarSinPantalla(static_cast<int>(argv.size() - 1), argv.data());
    }
    const auto copia = [](const char* texto) { return texto != nullptr ? texto : ""; };
    estado.esperando.push_back({tipo, copia(contexto.file), contexto.line, copia(contexto.function),
                                copia(contexto.category), mensaje});
    if (tipo == QtFatalMsg) {
        Entregar(estado);
    }
}

}  // namespace tulmira
