#!/usr/bin/env bash
# Sets up, builds and runs Velkor on a Debian machine.
#   ./setup.sh        install what is missing, build the program and its
#                     content, verify the default hot-lap replay
#   ./setup.sh test   install what is missing, build everything (tests and
#                     benchmarks too), run the whole test suite
#   ./setup.sh build  install what is missing and build everything only
#   ./setup.sh fuzz   also install clang and run the fuzz targets (.ci/fuzz)
#   ./setup.sh --help this text; nothing is installed or built
# Set VKR_SANITIZE=1 to build into build-asan/ with AddressSanitizer and
# UndefinedBehaviorSanitizer instead; its test run leaves out the tests
# labelled "slow" (whole races), which the plain test run keeps. VKR_JOBS
# and VKR_TEST_JOBS set the build and the test jobs (one per core by
# default).
set -euo pipefail
cd "$(dirname "$0")"

usage() { sed -n '2,14s/^# \{0,1\}//p' "$0"; }
case "${1:-run}" in
  run|test|build|fuzz) ;;
  -h|--help|help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac

PACKAGES=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libogg-dev libvorbis-dev libfontconfig-dev libfreetype-dev fonts-noto-cjk)
# The window, controllers and sound (SDL2), drawing (OpenGL and EGL over
# Mesa, its software renderer too), pictures (libpng, libjpeg-turbo) and the
# X server the window tests start (Xvfb).
PACKAGES+=(libsdl2-dev libgl-dev libegl-dev libopengl-dev libgl1-mesa-dri libegl-mesa0 libpng-dev libjpeg62-turbo-dev xvfb xauth)
# HTTP downloads (libcurl) and the signatures of update files (libsodium).
PACKAGES+=(libcurl4-openssl-dev libsodium-dev)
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
# Build jobs: one per core unless VKR_JOBS says how many; the tests run one
# per core unless VKR_TEST_JOBS says how many.
JOBS=${VKR_JOBS:-$(nproc)}
TEST_JOBS=${VKR_TEST_JOBS:-$(nproc)}

cmake -S . -B "$BUILD" "${EXTRA[@]}" >/dev/null
# The first race needs only the program and its content; the tests and
# benchmarks are built for the commands that use them.
if [ "${1:-run}" = run ]; then
  cmake --build "$BUILD" -j "$JOBS" --target VKR vkr_restart vkr_data
else
  cmake --build "$BUILD" -j "$JOBS"
fi

case "${1:-run}" in
  build) ;;
  fuzz)
    exec .ci/fuzz
    ;;
  test)
    cd "$BUILD"
    ctest --output-on-failure -j "$TEST_JOBS" --timeout 300 "${SKIP[@]}"
    ;;
  run)
    # With a display the program opens its window on the entry screen.
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      cd "$BUILD"
      exec ./VKR
    fi
    # The first race: the generated hot lap of the default track, played
    # back headless and verified against the lap time it stores. The
    # program runs in the folder that holds its data folder.
    cd "$BUILD"
    rc=0
    ./VKR /hlvc=velkorring_hotlap | tee hlvc.out || rc=${PIPESTATUS[0]}
    # The verdict is the program's account, not its exit code alone: the
    # lap verified (code 1) in the time the replay stores.
    stored=$(sed -n 's/^  stored lap: //p' hlvc.out)
    driven=$(sed -n 's/^  verified lap: //p' hlvc.out)
    if [ "$rc" = 1 ] && grep -qx '  exit code 1: lap verified' hlvc.out && [ -n "$stored" ] && [ "$stored" = "$driven" ]; then
      echo "The hot lap was verified: $driven, the time the replay stores."
      hotlap_pictures || exit 1
      exit 0
    fi
    echo "The hot lap did not verify (exit code $rc; see above and $BUILD/deb.log)."
    [ "$rc" = 0 ] && rc=1
    exit "$rc"
    ;;
esac
