#!/usr/bin/env bash
# Builds Fieldtally (installing what is missing) and starts it on the bundled sample league; a
# protocol file given is opened in it.
set -euo pipefail
# Every program, so that `cpack -G DEB` in build/ can make the package afterwards.
build_target="fieldtally fieldtally-stats fieldtally-tournament"
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
exec "$build/bin/fieldtally" "$@"
