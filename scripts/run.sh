#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Tulmira and starts it in the current directory, where it keeps
# personas.dat.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build-release" -DCMAKE_BUILD_TYPE=Release -DTULMIRA_TESTS=OFF -DTULMIRA_BENCH=OFF
cmake --build "$top/build-release" -j "$(nproc)"
exec "$top/build-release/app/tulmira"
