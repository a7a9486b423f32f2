#!/usr/bin/env bash
# Builds Fieldtally (installing what is missing) and runs every test through CTest,
# the window tests on the offscreen platform.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel 2
