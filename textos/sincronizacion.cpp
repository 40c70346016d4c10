// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "textos/sincronizacion.h"

#include "store/ordenar.h"
#include "textos/citar.h"
#include "textos/importacion.h"
#include "vcard/texto_mostrable.h"

namespace tulmira {

namespace {

std::string Contar(std::size_t n, std::string_view singular, std::string_view plural) {
    return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

// "2 añadidos, 1 cambiado y ninguno borrado", with the gender of what is counted.
std::string Lado(std::size_t agregados, std::size_t cambiados, std::size_t borrados,
                 bool femenino) {
    const auto cantidad = [femenino](std::size_t n, std::string_view raiz) {
        const std::string singular = std::string(raiz) + (femenino ? "a" : "o");
        return n == 0 ? std::string(femenino ? "ninguna " : "ninguno ") + singular
                      : Contar(n, singular, singular + "s");
    };
    return cantidad(agregados, "añadid") + ", " + cantidad(cambiados, "cambiad") + " y " +
           cantidad(borrados, "borrad");
}

// As the card's FN names it: "Ana Ruiz".
std::string Nombre(const Persona& p) {
    std::u32string nombre(Recortar(p.Nombre.Texto()));
    const std::u32string_view apellido = Recortar(p.Apellido.Texto());
    if (!nombre.empty() && !apellido.empty()) {
        nombre += U' ';
    }
    nombre += apellido;
    return Citar(TextoMostrable(nombre, 60));
}

}  // namespace

std::string TextoSincronizacion(const ResultadoSincronizacion& resultado, std::string_view datos,
                                std::string_view directorio) {
    if (!resultado.cabe) {
        return "No se cambió nada: " +
               Contar(resultado.esperando, "tarjeta espera", "tarjetas esperan") +
               " para entrar en " + CitarArchivo(datos) + " y " +
               (resultado.caben == 0   ? std::string("no cabe ninguna")
                : resultado.caben == 1 ? std::string("solo cabe 1")
                                       : "solo caben " + std::to_string(resultado.caben)) +
               " (el máximo es de " + std::to_string(kCapacidad) + " contactos).";
    }
    if (!resultado.Cambios()) {
        return CitarArchivo(datos) + " y " + CitarArchivo(directorio) +
               " ya estaban sincronizados: no se cambió nada.";
    }
    std::string texto = "Sincronizados " + CitarArchivo(datos) + " y " + CitarArchivo(directorio) +
                        ". Contactos en " + CitarArchivo(datos) + ": " +
                        Lado(resultado.registrosAgregados, resultado.registrosCambiados,
                             resultado.registrosBorrados, false) +
                        ". Tarjetas en " + CitarArchivo(directorio) + ": " +
                        Lado(resultado.tarjetasAgregadas, resultado.tarjetasCambiadas,
                             resultado.tarjetasBorradas, true) +
                        ".";
    if (!resultado.conflictos.empty()) {
        texto += " " +
                 Contar(resultado.conflictos.size(), "contacto cambió", "contactos cambiaron") +
                 " en los dos lados a la vez y se " +
                 (resultado.conflictos.size() == 1 ? "guarda" : "guardan") + " por duplicado.";
    }
    return texto;
}

std::vector<std::string> TextosProblemasSincronizacion(const ResultadoSincronizacion& resultado) {
    std::vector<std::string> textos;
    for (const TarjetaImportada& tarjeta : resultado.anotadas) {
        Decision decision;
        decision.destino = tarjeta.persona ? Destino::Entra : Destino::Rechazada;
        for (std::string& texto : TextosTarjeta(tarjeta, decision)) {
            textos.push_back(std::move(texto));
        }
    }
    for (const ConflictoSincronizacion& conflicto : resultado.conflictos) {
        textos.push_back(Nombre(conflicto.tarjeta) +
                         " cambió a la vez en Tulmira y en la otra parte: la tarjeta se queda "
                         "con su versión y la de Tulmira, " +
                         Nombre(conflicto.tulmira) + ", se guarda como otro contacto.");
    }
    return textos;
}

namespace {

// The longest line of vdirsyncer's shown, in characters.
constexpr std::size_t kLargoLineaVdirsyncer = 200;

std::string CausaFalloVdirsyncer(std::string_view par, const FalloVdirsyncer& fallo) {
    switch (fallo.tipo) {
        case FalloVdirsyncer::Tipo::NoArranca:
            return "vdirsyncer no se pudo ejecutar para sincronizar el par " + Citar(par) + ".";
        case FalloVdirsyncer::Tipo::Interrumpido:
            return "vdirsyncer se interrumpió mientras sincronizaba el par " + Citar(par) + ".";
        case FalloVdirsyncer::Tipo::Codigo:
            break;
    }
    return "vdirsyncer no pudo sincronizar el par " + Citar(par) + ": terminó con el código " +
           std::to_string(fallo.codigo) + ".";
}

std::string LineasVdirsyncer(const FalloVdirsyncer& fallo) {
    if (fallo.lineas.empty()) {
        return {};
    }
    std::string texto = "\n\nLo último que escribió vdirsyncer:";
    for (const std::string& linea : fallo.lineas) {
        texto += "\n" + TextoMostrable(linea, kLargoLineaVdirsyncer);
    }
    return texto;
}

}  // namespace

std::string TextoSoloConDatos(SinVdirsyncer motivo, std::string_view datos,
                              std::string_view directorio) {
    const std::string porque = motivo == SinVdirsyncer::NoInstalado
                                   ? "vdirsyncer no está instalado"
                                   : "la configuración de vdirsyncer no tiene ningún par para "
                                     "ese directorio";
    return CitarArchivo(directorio) + " se sincronizó solo con " + CitarArchivo(datos) + ": " +
           porque + ".";
}

std::string TextoDirectorioIlegible(std::string_view directorio) {
    return "No se puede sincronizar con " + CitarArchivo(directorio) +
           ": el nombre del directorio no es UTF-8 válido y la ventana no puede abrirlo por él. "
           "Cámbiele el nombre o elija otro directorio.";
}

std::string TextoDirectorioNoRecordado(std::string_view directorio, std::string_view ajustes) {
    return "No se pudo guardar " + CitarArchivo(directorio) +
           " como directorio de sincronización en " + CitarArchivo(ajustes) +
           ": la próxima vez se volverá a preguntar.";
}

std::string TextoEjecutandoVdirsyncer(std::string_view par, bool despues) {
    return std::string(despues ? "Sincronizando de nuevo" : "Sincronizando") + " el par " +
           Citar(par) + " de vdirsyncer…";
}

std::string TextoFalloVdirsyncerAntes(std::string_view par, const FalloVdirsyncer& fallo,
                                      std::string_view datos, std::string_view directorio) {
    return CausaFalloVdirsyncer(par, fallo) + " No se sincronizó " + CitarArchivo(datos) + " con " +
           CitarArchivo(directorio) + "." + LineasVdirsyncer(fallo);
}

std::string TextoFalloVdirsyncerDespues(std::string_view par, const FalloVdirsyncer* fallo) {
    const std::string consecuencia =
        " Puede que no todos los cambios hayan llegado a la otra parte del par.";
    if (fallo == nullptr) {
        return "Se canceló la segunda pasada de vdirsyncer con el par " + Citar(par) + "." +
               consecuencia;
    }
    return "Después, " + CausaFalloVdirsyncer(par, *fallo) + consecuencia +
           LineasVdirsyncer(*fallo);
}

}  // namespace tulmira
