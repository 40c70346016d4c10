#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# `tulmira --exportar-vdir` of 101 contacts beside what the files alone cost, with hyperfine, in
# a directory of the disk under test (default: a new one in /var/tmp, which is on the disk; give
# /dev/shm for tmpfs). The first export into an empty directory runs beside a program that writes
# the same files with one fsync each and one of the directory (bench/escribir_vdir.cpp); a repeated export with
# nothing changed beside `cp -r` of the same directory. Needs a built tree (default: build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build}")
base=${2:-/var/tmp}
work=$(mktemp -d "$base/tulmira-vdir.XXXXXX")
trap 'rm -rf "$work"' EXIT
for i in $(seq 1000 1100); do
    printf '"%-25s","%-20s","%-20s","%-15s","%-25s"\r\n' "Apellido $i" "Nombre" \
        "Calle Mayor, $i" "600 000 $i" "persona$i@example.org"
done >"$work/personas.dat"
cd "$work"
"$build/app/tulmira" --exportar-vdir modelo >/dev/null
hyperfine --warmup 3 --runs 40 --prepare 'rm -rf nuevo' \
    "$build/bench/escribir_vdir modelo nuevo" "$build/app/tulmira --exportar-vdir nuevo"
hyperfine --warmup 3 --runs 100 --prepare 'rm -rf copia' \
    "cp -r modelo copia" "$build/app/tulmira --exportar-vdir modelo"
