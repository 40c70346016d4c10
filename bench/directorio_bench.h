// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>

// Where a benchmark's files live: on the disk, where fsync costs what it costs the program; or
// on tmpfs, where it costs next to nothing, so that the CPU's work shows.
enum class Soporte { Disco, Tmpfs };

// A fresh working directory, under $TULMIRA_BENCH_DIR (default: the working directory) on the
// disk, under /dev/shm on tmpfs; removed, and the old one restored, at the end.
class DirectorioBench {
public:
    explicit DirectorioBench(Soporte soporte);
    ~DirectorioBench();
    DirectorioBench(const DirectorioBench&) = delete;
    DirectorioBench& operator=(const DirectorioBench&) = delete;

private:
    std::filesystem::path m_anterior;
    std::filesystem::path m_ruta;
};
