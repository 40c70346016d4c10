#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole command `tulmira --exportar-vcard -` on 101 contacts beside a bare C++ program started
# the same way (bench/programa_vacio.cpp), with hyperfine; needs a built tree
# (default: build). Both print to a pipe that hyperfine discards.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 101 records with every field used, as the store writes them.
for i in $(seq 1000 1100); do
    printf '"%-25s","%-20s","%-20s","%-15s","%-25s"\r\n' "Apellido $i" "Nombre" \
        "Calle Mayor, $i" "600 000 $i" "persona$i@example.org"
done >"$work/personas.dat"
cd "$work"
hyperfine --shell=none --warmup 50 --runs 1000 \
    "$build/bench/programa_vacio" "$build/app/tulmira --exportar-vcard -"
