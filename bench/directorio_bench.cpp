// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench/directorio_bench.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

DirectorioBench::DirectorioBench() : m_anterior(fs::current_path()) {
    const char* base = std::getenv("TULMIRA_BENCH_DIR");
    std::string plantilla = (fs::path(base ? base : ".") / "tulmira-bench-XXXXXX").string();
    m_ruta = ::mkdtemp(plantilla.data());
    fs::current_path(m_ruta);
}

DirectorioBench::~DirectorioBench() {
    // Going back comes first: with the default base, m_ruta is relative, such as
    // "./tulmira-bench-" plus six characters, and names the directory only when resolved from
    // m_anterior.
    fs::current_path(m_anterior);
    fs::remove_all(m_ruta);
}
