#!/usr/bin/env bash
# Checks the Debian package as a user gets it: builds it from the built tree
# into a folder of its own (the one in build/ is left alone), reads its
# contents and control fields, validates the desktop entry and AppStream
# file, unpacks it into a throwaway root and runs the programs from there,
# the launcher's way included.
#
#   check_package.sh BUILD_DIR VERSION
#
# Exit 77 (skipped) when dpkg-deb is missing.
set -euo pipefail
build=$1
version=$2

if ! command -v dpkg-deb >/dev/null; then
    echo "SKIPPED: dpkg-deb is missing, the package cannot be checked (scripts/setup installs dpkg-dev)"
    exit 77
fi

work=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

arch=$(dpkg --print-architecture)
deb="$work/tavelin_${version}_${arch}.deb"
# cpack installs from the built tree (it builds what is out of date first).
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
[ -f "$deb" ] || { ls "$work"; echo "FAIL: no $deb"; exit 1; }

# ------------------------------------------------------------- contents
dpkg-deb -c "$deb" >"$work/contents"
expected=(
    ./usr/bin/tavelin ./usr/bin/tavelin-cli ./usr/bin/tavelin-welder-sim
    ./usr/share/applications/example.tavelin.Tavelin.desktop
    ./usr/share/metainfo/example.tavelin.Tavelin.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/tavelin.svg
    ./usr/share/man/man1/tavelin.1.gz ./usr/share/man/man1/tavelin-cli.1.gz
    ./usr/share/man/man1/tavelin-welder-sim.1.gz
    ./usr/share/doc/tavelin/README.md ./usr/share/doc/tavelin/cli.md
    ./usr/share/doc/tavelin/copyright ./usr/share/doc/tavelin/changelog.gz
    ./usr/share/doc/tavelin/examples/99-tavelin-welder.rules
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/tavelin.png")
done
# (grep -q reads here-strings: in a pipe, its early exit would fail the pipe.)
paths=$(awk '{print $6}' "$work/contents")
for path in "${expected[@]}"; do
    grep -qxF "$path" <<<"$paths" || fail "missing $path"
done
# Owned by root, directories 0755, nothing outside /usr, no rule made active.
awk '$2 != "root/root" {print "FAIL: not root-owned: " $0}' "$work/contents" | grep . && failures=$((failures + 1))
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print "FAIL: directory mode: " $0}' "$work/contents" | grep . && failures=$((failures + 1))
awk '$6 !~ /^\.\/(usr\/)?$/ && $6 !~ /^\.\/usr\// {print "FAIL: outside /usr: " $0}' "$work/contents" | grep . && failures=$((failures + 1))
awk '$6 ~ /udev\/rules\.d/ {print "FAIL: active udev rule: " $0}' "$work/contents" | grep . && failures=$((failures + 1))

# ------------------------------------------------------------- control fields
dpkg-deb -I "$deb" >"$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavelin ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
# From the libraries the programs link, with the versions shlibdeps gives.
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6svg6; do
    grep -qF "$lib (>= " <<<"${depends//, /$'\n'}" || fail "Depends lacks $lib: $depends"
done
grep -q md5sums "$work/info" || fail "no md5sums"

# ------------------------------------------------------------- unpacked
root="$work/root"
dpkg-deb -x "$deb" "$root"
out=$("$root/usr/bin/tavelin-cli" --version) || fail "tavelin-cli --version failed"
[ "$out" = "tavelin-cli $version" ] || fail "tavelin-cli --version: $out"
out=$("$root/usr/bin/tavelin" --version) || fail "tavelin --version failed"
[ "$out" = "tavelin $version" ] || fail "tavelin --version: $out"
"$root/usr/bin/tavelin-welder-sim" --help >/dev/null || fail "tavelin-welder-sim --help failed"
for page in tavelin tavelin-cli tavelin-welder-sim; do
    grep -q '^\.SH DESCRIPTION' <<<"$(gzip -dc "$root/usr/share/man/man1/$page.1.gz")" \
        || fail "man page $page(1) has no description"
done
for size in 16 22 24 32 48 64 128 256; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/tavelin.png"
    # PNG signature, then the IHDR's width and height (big-endian).
    read -r -a b <<<"$(od -An -tu1 -N24 "$png" | tr -s ' \n' ' ')"
    [ "${b[1]}${b[2]}${b[3]}" = 807871 ] || fail "$png is not a PNG"
    w=$(( (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19] ))
    h=$(( (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23] ))
    [ "$w x $h" = "$size x $size" ] || fail "$png is $w x $h"
done

desktop="$root/usr/share/applications/example.tavelin.Tavelin.desktop"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
    echo "note: desktop-file-validate missing, desktop entry not validated"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/example.tavelin.Tavelin.metainfo.xml" \
        >"$work/appstream" 2>&1 || { cat "$work/appstream"; fail "appstreamcli validate"; }
else
    echo "note: appstreamcli missing, AppStream file not validated"
fi

# The launcher's command: it works in the per-user folder, created on first
# start. The folder is made before the window, so the program is stopped as
# soon as it is there.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
# Started from the menu, with no file: the file's field code goes.
[[ "$exec_line" == *" %f" ]] || fail "Exec does not take a file (%f): $exec_line"
read -r -a cmd <<<"${exec_line% %f}"
[ "${cmd[0]}" = tavelin ] || fail "Exec runs ${cmd[0]}"
data="$work/xdg-data"
(cd /; XDG_DATA_HOME="$data" QT_QPA_PLATFORM=offscreen exec "$root/usr/bin/${cmd[@]}") \
    >"$work/launcher.log" 2>&1 &
pid=$!
for _ in $(seq 600); do
    [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$data/tavelin" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$data/tavelin" ] \
    || { cat "$work/launcher.log"; fail "the launcher's program does not work in $data/tavelin"; }

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package $(basename "$deb") checked"
