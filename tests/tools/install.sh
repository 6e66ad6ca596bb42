#!/usr/bin/env bash
# The tools as installed: "cmake --install" into a scratch prefix puts the programs in
# bin/ and their manual pages, compressed, in share/man/man1; the installed programs run,
# and the pages render without a warning and carry the version.
#   install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
fail() {
  echo "TOOLS INSTALL FAILED: $*" >&2
  exit 1
}
scratch=$(mktemp -d /tmp/corvalen-tools-install.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" ||
  fail "cmake --install failed: $(tail -3 "$scratch/install.log")"
for tool in corvalen-steps corvalen-picture corvalen-convert; do
  program="$scratch/prefix/bin/$tool"
  [ -x "$program" ] || fail "$tool is not installed in bin/"
  want="$tool (Corvalen)${version:+ $version}"
  got=$("$program" --version) || fail "the installed $tool --version failed"
  [ "$got" = "$want" ] || fail "the installed $tool says \"$got\", expected \"$want\""
  page="$scratch/prefix/share/man/man1/$tool.1.gz"
  [ -f "$page" ] || fail "no manual page $tool.1.gz in share/man/man1"
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$scratch/page.txt" 2>"$scratch/page.log" ||
    fail "man could not render $tool.1.gz: $(cat "$scratch/page.log")"
  [ ! -s "$scratch/page.log" ] || fail "$tool.1.gz renders with warnings: $(cat "$scratch/page.log")"
  grep -Fq "Corvalen $version" "$scratch/page.txt" || fail "$tool.1.gz does not carry version $version"
  grep -qx "EXIT STATUS" "$scratch/page.txt" || fail "$tool.1.gz has no EXIT STATUS section"
done
echo "TOOLS INSTALL PASSED"
