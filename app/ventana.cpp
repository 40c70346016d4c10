// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ventana.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/codigos_salida.h"
#include "textos/citar.h"
#include "textos/codificacion_local.h"

namespace tulmira {

namespace {

// Beside the program as the build tree and the install tree both lay it out: TULMIRA_MODULO is
// relative to the program's directory.
// Without /proc there is no program directory to start from, and a relative path would be looked
// up from the working directory, whose files may be anyone's: then there is no module.
// readlink(2) and plain strings, not std::filesystem, whose code would be paged in for this alone.
std::string RutaModulo() {
    std::array<char, PATH_MAX> programa{};
    const ssize_t largo = ::readlink("/proc/self/exe", programa.data(), programa.size());
    if (largo <= 0 || static_cast<std::size_t>(largo) >= programa.size() || programa[0] != '/') {
        return {};
    }
    std::string directorio(programa.data(), static_cast<std::size_t>(largo));
    directorio.erase(directorio.rfind('/'));
    // The kernel gives the program's path without "." or "..": each "../" takes one name off.
    std::string_view relativa = TULMIRA_MODULO;
    while (relativa.starts_with("../")) {
        directorio.erase(std::min(directorio.rfind('/'), directorio.size()));
        relativa.remove_prefix(3);
    }
    return directorio + "/" + std::string(relativa);
}

// Looking their symbols up among themselves first, as in a program linked with them, the window's
// libraries bind them without first missing in each library of the command line. Not when the
// allocator is another's (AddressSanitizer's, a preloaded one): they would bypass it and free what
// it gave. Other preloaded stand-ins for the C library's functions do not reach them either.
int ModoDeCarga() {
    constexpr int kModo = RTLD_LAZY | RTLD_LOCAL;
    void* libc = ::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (libc == nullptr) {
        return kModo;
    }
    bool propio = true;
    for (const char* funcion : {"malloc", "calloc", "realloc", "free"}) {
        propio = propio && ::dlsym(RTLD_DEFAULT, funcion) == ::dlsym(libc, funcion);
    }
    ::dlclose(libc);
    return propio ? kModo | RTLD_DEEPBIND : kModo;
}

}  // namespace

int AbrirVentana(int& argc, char** argv, const std::vector<std::string>& archivos) {
    const std::string modulo = RutaModulo();
    // Never closed: the window's code runs until the program ends. Bound as it runs: a function
    // missing from a library (a broken installation) is then reported by the dynamic linker when
    // called, with status 127; a missing file, library, version or entry point is reported here.
    void* biblioteca = modulo.empty() ? nullptr : ::dlopen(modulo.c_str(), ModoDeCarga());
    void* entrada = biblioteca != nullptr ? ::dlsym(biblioteca, kEntradaVentana) : nullptr;
    if (entrada == nullptr) {
        const std::string texto =
            modulo.empty()
                ? std::string(
                      "tulmira: no se encuentra la ventana: el sistema no dice dónde está "
                      "el programa (/proc no está montado).\n")
                : "tulmira: no se pudo cargar la ventana, que está en " + CitarArchivo(modulo) +
                      "; reinstale Tulmira.\n";
        std::fputs(TextoLocal(texto).c_str(), stderr);
        return kSalidaError;
    }
    return reinterpret_cast<EntradaVentana>(entrada)(argc, argv, archivos);
}

}  // namespace tulmira
