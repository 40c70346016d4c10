// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs one store operation on personas.dat in the working directory, for tests that watch it
// from outside: exit 0 on success, 1 on an ErrorAlmacen, 2 on a bad command line, 3 on any other
// exception.

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "store/agregar.h"
#include "store/archivo_entrada.h"
#include "store/archivos.h"
#include "store/borrar.h"
#include "store/error_almacen.h"
#include "store/ordenar.h"
#include "store/persona.h"

namespace {

int Uso() {
    std::fputs(
        "uso: operar agregar APELLIDO | operar ordenar | operar borrar K\n"
        "  (el apellido, en ASCII)\n",
        stderr);
    return 2;
}

bool Ascii(std::string_view texto) {
    return std::ranges::all_of(texto, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

tulmira::Persona Contacto(std::string_view apellido) {
    tulmira::Persona p;
    p.Apellido.Asignar(std::u32string(apellido.begin(), apellido.end()));
    p.Nombre.Asignar(U"Ana");
    p.Telefono.Asignar(U"555 0100");
    return p;
}

int Operar(int argc, char** argv) {
    const std::string_view operacion = argv[1];
    if (operacion == "agregar" && argc == 3 && Ascii(argv[2])) {
        tulmira::AgregarRegistro(tulmira::kArchivoDatos, Contacto(argv[2]));
        return 0;
    }
    if (operacion == "ordenar" && argc == 2) {
        tulmira::OrdenarArchivo(tulmira::kArchivoDatos);
        return 0;
    }
    if (operacion == "borrar" && argc == 3) {
        const std::string_view texto = argv[2];
        std::int16_t k = 0;
        const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), k);
        if (error != std::errc() || fin != texto.data() + texto.size()) {
            return Uso();
        }
        tulmira::BorrarRegistro(k);
        return 0;
    }
    return Uso();
}

}  // namespace

int main(int argc, char** argv) {
    // An ignored signal stays ignored across exec; the tests need the default, a kill.
    std::signal(SIGXFSZ, SIG_DFL);
    if (argc < 2) {
        return Uso();
    }
    try {
        return Operar(argc, argv);
    } catch (const tulmira::ErrorAlmacen& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "operar: %s\n", error.what());
        return 3;
    }
}
