#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Tulmira with its tests and benchmarks (warnings are errors) and
# runs every test. With TULMIRA_SANITIZE=1 it does the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build directory of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

if [ "${TULMIRA_SANITIZE:-0}" = 1 ]; then
    build="$top/build-sanitize"
    options=(-DCMAKE_BUILD_TYPE=Debug -DTULMIRA_SANITIZE=ON)
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
    build="$top/build"
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
cmake -S "$top" -B "$build" -DTULMIRA_WERROR=ON "${options[@]}"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
