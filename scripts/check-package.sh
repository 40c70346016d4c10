#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package and checks it as a distribution would: lintian, desktop-file-validate,
# appstreamcli validate and compose, the manual page and reuse lint; then installs it with
# apt-get, runs the installed program with no display, checks its icons and its window's
# WM_CLASS, and removes it again. Takes the tests' build directory (default: build), whose
# comprobar_icono looks the icon up; run scripts/test.sh first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
checker=$(realpath "${1:-$top/build}")/tests/app/comprobar_icono
[ -x "$checker" ] || { echo "check-package: no $checker; run scripts/test.sh first" >&2; exit 1; }
"$top/scripts/install-deps.sh" --package

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
work=$(mktemp -d)
installed=0
cleanup() {
    if [ "$installed" = 1 ]; then
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout=600 remove -y -qq tulmira >/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
step() { printf '\n== %s (%d s)\n' "$1" "$SECONDS"; }
fail() { echo "check-package: $*" >&2; exit 1; }
# Runs a program the way a login without a graphical session would.
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

step "package"
deb=$("$top/scripts/package.sh" | tail -n 1)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$top/build-package/CMakeCache.txt")
[ "$(basename "$deb")" = "tulmira_${version}_amd64.deb" ] || fail "unexpected name $deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
dpkg-deb -f "$deb"
dpkg-deb -x "$deb" "$work/root"

step "lintian"
lintian_root=()
[ "$(id -u)" -ne 0 ] || lintian_root=(--allow-root)
lintian "${lintian_root[@]}" --display-level '>=pedantic' --fail-on error,warning "$deb"
echo "lintian: no error, no warning"

step "desktop-file-validate"
desktop="$work/root/usr/share/applications/io.github.tulmira.Tulmira.desktop"
desktop-file-validate "$desktop"
echo "desktop-file-validate: valid"

step "appstreamcli validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/io.github.tulmira.Tulmira.metainfo.xml"

step "appstreamcli compose"
appstreamcli compose --no-net --prefix=/usr --origin=tulmira --result-root="$work/compose" \
    --hints-dir="$work/hints" "$work/root"
catalogue=$(gzip -dc "$work/compose/usr/share/swcatalog/xml/tulmira.xml.gz")
grep -qF '<id>io.github.tulmira.Tulmira</id>' <<<"$catalogue" || fail "no component in the catalogue"
for size in 64 128; do
    grep -qF "<icon type=\"cached\" width=\"$size\" height=\"$size\">" <<<"$catalogue" ||
        fail "no $size px icon in the catalogue"
    [ -f "$work/compose/usr/share/swcatalog/icons/tulmira/${size}x$size/io.github.tulmira.Tulmira.png" ] ||
        fail "no $size px icon beside the catalogue"
done
echo "catalogue: the component with its icons (48, 64, 128 px)"
# The hints file lists every tag with its severity, then the hints given.
hints="$work/hints/tulmira.hints.yaml"
for tag in $(awk '/^---$/ { part++; next } part == 2 && $1 == "-" && $2 == "tag:" { print $3 }' "$hints"); do
    severity=$(awk -v tag="$tag" '/^---$/ { part++; next }
        part == 1 && $0 == "- Tag: " tag { getline; print $2; exit }' "$hints")
    echo "compose hint: $tag ($severity)"
    case "$severity" in error | warning) fail "appstreamcli compose: $tag" ;; esac
done

step "manual page"
for page in "$work/root/usr/share/man/man1/tulmira.1.gz" "$work/root/usr/share/man/es/man1/tulmira.1.gz"; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings: $warnings"
    lexgrog "$page"
done
echo "man --warnings: none"

step "reuse lint"
(cd "$top" && reuse lint)

step "apt-get install"
dpkg-query -W -f='${Status}' tulmira 2>/dev/null | grep -q 'install ok installed' &&
    fail "tulmira is already installed; this check installs and removes it"
installed=1
(cd "$(dirname "$deb")" && "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=600 -o Dpkg::Use-Pty=0 install -y -qq "./$(basename "$deb")")
dpkg-query -W tulmira

step "installed program, no display"
first=$(no_display /usr/bin/tulmira --version | head -n 1)
[ "$first" = "tulmira $version" ] || fail "tulmira --version says \"$first\""
no_display /usr/bin/tulmira --help >/dev/null
echo "/usr/bin/tulmira --version: $first"
# The window, with nowhere to open it: a message and status 1, not Qt's abort.
status=0
(cd "$work" && no_display /usr/bin/tulmira 2>"$work/sin-pantalla") || status=$?
[ "$status" = 1 ] && grep -q '^tulmira: no hay ninguna pantalla' "$work/sin-pantalla" ||
    fail "tulmira with no display: status $status, $(head -n 1 "$work/sin-pantalla")"

step "installed icons"
for size in 16 32 48 64 128 256; do
    icon="/usr/share/icons/hicolor/${size}x$size/apps/io.github.tulmira.Tulmira.png"
    description=$(file -b "$icon")
    case "$description" in
        "PNG image data, $size x $size,"*) echo "$icon: $description" ;;
        *) fail "$icon: $description" ;;
    esac
done
# Under X11 Qt takes the theme and its search paths from the platform, as on a desktop.
found=$(xvfb-run -a "$checker" 2>/dev/null | sort -n | tr '\n' ' ')
[ "$found" = "16x16 32x32 48x48 64x64 128x128 256x256 " ] || fail "QIcon::fromTheme finds: $found"
echo "QIcon::fromTheme(\"io.github.tulmira.Tulmira\"): $found"

step "window class"
expected=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/io.github.tulmira.Tulmira.desktop)
mkdir "$work/cwd"
wm_class=$(cd "$work/cwd" && xvfb-run -a bash -c '
    /usr/bin/tulmira &
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Tulmira$" | head -n 1)
    xprop -id "$window" WM_CLASS
    kill $!' 2>/dev/null)
echo "$wm_class"
[ "$wm_class" = "WM_CLASS(STRING) = \"$expected\", \"$expected\"" ] ||
    fail "WM_CLASS does not match StartupWMClass=$expected"

step "apt-get remove"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=600 -o Dpkg::Use-Pty=0 remove -y -qq tulmira
installed=0
[ ! -e /usr/bin/tulmira ] || fail "/usr/bin/tulmira is still there"
step "done"
