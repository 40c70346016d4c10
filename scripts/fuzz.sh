#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the vCard reader's libFuzzer target with clang and without Qt (TULMIRA_FUZZ=ON, in
# build-fuzz/) and runs it for a bounded number of inputs, starting from the fixtures in
# tests/data/vcard/. Arguments go to libFuzzer and override the defaults, e.g. -runs=2000000.
# An input that breaks the reader or its round trip is left as build-fuzz/crash-*.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" clang-14 libclang-rt-14-dev

build="$top/build-fuzz"
cmake -S "$top" -B "$build" -DTULMIRA_FUZZ=ON -DTULMIRA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="${CXX:-clang++-14}"
cmake --build "$build" -j "$(nproc)"

# New inputs go to a scratch corpus; the fixtures are only read.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/tests/fuzz/fuzz_vcard" -runs=200000 -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time=300 -print_final_stats=1 -dict="$top/tests/fuzz/vcard.dict" \
    -artifact_prefix="$build/" "$@" "$corpus" "$top/tests/data/vcard"
