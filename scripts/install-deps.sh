#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs from Debian 12's packages whatever building, running and testing Tulmira needs and is missing.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev qt6-qpa-plugins libgl-dev libbenchmark-dev fonts-dejavu-core
          clang-format clang-tidy strace python3 "$@")
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
