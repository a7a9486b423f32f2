#!/usr/bin/env bash
# The package as a user installs it, on a Debian 12 that has nothing else: a minimal system made
# fresh with mmdebstrap from Debian's archive, the package installed there with
# `apt-get install ./fieldtally_….deb` (which brings what it depends on and nothing of the build), a
# new user made, and Fieldtally started for that user without a display (offscreen) as the desktop
# would start it. It must keep running, put the sample league into the user's configuration folder
# and the manual page in place. Skipped, saying so, where no such system can be made here (not
# root, mmdebstrap not installed, Debian's archive out of reach).
set -euo pipefail
build=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "not root: no clean system can be made here to install the package in"
    exit 77
fi
if ! command -v mmdebstrap >/dev/null; then
    echo "mmdebstrap is not installed here: the package is not installed on a clean system"
    exit 77
fi
work=$(mktemp -d)
system="$work/system"
cleanup() {
    umount "$system/proc" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/fieldtally_*.deb)

# Debian's archive as this machine reaches it (its own apt sources), else the usual mirror.
mirror=http://deb.debian.org/debian
if grep -qs '^URIs:' /etc/apt/sources.list.d/debian.sources; then
    mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)
fi
if ! mmdebstrap --quiet --variant=apt --include=passwd --mode=root bookworm "$system" "$mirror" >"$work/mmdebstrap.log" 2>&1; then
    echo "a clean Debian 12 could not be made here (is Debian's archive reachable?):"
    tail -5 "$work/mmdebstrap.log"
    exit 77
fi
cp "$deb" "$system/tmp/"
mount -t proc proc "$system/proc"
# The package lists first (a fresh system has none), then the package as the README installs it.
chroot "$system" apt-get update -q >"$work/install.log" 2>&1 || { tail -20 "$work/install.log"; exit 1; }
chroot "$system" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" \
    >>"$work/install.log" 2>&1 || { tail -20 "$work/install.log"; exit 1; }
echo "installed with apt-get on a clean Debian 12: $(basename "$deb")"
chroot "$system" useradd --create-home tester
# Started for the new user as the desktop would, no display: it must still be running after 8 s.
status=0
chroot "$system" su tester -c 'cd ~ && QT_QPA_PLATFORM=offscreen timeout 8 fieldtally' >"$work/run.log" 2>&1 ||
    status=$?
if [ "$status" -ne 124 ]; then
    echo "fieldtally ended by itself (status $status) instead of running:"
    cat "$work/run.log"
    exit 1
fi
for file in /home/tester/.config/fieldtally/event_types.ini /usr/share/man/man1/fieldtally.1.gz \
    /usr/share/doc/fieldtally/copyright; do
    if [ ! -e "$system$file" ]; then
        echo "missing after the first start: $file"
        exit 1
    fi
done
chroot "$system" fieldtally-stats --help >/dev/null
chroot "$system" fieldtally-tournament --help >/dev/null
echo "started for a new user: ran until stopped, the sample league copied, the manual page in place"
