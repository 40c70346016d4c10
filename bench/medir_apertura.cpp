// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

// Times window programs from their start to the X server's MapNotify of their window, and reads
// their resident set there and again once the window has settled:
//     medir_apertura ROUNDS SETTLE_MS PROGRAM...
// Each round starts every program once, in turns whose order alternates from round to round so
// that a slower stretch of the machine falls on all of them; each is killed after its reading.
// Prints each program's medians and their ratio to the first program's. Needs DISPLAY, a server
// without a window manager (plain Xvfb), and programs that map one window of their own.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Reloj = std::chrono::steady_clock;

struct Medida {
    double milisegundos;
    long rssMapaKb;
    long rssAsentadoKb;
};

long RssKb(pid_t pid) {
    std::ifstream estado("/proc/" + std::to_string(pid) + "/status");
    std::string linea;
    while (std::getline(estado, linea)) {
        if (linea.starts_with("VmRSS:")) {
            return std::strtol(linea.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Waits for the MapNotify of a window that is not a popup, for at most 30 s or until `pid` ends.
bool EsperarMapa(xcb_connection_t* conexion, pid_t pid) {
    const Reloj::time_point limite = Reloj::now() + std::chrono::seconds(30);
    pollfd fd{xcb_get_file_descriptor(conexion), POLLIN, 0};
    while (Reloj::now() < limite) {
        while (xcb_generic_event_t* evento = xcb_poll_for_event(conexion)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> liberar(evento,
                                                                                     &std::free);
            if ((evento->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                reinterpret_cast<xcb_map_notify_event_t*>(evento)->override_redirect == 0) {
                return true;
            }
        }
        if (xcb_connection_has_error(conexion) != 0 || ::waitpid(pid, nullptr, WNOHANG) == pid) {
            return false;
        }
        ::poll(&fd, 1, 100);
    }
    return false;
}

std::optional<Medida> Medir(xcb_connection_t* conexion, const char* programa, int asentarMs) {
    while (xcb_generic_event_t* evento = xcb_poll_for_event(conexion)) {
        std::free(evento);
    }
    const Reloj::time_point inicio = Reloj::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(programa, programa, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        return std::nullopt;
    }
    const bool mapeada = EsperarMapa(conexion, pid);
    const Reloj::time_point mapa = Reloj::now();
    // Stopped at once, so that the reading is the resident set at the map, not after a paint.
    ::kill(pid, SIGSTOP);
    Medida medida{std::chrono::duration<double, std::milli>(mapa - inicio).count(), RssKb(pid), 0};
    ::kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(asentarMs));
    medida.rssAsentadoKb = RssKb(pid);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!mapeada) {
        return std::nullopt;
    }
    return medida;
}

template <typename T>
T Mediana(std::vector<T> valores) {
    std::ranges::nth_element(valores, valores.begin() + valores.size() / 2);
    return valores[valores.size() / 2];
}

struct Resumen {
    double mediana;
    double q1;
    double q3;
    long rssMapaKb;
    long rssAsentadoKb;
};

Resumen Resumir(const std::vector<Medida>& medidas) {
    std::vector<double> tiempos;
    std::vector<long> rssMapa;
    std::vector<long> rssAsentado;
    for (const Medida& medida : medidas) {
        tiempos.push_back(medida.milisegundos);
        rssMapa.push_back(medida.rssMapaKb);
        rssAsentado.push_back(medida.rssAsentadoKb);
    }
    std::ranges::sort(tiempos);
    return {Mediana(tiempos), tiempos[tiempos.size() / 4], tiempos[tiempos.size() * 3 / 4],
            Mediana(rssMapa), Mediana(rssAsentado)};
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ROUNDS SETTLE_MS PROGRAM...\n", argv[0]);
        return 2;
    }
    const int rondas = std::atoi(argv[1]);
    const int asentarMs = std::atoi(argv[2]);
    const std::vector<const char*> programas(argv + 3, argv + argc);
    xcb_connection_t* conexion = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conexion) != 0 || rondas < 1) {
        std::fprintf(stderr, "medir_apertura: no X server, or no rounds\n");
        return 1;
    }
    const xcb_screen_t* pantalla = xcb_setup_roots_iterator(xcb_get_setup(conexion)).data;
    const uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conexion, pantalla->root, XCB_CW_EVENT_MASK, &mascara);
    xcb_flush(conexion);

    std::vector<std::vector<Medida>> medidas(programas.size());
    for (int ronda = 0; ronda < rondas; ++ronda) {
        for (std::size_t k = 0; k < programas.size(); ++k) {
            const std::size_t i = ronda % 2 == 0 ? k : programas.size() - 1 - k;
            const std::optional<Medida> medida = Medir(conexion, programas[i], asentarMs);
            if (!medida) {
                std::fprintf(stderr, "medir_apertura: %s mapped no window\n", programas[i]);
                return 1;
            }
            medidas[i].push_back(*medida);
        }
    }

    std::printf("%-24s %10s %10s %10s %14s %14s\n",
                ("program, " + std::to_string(rondas) + " runs").c_str(), "median", "q1", "q3",
                "RSS at map", "RSS settled");
    const Resumen base = Resumir(medidas[0]);
    for (std::size_t i = 0; i < programas.size(); ++i) {
        const Resumen resumen = Resumir(medidas[i]);
        std::printf("%-24s %7.2f ms %7.2f ms %7.2f ms %11ld kB %11ld kB\n",
                    std::filesystem::path(programas[i]).filename().c_str(), resumen.mediana,
                    resumen.q1, resumen.q3, resumen.rssMapaKb, resumen.rssAsentadoKb);
        if (i == 0) {
            continue;
        }
        // Also the median of the ratios within each round, which a drift of the machine's speed
        // over the rounds does not move.
        std::vector<double> pares;
        for (std::size_t ronda = 0; ronda < medidas[i].size(); ++ronda) {
            pares.push_back(medidas[i][ronda].milisegundos / medidas[0][ronda].milisegundos);
        }
        std::printf(
            "  ratio to the first %9.3fx, within rounds %.3fx %11.3fx %13.3fx\n",
            resumen.mediana / base.mediana, Mediana(pares),
            static_cast<double>(resumen.rssMapaKb) / static_cast<double>(base.rssMapaKb),
            static_cast<double>(resumen.rssAsentadoKb) / static_cast<double>(base.rssAsentadoKb));
    }
    xcb_disconnect(conexion);
    return 0;
}
