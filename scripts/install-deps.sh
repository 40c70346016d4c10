#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs from Debian 12's packages whatever building, running and testing Tulmira needs and is missing.
set -euo pipefail

# Building the package and checking it (scripts/package.sh, scripts/check-package.sh).
package_tools=(dpkg-dev file lintian reuse appstream appstream-compose desktop-file-utils
               man-db xvfb xauth x11-utils xdotool)
packages=(cmake g++ make qt6-base-dev qt6-qpa-plugins libgl-dev libxcb1-dev libbenchmark-dev
          libicu-dev fonts-dejavu-core clang-format clang-tidy scdoc hicolor-icon-theme strace
          python3 khard python3-vobject radicale vdirsyncer hyperfine valgrind locales xvfb)
for argument in "$@"; do
    if [ "$argument" = --package ]; then
        packages+=("${package_tools[@]}")
    else
        packages+=("$argument")
    fi
done
# Qt's own texts in Spanish (the file dialogs, the text boxes' menu), which the window loads.
packages+=(qt6-translations-l10n)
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
