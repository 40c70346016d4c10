// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/sin_pantalla.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "textos/citar.h"

namespace tulmira {

namespace {

std::string Variable(const char* nombre) {
    const char* valor = std::getenv(nombre);
    return valor == nullptr ? std::string() : std::string(valor);
}

std::string Minusculas(std::string texto) {
    std::ranges::transform(texto, texto.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return texto;
}

// The value of one of Qt's own options (-platform, -display), which it also takes after "--".
const char* OpcionDeQt(int argc, char** argv, std::string_view opcion) {
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view argumento = argv[i];
        if (argumento.starts_with("--")) {
            argumento.remove_prefix(1);
        }
        if (argumento.starts_with('-') && argumento.substr(1) == opcion) {
            return argv[i + 1];
        }
    }
    return nullptr;
}

// The platform names Qt tries, in its order, without their ":arguments".
std::vector<std::string> Plataformas(int argc, char** argv) {
    std::string lista = "xcb";
    if (Variable("XDG_SESSION_TYPE") == "wayland") {
        // Qt leaves GNOME's Wayland sessions to X.
        const std::string escritorio =
            Minusculas(Variable("XDG_CURRENT_DESKTOP") + ";" + Variable("XDG_SESSION_DESKTOP"));
        if (escritorio.find("gnome") == std::string::npos) {
            lista = "wayland;xcb";
        }
    }
    if (const std::string pedida = Variable("QT_QPA_PLATFORM"); !pedida.empty()) {
        lista = pedida;
    }
    if (const char* pedida = OpcionDeQt(argc, argv, "platform")) {
        lista = pedida;
    }
    std::vector<std::string> plataformas;
    std::string_view resto = lista;
    while (!resto.empty()) {
        const std::size_t fin = std::min(resto.find(';'), resto.size());
        const std::string_view plataforma = resto.substr(0, fin);
        resto.remove_prefix(std::min(fin + 1, resto.size()));
        if (const std::string nombre = Minusculas(std::string(
                plataforma.substr(0, std::min(plataforma.find(':'), plataforma.size()))));
            !nombre.empty()) {
            plataformas.push_back(nombre);
        }
    }
    return plataformas;
}

// Why an X server cannot be reached, or nothing if it can.
std::optional<std::string> SinX(int argc, char** argv) {
    const char* opcion = OpcionDeQt(argc, argv, "display");
    const std::string pantalla = opcion != nullptr ? opcion : Variable("DISPLAY");
    xcb_connection_t* conexion =
        ::xcb_connect(pantalla.empty() ? nullptr : pantalla.c_str(), nullptr);
    if (::xcb_connection_has_error(conexion) == 0) {
        // Left open for the program's life: a server whose last client leaves resets (Xvfb does),
        // and would refuse the connection Qt makes next while it does.
        static xcb_connection_t* const abierta = conexion;
        static_cast<void>(abierta);
        return std::nullopt;
    }
    ::xcb_disconnect(conexion);
    if (pantalla.empty()) {
        return std::string("la variable DISPLAY no está definida");
    }
    return "no responde el servidor X " + CitarArchivo(pantalla);
}

// The same for a Wayland compositor, reached as libwayland-client reaches it.
std::optional<std::string> SinWayland() {
    // A socket already connected, handed over by whoever started the program.
    if (!Variable("WAYLAND_SOCKET").empty()) {
        return std::nullopt;
    }
    std::string socket = Variable("WAYLAND_DISPLAY");
    if (socket.empty()) {
        socket = "wayland-0";
    }
    if (!socket.starts_with('/')) {
        const std::string directorio = Variable("XDG_RUNTIME_DIR");
        if (directorio.empty()) {
            return std::string("la variable XDG_RUNTIME_DIR no está definida");
        }
        socket = directorio + "/" + socket;
    }
    sockaddr_un direccion{};
    direccion.sun_family = AF_UNIX;
    bool conectado = false;
    if (socket.size() < sizeof direccion.sun_path) {
        std::memcpy(direccion.sun_path, socket.c_str(), socket.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        conectado = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&direccion),
                                         sizeof direccion) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (conectado) {
        return std::nullopt;
    }
    return "no responde el compositor Wayland " + CitarArchivo(socket);
}

}  // namespace

std::optional<std::string> SinPantalla(int argc, char** argv) {
    std::vector<std::string> motivos;
    for (const std::string& plataforma : Plataformas(argc, argv)) {
        std::optional<std::string> motivo;
        if (plataforma == "xcb") {
            motivo = SinX(argc, argv);
        } else if (plataforma.starts_with("wayland")) {
            motivo = SinWayland();
        }
        if (!motivo) {
            return std::nullopt;
        }
        motivos.push_back(*motivo);
    }
    std::string texto = "tulmira: no hay ninguna pantalla en la que abrir la ventana";
    for (std::size_t i = 0; i < motivos.size(); ++i) {
        texto += (i == 0 ? ": " : "; ") + motivos[i];
    }
    return texto +
           ".\nLas opciones --exportar-vcard, --exportar-vdir, --importar-vcard, --importar-vdir "
           "y --sincronizar-vdir no la necesitan (véase «tulmira --help»).\n";
}

}  // namespace tulmira
