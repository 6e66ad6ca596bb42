#!/usr/bin/env bash
# Builds the Debian package in a configured and built BUILD_DIR and checks it as an installed
# system would see it: the package's fields and file list, the menu entry, the AppStream data,
# the icons, the manual page and lintian; then unpacks it into a scratch root and runs the
# end-to-end test on the program its menu entry starts, which must paint the sample graph
# exactly as the built program does.
#   check.sh BUILD_DIR
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
id=org.corvalen.Corvalen

fail() {
  echo "PACKAGE CHECK FAILED: $*" >&2
  exit 1
}
scratch=$(mktemp -d /tmp/corvalen-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# --- the package, named after the project's version -------------------------------------
version=$(sed -n 's/^project(Corvalen VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || fail "no version in the root CMakeLists.txt"
deb="$build/corvalen_${version}_$(dpkg --print-architecture).deb"
rm -f "$build"/corvalen_*.deb
(cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack failed"; }
[ -f "$deb" ] || fail "cpack made no $deb ($(ls "$build"/*.deb 2>/dev/null))"
echo "package: $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = corvalen ] || fail "package name \"$(field Package)\""
[ "$(field Version)" = "$version" ] || fail "package version \"$(field Version)\", project $version"
# The dependencies come from the binary: its C library and Qt's widgets must be among them.
depends=$(field Depends)
for lib in libc6 libqt6widgets6 libqt6gui6 libqt6core6; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# --- the file list ----------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$scratch/files"
required=(
  usr/bin/corvalen
  usr/share/applications/$id.desktop
  usr/share/icons/hicolor/scalable/apps/$id.svg
  usr/share/icons/hicolor/48x48/apps/$id.png
  usr/share/icons/hicolor/64x64/apps/$id.png
  usr/share/icons/hicolor/128x128/apps/$id.png
  usr/share/icons/hicolor/256x256/apps/$id.png
  usr/share/metainfo/$id.metainfo.xml
  usr/share/man/man1/corvalen.1.gz
  usr/share/doc/corvalen/examples/Corvalen.in
  usr/share/doc/corvalen/copyright
  usr/share/doc/corvalen/changelog.gz
)
for f in "${required[@]}"; do
  grep -Fxq "$f" "$scratch/files" || fail "the package lacks $f"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"
cmp -s "$share/doc/corvalen/examples/Corvalen.in" "$repo/examples/Corvalen.in" ||
  fail "the installed sample graph differs from examples/Corvalen.in"
# A run path would make the installed program load libraries from the build tree.
if readelf -d "$root/usr/bin/corvalen" | grep -Eq 'RUNPATH|RPATH'; then
  fail "the installed program has a run path: $(readelf -d "$root/usr/bin/corvalen" | grep -E 'RUNPATH|RPATH')"
fi

# --- the menu entry ---------------------------------------------------------------------
desktop="$share/applications/$id.desktop"
desktop-file-validate "$desktop" >"$scratch/desktop.log" 2>&1 || { cat "$scratch/desktop.log"; fail "desktop-file-validate"; }
cat "$scratch/desktop.log"
! grep -q 'error:' "$scratch/desktop.log" || fail "desktop-file-validate reports an error"
entry_value() {   # the value of key $1 in the [Desktop Entry] group, or nothing
  awk -v key="$1" '
    /^\[/ { group = $0; next }
    group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$desktop"
}
while read -r key want; do
  got=$(entry_value "$key")
  [ "$got" = "$want" ] || fail "desktop entry $key is \"$got\", expected \"$want\""
done <<EOF
Type Application
Name Corvalen
Exec corvalen
Icon $id
Terminal false
Categories Education;Science;Math;
EOF
for key in Comment 'Comment[ro]' Keywords; do
  [ -n "$(entry_value "$key")" ] || fail "desktop entry has no $key"
done
# Without a Path key the launcher's working directory, the home folder, is the program's.
[ -z "$(entry_value Path)" ] || fail "desktop entry sets Path=$(entry_value Path)"

# --- the icons: the drawn SVG, and PNGs of their nominal sizes rendered from it -----------
icon=$(entry_value Icon)
cmp -s "$share/icons/hicolor/scalable/apps/$icon.svg" "$repo/packaging/$id.svg" ||
  fail "the installed SVG icon differs from packaging/$id.svg"
for size in 48 64 128 256; do
  png="$share/icons/hicolor/${size}x$size/apps/$icon.png"
  [ "$(identify -format '%m %w %h' "$png")" = "PNG $size $size" ] ||
    fail "$png is $(identify -format '%m %w %h' "$png"), expected a PNG of $size x $size"
  rsvg-convert --width="$size" --height="$size" --format=png --output="$scratch/icon.png" \
    "$share/icons/hicolor/scalable/apps/$icon.svg"
  differing=$(compare -metric AE "$png" "$scratch/icon.png" null: 2>&1) || true
  [ "$differing" = 0 ] || fail "the $size px icon is not the SVG rendered ($differing pixels differ)"
done

# --- AppStream: alone, and together with the menu entry and icons it names ---------------
metainfo="$share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
xpath() { xmllint --xpath "$1" "$metainfo"; }
[ "$(xpath 'string(/component/id)')" = "$id" ] || fail "AppStream id \"$(xpath 'string(/component/id)')\""
[ "$(xpath 'string(/component/launchable[@type="desktop-id"])')" = "$id.desktop" ] ||
  fail "AppStream launchable \"$(xpath 'string(/component/launchable)')\""
[ "$(xpath 'string(/component/releases/release[1]/@version)')" = "$version" ] ||
  fail "AppStream release \"$(xpath 'string(/component/releases/release[1]/@version)')\", project $version"
for element in summary description project_license metadata_license content_rating \
               screenshots/screenshot/image; do
  [ "$(xpath "count(/component/$element)")" != 0 ] || fail "AppStream data lacks $element"
done

# --- the manual page: renders without a warning, carries the version --------------------
man_page="$share/man/man1/corvalen.1.gz"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man_page" >"$scratch/man.txt" 2>"$scratch/man.log" ||
  fail "man could not render the page: $(cat "$scratch/man.log")"
[ ! -s "$scratch/man.log" ] || fail "the manual page renders with warnings: $(cat "$scratch/man.log")"
grep -Fq "Corvalen $version" "$scratch/man.txt" || fail "the manual page does not carry version $version"
for section in NAME SYNOPSIS DESCRIPTION 'THE STARTUP FILE' 'EDITING MODES' 'FILE FORMAT' FILES; do
  grep -qx "$section" "$scratch/man.txt" || fail "the manual page has no section $section"
done

# --- lintian: no errors; the rest is shown -----------------------------------------------
lintian_status=0
lintian --fail-on error --display-info "$deb" >"$scratch/lintian.log" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$scratch/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors (status $lintian_status)"

# --- the installed program, started from the menu entry's Exec line ----------------------
exec_line=$(entry_value Exec)
export PATH="$root/usr/bin:$PATH"
[ "$(command -v "$exec_line")" = "$root/usr/bin/corvalen" ] ||
  fail "Exec=$exec_line does not start the unpacked program"
bash "$repo/tests/app/e2e.sh" "$exec_line" "$share/doc/corvalen/examples/Corvalen.in" "$scratch/installed.png" ||
  fail "the end-to-end test of the installed program"
bash "$repo/tests/app/e2e.sh" "$build/app/corvalen" "$repo/examples/Corvalen.in" "$scratch/built.png" ||
  fail "the end-to-end test of the built program"
differing=$(compare -metric AE "$scratch/installed.png" "$scratch/built.png" null: 2>&1) || true
[ "$differing" = 0 ] || fail "the installed program paints differently from the built one ($differing pixels)"
# The sample graph during the second Dijkstra step from vertex 1: each vertex's fill, taken
# inside its circle beside the number.
while read -r vertex x y colour; do
  got=$(convert "$scratch/installed.png" -format "%[pixel:p{$((x + 5)),$((y + 6))}]" info:)
  [ "$got" = "$colour" ] || fail "vertex $vertex at $x,$y is $got, expected $colour"
done <<'EOF'
1 570 300 srgb(255,0,0)
2 468 88 srgb(0,128,255)
3 239 36 srgb(0,255,0)
4 56 182 srgb(0,255,0)
5 56 417 srgb(255,255,255)
6 239 563 srgb(255,255,255)
7 468 511 srgb(255,0,0)
EOF
echo "PACKAGE CHECK PASSED"
