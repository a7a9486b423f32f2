#!/usr/bin/env bash
# Builds Fieldtally (installing what is missing) and runs every test through CTest: the whole
# suite (window tests on the offscreen platform), the same suite built with AddressSanitizer
# and UndefinedBehaviorSanitizer, and a short bounded run of each fuzz target.
set -euo pipefail
for_tests=yes
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
export QT_QPA_PLATFORM=offscreen

echo "== tests"
ctest --test-dir "$build" --output-on-failure --parallel 2

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_and_build "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DFIELDTALLY_SANITIZE=ON
ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel 2

echo "== fuzzing, a short bounded run of each target"
configure_and_build "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DFIELDTALLY_FUZZ=ON
ctest --test-dir "$root/build-fuzz" --output-on-failure
