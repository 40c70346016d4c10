#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails if a C++ file differs from what clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run --Werror
