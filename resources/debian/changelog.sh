#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes to standard output the Debian changelog of the native package tulmira, made from the
# entry of CHANGELOG.md for VERSION: changelog.sh CHANGELOG.md VERSION DATE "NAME <ADDRESS>".
# Entries wrapped at 78 columns stay within Debian's 80 once "- " becomes "  * ".
set -eu
[ $# -eq 4 ] || { echo "Uso: changelog.sh CHANGELOG.md VERSIÓN FECHA MANTENEDOR" >&2; exit 2; }
date=$(LC_ALL=C date -u -R -d "$3")
awk -v version="$2" -v date="$date" -v maintainer="$4" '
    index($0, "## [" version "] ") == 1 {
        found = 1
        print "tulmira (" version ") unstable; urgency=medium"
        print ""
        next
    }
    found && /^## / { exit }
    found && /^- / { sub(/^- /, "  * "); gsub(/`/, ""); print; next }
    found && /^  [^ ]/ { sub(/^  /, "    "); gsub(/`/, ""); print; next }
    END {
        if (!found) {
            print "changelog.sh: CHANGELOG.md no tiene la versión " version "." > "/dev/stderr"
            exit 1
        }
        print ""
        print " -- " maintainer "  " date
    }
' "$1"
