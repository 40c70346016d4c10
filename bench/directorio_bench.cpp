// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/directorio_bench.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path Base(Soporte soporte) {
    if (soporte == Soporte::Tmpfs) {
        return "/dev/shm";
    }
    const char* base = std::getenv("TULMIRA_BENCH_DIR");
    return base ? base : ".";
}

}  // namespace

DirectorioBench::DirectorioBench(Soporte soporte) : m_anterior(fs::current_path()) {
    std::string plantilla = (Base(soporte) / "tulmira-bench-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), plantilla);
    }
    m_ruta = plantilla;
    fs::current_path(m_ruta);
}

DirectorioBench::~DirectorioBench() {
    // Going back comes first: with the default base, m_ruta is relative, such as
    // "./tulmira-bench-" plus six characters, and names the directory only when resolved from
    // m_anterior.
    fs::current_path(m_anterior);
    fs::remove_all(m_ruta);
}
