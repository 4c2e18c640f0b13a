#!/usr/bin/env bash
# Sets up, builds and runs Velkor on a Debian machine.
#   ./setup.sh        install what is missing, build, verify the default hot-lap replay
#   ./setup.sh test   install what is missing, build, run the whole test suite
#   ./setup.sh build  install what is missing and build only
#   ./setup.sh fuzz   also install clang and run the fuzz targets (.ci/fuzz)
# Set VKR_SANITIZE=1 to build into build-asan/ with AddressSanitizer and
# UndefinedBehaviorSanitizer instead; its test run leaves out the tests
# labelled "slow" (whole races), which the plain test run keeps.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libogg-dev libvorbis-dev libfontconfig-dev libfreetype-dev fonts-noto-cjk)
# The window, controllers and sound (SDL2), drawing (OpenGL and EGL over
# Mesa, its software renderer too), pictures (libpng, libjpeg-turbo) and the
# X server the window tests start (Xvfb).
PACKAGES+=(libsdl2-dev libgl-dev libegl-dev libopengl-dev libgl1-mesa-dri libegl-mesa0 libpng-dev libjpeg62-turbo-dev xvfb xauth)
# The optional fuzz step needs clang (libFuzzer and its sanitizers).
[ "${1:-}" = fuzz ] && PACKAGES+=(clang libclang-rt-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# After the verdict: the hot lap played again with its frames drawn
# offscreen (no display needed), two of them kept as pictures, the grid
# before the lights and a corner of the lap. The drawn run must verify too.
hotlap_pictures() {
  local out rc=0 names
  out=$(VKR_HOTLAP_SHOTS=1 ./VKR /hlvc=velkorring_hotlap 2>&1) || rc=$?
  names=$(printf '%s\n' "$out" | sed -n 's|^  picture: data/shots/||p')
  if [ -n "$names" ]; then
    echo "Pictures of the lap in $BUILD/data/shots/:"
    printf '  %s\n' $names
  else
    echo "No pictures of the lap:$(printf '%s\n' "$out" | sed -n 's|^  no pictures:||p')"
  fi
  if [ "$rc" != 1 ]; then
    printf '%s\n' "$out"
    echo "Exit code $rc: the hot lap drawn did not verify as it did headless."
    return 1
  fi
}

BUILD=build
EXTRA=()
SKIP=()
if [ "${VKR_SANITIZE:-0}" = 1 ]; then
  BUILD=build-asan
  EXTRA=(-DVKR_SANITIZE=ON -DVKR_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  # Tests labelled "slow" (whole races) take too long under the sanitizers.
  SKIP=(-LE slow)
fi
JOBS=$(nproc)

cmake -S . -B "$BUILD" "${EXTRA[@]}" >/dev/null
cmake --build "$BUILD" -j "$JOBS"

case "${1:-run}" in
  build) ;;
  fuzz)
    exec .ci/fuzz
    ;;
  test)
    cd "$BUILD"
    ctest --output-on-failure -j "$JOBS" --timeout 300 "${SKIP[@]}"
    ;;
  run)
    # The first race: the generated hot lap of the default track, played
    # back headless and verified against the lap time it stores.
    cd "$BUILD"
    rc=0
    ./VKR /hlvc=velkorring_hotlap || rc=$?
    if [ "$rc" = 1 ]; then
      echo "Exit code 1 means the hot lap was verified."
      hotlap_pictures || exit 1
      exit 0
    fi
    echo "Exit code $rc: the hot lap did not verify (see above)."
    exit "$rc"
    ;;
  *) echo "usage: $0 [run|test|build|fuzz]"; exit 2 ;;
esac
