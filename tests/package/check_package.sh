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
    ./usr/bin/tavelin ./usr/bin/tavelin-cli ./usr/bin/tavelin-welder-sim ./usr/bin/tavelin-portal
    ./usr/lib/systemd/system/tavelin-portal.service ./usr/share/man/man1/tavelin-portal.1.gz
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
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6svg6 \
    libsodium23 libcpp-httplib0.11 libxlsxwriter4; do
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
out=$("$root/usr/bin/tavelin-portal" --version) || fail "tavelin-portal --version failed"
[ "$out" = "tavelin-portal $version" ] || fail "tavelin-portal --version: $out"
# The portal's service is shipped, not enabled: no unit is wanted by a target.
grep -q '^ExecStart=/usr/bin/tavelin-portal ' "$root/usr/lib/systemd/system/tavelin-portal.service" \
    || fail "the portal's unit does not start /usr/bin/tavelin-portal"
grep -q '\.wants/' <<<"$paths" && fail "a unit is enabled in the package"
for page in tavelin tavelin-cli tavelin-welder-sim tavelin-portal; do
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

kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""

# The portal from the package: the packaged simulated welder and tavelin-cli
# fill an archive, the portal adds a user and serves it; a sign-in page and
# a refused page without a session come back.
ports="$work/ports"
"$root/usr/bin/tavelin-welder-sim" --ports-dir "$ports" --com COM3 >"$work/sim.log" 2>&1 &
pid=$!
for _ in $(seq 50); do [ -e "$ports/COM3" ] && break; sleep 0.1; done
TAVELIN_PORTS="$ports" "$root/usr/bin/tavelin-cli" download --port COM3 \
    --archive "$work/archive.sqlite" -o "$work/r.htm" >/dev/null 2>&1 || fail "packaged download"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "portal-password" | "$root/usr/bin/tavelin-portal" add-user demo --role admin \
    --archive "$work/archive.sqlite" 2>/dev/null || fail "tavelin-portal add-user"
"$root/usr/bin/tavelin-portal" --archive "$work/archive.sqlite" --listen 127.0.0.1:0 \
    --chart-js /dev/null >"$work/portal.log" 2>&1 &
pid=$!
port=""
for _ in $(seq 100); do
    port=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/portal.log")
    [ -n "$port" ] && break
    sleep 0.1
done
if [ -z "$port" ]; then
    cat "$work/portal.log"
    fail "the packaged portal does not serve"
else
    answer=$(python3 - "$port" <<'PY'
import sys, urllib.request, urllib.error
base = "http://127.0.0.1:" + sys.argv[1]
class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args):
        return None
opener = urllib.request.build_opener(NoRedirect)
login = opener.open(base + "/login").status
try:
    opener.open(base + "/fusions")
    start = 200
except urllib.error.HTTPError as e:
    start = e.code
print(login, start)
PY
)
    [ "$answer" = "200 303" ] || fail "the packaged portal answered $answer"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package $(basename "$deb") checked"
