#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes docs/tulmira.png: Tulmira in a real X window under Xvfb, with a few contacts loaded and one
# of them picked, framed by a window manager so that the title bar shows the icon. Builds the program as run.sh does, unless TULMIRA names a built tulmira.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" xvfb xauth xdotool imagemagick openbox

program=${TULMIRA:-}
if [ -z "$program" ]; then
    cmake -S "$top" -B "$top/build-release" -DCMAKE_BUILD_TYPE=Release -DTULMIRA_TESTS=OFF \
        -DTULMIRA_BENCH=OFF
    cmake --build "$top/build-release" -j "$(nproc)"
    program="$top/build-release/app/tulmira"
fi
program=$(realpath "$program")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Records as the program writes them: Windows-1252, fields padded to their widths, CR LF. Byte
# counts are character counts only in the C locale.
export LC_ALL=C
record() {
    printf '"%-25s","%-20s","%-20s","%-15s","%-25s"\r\n' "$@"
}
{
    record $'Mu\xf1oz' 'Carmen' 'Calle Real 12' '612 345 678' 'carmen@ejemplo.es'
    record 'Abad' 'Luis' 'Plaza Mayor 3' '600 111 222' 'luis.abad@ejemplo.es'
    record $'Ib\xe1\xf1ez' $'Mar\xeda' $'Avda. Le\xf3n 7' '655 010 203' 'maria@ejemplo.es'
    record 'Garrido' 'Pedro' 'Paseo del Prado 9' '913 000 111' 'pgarrido@ejemplo.es'
} >"$work/personas.dat"

cat >"$work/capture.sh" <<'INNER'
set -euo pipefail
cd "$WORK"
openbox &
sleep 1
"$PROGRAM" &
pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Tulmira$' | head -n 1)
sleep 1
# Centre of "Cargar lista de contactos", then the list's text part and two steps down the list.
xdotool mousemove --window "$window" 204 176 click 1
sleep 0.5
xdotool mousemove --window "$window" 330 98 click 1
xdotool key --window "$window" Down Down
xdotool mousemove 630 470
sleep 0.5
import -frame -window "$window" "$OUTPUT"
kill "$pid"
wait "$pid" || true
INNER

mkdir -p "$top/docs"
WORK="$work" PROGRAM="$program" OUTPUT="$top/docs/tulmira.png" \
    xvfb-run -a -s "-screen 0 640x480x24" bash "$work/capture.sh"
echo "$top/docs/tulmira.png"
