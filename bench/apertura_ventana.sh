#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Opening the window, from the program's start to its window's map, beside the same seventeen
# controls as stock Qt widgets with no program behind them (bench/qwidgets_vacio.cpp), both on an
# Xvfb of their own with no window manager: the instructions run up to the map request
# (callgrind, the median of CALLGRIND_RUNS runs, default 3), then the time to the server's map
# and the resident set there and once the window has painted (bench/medir_apertura.cpp, ROUNDS
# rounds, default 300). Needs a built tree (default: build), valgrind and Xvfb. With
# dbus-run-session, both find a session bus as on a desktop, instead of trying to start one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build}")
if [ -z "${TULMIRA_BUS_PROPIO:-}" ] && command -v dbus-run-session >/dev/null; then
    # The bus daemon's complaint that it may not raise its descriptor limit (in a container) aside.
    TULMIRA_BUS_PROPIO=1 exec dbus-run-session -- "$0" "$build" 2> >(grep -v 'fd limit' >&2)
fi
programs=("$build/bench/qwidgets_vacio" "$build/app/tulmira")
for tool in valgrind Xvfb; do
    command -v "$tool" >/dev/null || { echo "apertura_ventana: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# Xvfb picks a free display itself and writes its number once it takes connections.
Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/pantalla" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/pantalla" ] && break; sleep 0.1; done
[ -s "$work/pantalla" ] || { echo "apertura_ventana: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/pantalla")"
unset WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM XDG_SESSION_TYPE
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$work/cwd"
cd "$work/cwd"

# The instructions up to the first call that maps a window; the program is then ended.
instructions() {
    local out=$work/callgrind.$$.$RANDOM pid
    valgrind --tool=callgrind --dump-before=xcb_map_window --callgrind-out-file="$out" \
        "$1" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1200); do
        grep -qs '^totals:' "$out.1" && break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    sed -n 's/^totals: *//p' "$out.1"
}

echo "== instructions from the start to the map request (callgrind)"
base=
for program in "${programs[@]}"; do
    counts=()
    for _ in $(seq "${CALLGRIND_RUNS:-3}"); do
        counts+=("$(instructions "$program")")
    done
    median=$(printf '%s\n' "${counts[@]}" | sort -n | sed -n "$(((${#counts[@]} + 1) / 2))p")
    [ -n "$median" ] || { echo "apertura_ventana: $program mapped no window" >&2; exit 1; }
    line=$(printf '%-16s %12d' "$(basename "$program")" "$median")
    if [ -z "$base" ]; then
        base=$median
    else
        line+=$(awk -v a="$median" -v b="$base" \
            'BEGIN { printf "   %+d, %.3fx the first", a - b, a / b }')
    fi
    echo "$line   (runs: ${counts[*]})"
done

echo
echo "== time to the map and resident set"
"$build/bench/medir_apertura" "${ROUNDS:-300}" 0 "${programs[@]}"
echo
echo "== resident set once painted (1 s after the map)"
"$build/bench/medir_apertura" 20 1000 "${programs[@]}" | awk 'NR == 1 || /kB/ || /ratio/'
