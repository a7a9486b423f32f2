#!/usr/bin/env bash
# Builds the Debian package from the build tree and has lintian check it, pedantic tags included:
# no error and no warning may remain. Skipped, saying so, where lintian is not installed.
set -euo pipefail
build=$1
if ! command -v lintian >/dev/null; then
    echo "lintian is not installed here: the package is not checked"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/fieldtally_*.deb)
lintian --pedantic --info --fail-on error,warning "$deb"
