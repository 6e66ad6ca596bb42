# Installs the Debian packages the build and the tests need, skipping what is there.
# Sourced by run.sh and test.sh.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  # Through env, so that sudo, which clears the environment, passes the setting on.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The packages of those commands, given as COMMAND:PACKAGE, that are not on PATH, one a line.
packages_for_missing_commands() {
  local pair
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null || echo "${pair#*:}"
  done
}

# What building the program and its installed files takes, and running it also on a Wayland
# session without X11 (run.sh installs only these).
BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev libgl-dev fonts-dejavu-core librsvg2-bin
                qt6-wayland libgraphviz-dev)
# What the tests, the benchmarks, the fuzzing and the package checks take besides (llvm puts
# llvm-symbolizer on PATH, so that a sanitizer or fuzzer report names functions and lines).
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev llvm
               xvfb xauth xdotool x11-utils imagemagick at-spi2-core openbox
               weston dbus-daemon python3-pyatspi
               dpkg-dev file desktop-file-utils appstream lintian libxml2-utils man-db
               qt6-svg-dev graphviz texlive-latex-base texlive-pictures poppler-utils)

configure_and_build() {
  # configure_and_build DIR [cmake options...]
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" "$@" >/dev/null
  fi
  cmake --build "$dir" -j"$(nproc)"
}
