#!/usr/bin/env bash
# Builds Fieldtally (installing what is missing) and runs every test through CTest: the whole
# suite (window tests on the offscreen platform), the same suite built with AddressSanitizer
# and UndefinedBehaviorSanitizer with a short bounded run of each fuzz target beside it, and the
# package installed on a clean Debian 12.
set -euo pipefail
for_tests=yes
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
export QT_QPA_PLATFORM=offscreen

echo "== tests"
# A run in which no test ran is a failure, never a pass.
ctest --test-dir "$build" --output-on-failure --parallel 2 --no-tests=error --exclude-regex clean_install_test

# The package installed on a clean Debian 12 mostly waits for Debian's archive: it runs beside the
# builds that follow, and is reported at the end.
clean_log=$(mktemp)
ctest --test-dir "$build" --output-on-failure --no-tests=error --tests-regex clean_install_test >"$clean_log" 2>&1 &
clean_install=$!
trap 'kill "$clean_install" 2>/dev/null || true; rm -f "$clean_log"' EXIT  # a stage failed: not left behind

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of each fuzz target"
configure_and_build "$root/build-sanitize" "${sanitize_options[@]}"
require_built_tests "$root/build-sanitize"
ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel 2 --no-tests=error  # fuzz targets for a set time

echo "== the package on a clean Debian 12"
clean_status=0
wait "$clean_install" || clean_status=$?
cat "$clean_log"
rm -f "$clean_log"
exit "$clean_status"
