#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the project's .clang-tidy over the program's sources; needs a configured
# build directory (default: build) for compile_commands.json.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# clang-tidy counts the warnings it hides from system headers on stderr; only findings are kept.
# GCC's own warning options (-Wno-restrict in a Release build) are unknown to clang.
git ls-files 'store/*.cpp' 'vcard/*.cpp' 'textos/*.cpp' 'ui/*.cpp' 'app/*.cpp' |
    xargs -P "$(nproc)" -n 4 clang-tidy --quiet -p "$build" --extra-arg=-Wno-unknown-warning-option \
        2> >(grep -v 'warnings generated' >&2)
