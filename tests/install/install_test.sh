#!/usr/bin/env bash
# Installs the build into a prefix of its own, then starts the installed program as a user would
# the first time (offscreen, in a home of its own): the sample league must land in the user's
# configuration folder and the window must stay up. The installed statistics program must run on
# that configuration, and the tournament program answer for itself.
set -euo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
pid=0
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/fieldtally bin/fieldtally-stats bin/fieldtally-tournament lib/fieldtally/fieldtally-board.so share/fieldtally/sample/event_types.ini \
    share/fieldtally/sample/events.ini share/fieldtally/sample/teams/dragons.ini \
    share/applications/fieldtally.desktop share/icons/hicolor/scalable/apps/fieldtally.svg; do
    [[ -e "$prefix/$file" ]] || { echo "not installed: $file"; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/fieldtally.desktop"
fi

home=$work/home
mkdir -p "$home"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/fieldtally" >"$work/out.txt" 2>&1 &
pid=$!
for _ in $(seq 100); do
    [[ -e "$home/.config/fieldtally/teams/dragons.ini" ]] && break
    kill -0 "$pid" 2>/dev/null || { echo "the installed program ended:"; cat "$work/out.txt"; exit 1; }
    sleep 0.1
done
cmp "$source_dir/config/event_types.ini" "$home/.config/fieldtally/event_types.ini"
cmp "$source_dir/config/teams/dragons.ini" "$home/.config/fieldtally/teams/dragons.ini"
sleep 1
# Still up: it found its configuration and shows the window (and the message about the copy).
kill -0 "$pid" 2>/dev/null || { echo "the installed program ended:"; cat "$work/out.txt"; exit 1; }
# A second start on the same data says a match is kept there and never gets a window of its own.
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/fieldtally" >"$work/second.txt" 2>&1 &
second=$!
for _ in $(seq 100); do
    grep -q "уже ведёт матч" "$work/second.txt" && break
    sleep 0.1
done
kill "$second" 2>/dev/null || true
wait "$second" 2>/dev/null || true
grep -q "Fieldtally уже ведёт матч с журналами в папке $home/.local/share/fieldtally/journals" \
    "$work/second.txt" || { echo "a second start was not refused:"; cat "$work/second.txt"; exit 1; }
kill "$pid"
wait "$pid" 2>/dev/null || true

# The board for browsers is a module the installed program loads when the board is turned on: asked
# for on the command line, it is served.
port=
for _ in $(seq 20); do
    candidate=$((20000 + RANDOM % 30000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
        port=$candidate
        break
    fi
done
[[ -n "$port" ]] || { echo "no free port for the board"; exit 1; }
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
    "$prefix/bin/fieldtally" --board-port "$port" >"$work/board.txt" 2>&1 &
pid=$!
answer=
for _ in $(seq 100); do
    if exec 3<>"/dev/tcp/127.0.0.1/$port" 2>/dev/null; then
        printf 'GET /state.json HTTP/1.1\r\nHost: desk\r\nConnection: close\r\n\r\n' >&3
        answer=$(timeout 5 cat <&3 || true)
        exec 3>&-
        break
    fi
    kill -0 "$pid" 2>/dev/null || { echo "the installed program ended:"; cat "$work/board.txt"; exit 1; }
    sleep 0.1
done
grep -q "^HTTP/1.1 200" <<<"$answer" || { echo "the board was not served: $answer"; cat "$work/board.txt"; exit 1; }
kill "$pid"
wait "$pid" 2>/dev/null || true

# The command line asks nothing of a display for its help and version, and never takes an option for
# a protocol.
"$prefix/bin/fieldtally" --version | grep -qx "fieldtally [0-9.]*" || { echo "no version"; exit 1; }
"$prefix/bin/fieldtally" --help | grep -q "^Использование: fieldtally" || { echo "no help"; exit 1; }
if env QT_QPA_PLATFORM=offscreen HOME="$home" "$prefix/bin/fieldtally" --nonsense >"$work/bad.txt" 2>&1; then
    echo "an unknown option was accepted"; exit 1
fi
grep -q "неизвестный параметр «--nonsense»" "$work/bad.txt" || { cat "$work/bad.txt"; exit 1; }

"$prefix/bin/fieldtally-stats" -c "$home/.config/fieldtally" -o "$work/stats.xlsx" \
    "$source_dir/fuzz/seeds/fuzz_protocol/match" >/dev/null 2>&1
[[ -s "$work/stats.xlsx" ]] || { echo "no workbook"; exit 1; }
"$prefix/bin/fieldtally-tournament" --help | grep -q "^Использование: fieldtally-tournament" || { echo "no tournament help"; exit 1; }
echo "installed and started"
