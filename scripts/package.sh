#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package tulmira_<version>_amd64.deb in build-package/ with Debian's build
# flags (hardening included) and without tests or benchmarks, and prints its path.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --package
cd "$top"
build="$top/build-package"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# Given on every configure, since CMake reads the environment's flags only on the first; CMake
# has no CPPFLAGS, so they go with the compiler's. The window's module is opened with lazy
# binding (app/ventana.cpp), which the hardening's -z now would undo for it.
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DTULMIRA_TESTS=OFF -DTULMIRA_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
    -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS -Wl,-z,lazy"
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/tulmira_*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$build"/tulmira_*_amd64.deb
