#!/usr/bin/env bash
# Installs what the build needs when it is missing, then configures and builds Fieldtally.
# Sourced by run.sh and test.sh; safe to run again and fast when nothing changed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

# What building and running need; the tests (test.sh sets for_tests) need more: the test and
# benchmark libraries, clang for the fuzz targets, a virtual display, lintian, mmdebstrap (a clean
# Debian 12 to install the package in), Chromium with Qt's WebSocket client for the test of the
# board in a browser, and Poppler's tools, with which the tests read the game sheet's PDF back.
# The virtual display is here too: without a display, the program says to start it under
# xvfb-run, and that advice must work on the machine that was set up with this script.
packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-translations-l10n
    libxlsxwriter-dev zlib1g-dev libmicrohttpd-dev libqrencode-dev
    fonts-dejavu-core fonts-liberation2 xvfb xauth
)
if [ "${for_tests:-}" = "yes" ]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev lintian mmdebstrap
               chromium qt6-websockets-dev poppler-utils)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        as_root=()
    elif command -v sudo >/dev/null; then
        as_root=(sudo)
    else
        echo "Fieldtally needs these Debian packages, and installing them needs root: ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# CI builds treat warnings as errors.
werror=OFF
if [ "${CI:-}" = "true" ]; then
    werror=ON
fi

# configure_and_build DIR [CMAKE_OPTION ...]: configures DIR once (again when an option
# changed) and builds it; $build_target, when set, limits the build to those targets.
configure_and_build() {
    local dir=$1
    shift
    local options=(-G Ninja -DFIELDTALLY_WERROR="$werror" "$@")
    local stamp="$dir/.fieldtally-options"
    if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${options[*]}" ]; then
        # Configured afresh: a cache keeps what no option names any more (another compiler, say).
        rm -f "$dir/CMakeCache.txt"
        cmake -S "$root" -B "$dir" "${options[@]}" >/dev/null
        echo "${options[*]}" >"$stamp"
    fi
    # shellcheck disable=SC2086  # $build_target may name several targets
    cmake --build "$dir" ${build_target:+--target $build_target}
}

# The tests a build folder's CTest would run are the programs this configuration builds: a test
# program an earlier configuration of the folder built, and this one no longer does, is never run
# in place of the sources it no longer matches.
require_built_tests() {
    local dir=$1 program
    local built
    built=$(ninja -C "$dir" -t targets all)
    for program in $(ctest --test-dir "$dir" -N -V | sed -n 's/^[0-9]*: Test command: \([^ ]*\).*/\1/p'); do
        case "$program" in
            "$dir"/*)
                if ! grep -q "^${program#"$dir"/}:" <<<"$built"; then
                    echo "$dir: $program is no program of this build; its test would run an old one" >&2
                    exit 1
                fi
                ;;
        esac
    done
}

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer, built by clang (in half the time
# GCC takes) with the fuzz targets beside it for the test command's short runs.
sanitize_options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DFIELDTALLY_SANITIZE=ON -DFIELDTALLY_TESTS=ON)
# The fuzz targets alone, optimised, for the long runs (tools/fuzz.sh).
fuzz_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DFIELDTALLY_FUZZ=ON)

if [ "${fuzz_only:-}" = "yes" ]; then
    return 0  # the caller builds the fuzz targets alone
elif [ "${for_tests:-}" = "yes" ]; then
    # Its own suite whatever the folder's cache says (run.sh configures it without the tests).
    configure_and_build "$build" -DFIELDTALLY_TESTS=ON -DFIELDTALLY_BENCH=ON
    require_built_tests "$build"
else
    # The programs alone: no tests or benchmarks, whose libraries are not installed for running.
    configure_and_build "$build" -DFIELDTALLY_TESTS=OFF -DFIELDTALLY_BENCH=OFF
fi
