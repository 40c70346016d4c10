// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>

// A fresh working directory under $TULMIRA_BENCH_DIR (default: the working directory), so that
// fsync meets the disk the program would use; removed, and the old one restored, at the end.
class DirectorioBench {
public:
    DirectorioBench();
    ~DirectorioBench();
    DirectorioBench(const DirectorioBench&) = delete;
    DirectorioBench& operator=(const DirectorioBench&) = delete;

private:
    std::filesystem::path m_anterior;
    std::filesystem::path m_ruta;
};
