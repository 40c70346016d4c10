// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ventana.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/codigos_salida.h"
#include "textos/citar.h"
#include "textos/codificacion_local.h"

namespace tulmira {

namespace {

// Beside the program as the build tree and the install tree both lay it out: TULMIRA_MODULO is
// relative to the program's directory.
// Without /proc there is no program directory to start from, and a relative path would be looked
// up from the working directory, whose files may be anyone's: then there is no module.
std::filesystem::path RutaModulo() {
    std::error_code error;
    const std::filesystem::path programa = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !programa.is_absolute()) {
        return {};
    }
    return (programa.parent_path() / TULMIRA_MODULO).lexically_normal();
}

}  // namespace

int AbrirVentana(int& argc, char** argv, const QStringList& archivos) {
    const std::filesystem::path modulo = RutaModulo();
    // Never closed: the window's code runs until the program ends.
    void* biblioteca = modulo.empty() ? nullptr : ::dlopen(modulo.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entrada = biblioteca != nullptr ? ::dlsym(biblioteca, kEntradaVentana) : nullptr;
    if (entrada == nullptr) {
        const std::string texto =
            modulo.empty()
                ? std::string(
                      "tulmira: no se encuentra la ventana: el sistema no dice dónde está "
                      "el programa (/proc no está montado).\n")
                : "tulmira: no se pudo cargar la ventana, que está en " +
                      CitarArchivo(modulo.string()) + "; reinstale Tulmira.\n";
        std::fputs(TextoLocal(texto).c_str(), stderr);
        return kSalidaError;
    }
    return reinterpret_cast<EntradaVentana>(entrada)(argc, argv, archivos);
}

}  // namespace tulmira
