#!/usr/bin/env bash
# Measures what Fieldtally promises about speed and prints each ratio it is judged by:
# start-up against an empty Qt main window and against the main window's design built in plain
# Qt (sample league, and a league of 255 teams of 100 players), peak memory, one event with a long log against a short one, saving a long protocol against a
# plain flushed write, the idle cost of the running clocks, the tournament statistics over
# 1,000 protocols, and the board for browsers: its data per clock reading with a long log against a
# short one, an event shown with 200 browsers following against none, the running clock with 20, and
# the click-to-score latency in a real Chromium page with 100 others following; the tournament
# program: a desk's key to its page in Chromium with 8 desks and 100 browsers, its CPU at rest with 8
# running clocks, the standings of 1,000 collected protocols after the next one arrives; and the game
# sheet of a 200-event match against its goals of a second and 300 KB.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
export QT_QPA_PLATFORM=offscreen
bin="$build/bench"
runs=${RUNS:-15}

# The mean wall time, in milliseconds, of $runs launches of a command.
mean_ms() {
    local total=0 start end
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        total=$((total + end - start))
    done
    echo $((total / runs / 1000))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

league=$(mktemp -d)
trap 'rm -rf "$league"' EXIT
cp "$build/bin/event_types.ini" "$build/bin/events.ini" "$league/"
mkdir "$league/teams"
for ((team = 1; team <= 255; team++)); do
    {
        printf '[General]\r\nid=%d\r\nname=Команда номер %d\r\nshortname=К%d\r\n' "$team" "$team" "$team"
        for ((player = 0; player < 100; player++)); do
            printf '[Player%d]\r\nid=%d\r\nfio=Игрок %d команды %d\r\nnick=Ник%d\r\nrolecode=%d\r\n' \
                $((player + 1)) "$player" "$player" "$team" "$player" $((1 << (player % 4)))
        done
    } >"$league/teams/team$team.ini"
done

"$bin/startup_probe" empty  # warm the caches once
empty=$(mean_ms "$bin/startup_probe" empty)
design=$(mean_ms "$bin/startup_probe" design)
sample=$(mean_ms "$bin/startup_probe" fieldtally "$build/bin")
large=$(mean_ms "$bin/startup_probe" fieldtally "$league")
echo "start-up (launch to the window exposed): empty window ${empty} us, the main window's design in plain Qt ${design} us, sample league ${sample} us, 255 x 100 league ${large} us"
echo "RATIO start-up of the design in plain Qt / empty window: $(ratio "$design" "$empty") (the toolkit's floor for this window)"
echo "RATIO start-up with the sample league / the design in plain Qt: $(ratio "$sample" "$design")"
echo "RATIO start-up with 255 teams of 100 players / the design in plain Qt: $(ratio "$large" "$design")"
echo "RATIO start-up with the sample league / empty window: $(ratio "$sample" "$empty") (goal <= 1.25)"
echo "RATIO start-up with 255 teams of 100 players / empty window: $(ratio "$large" "$empty") (goal <= 1.5)"
peak_empty=$("$bin/startup_probe" peak 2>/dev/null)
peak_design=$("$bin/startup_probe" peak design 2>/dev/null)
peak_sample=$("$bin/startup_probe" peak "$build/bin" 2>/dev/null)
peak_large=$("$bin/startup_probe" peak "$league" 2>/dev/null)
echo "peak resident memory: empty window ${peak_empty} KiB, the design in plain Qt ${peak_design} KiB, sample league ${peak_sample} KiB, 255 x 100 league ${peak_large} KiB"
echo "RATIO peak memory with the sample league / the design in plain Qt: $(ratio "$peak_sample" "$peak_design")"
echo "RATIO peak memory with the sample league / empty window: $(ratio "$peak_sample" "$peak_empty") (goal <= 1.3)"
echo "RATIO peak memory with 255 teams of 100 players / empty window: $(ratio "$peak_large" "$peak_empty") (for information)"

"$bin/bench_event" --benchmark_min_time=0.5 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    2>/dev/null | grep -v propagateSizeHints
"$bin/bench_browser" 2>/dev/null | grep -v propagateSizeHints
"$bin/bench_save" --benchmark_min_time=0.5
"$bin/bench_journal" 2>/dev/null | grep -v propagateSizeHints
"$bin/bench_stats"
"$bin/bench_tournament" 2>/dev/null | grep -v propagateSizeHints
"$bin/bench_sheet" 2>/dev/null
"$bin/bench_config"
"$bin/startup_probe" idle-design 10 2>/dev/null
"$bin/startup_probe" idle "$build/bin" 10 2>/dev/null
"$bin/startup_probe" idle "$build/bin" 10 stopped 2>/dev/null
"$bin/startup_probe" idle "$build/bin" 10 penalties 2>/dev/null
"$bin/startup_probe" idle "$build/bin" 10 scoreboard 2>/dev/null
"$bin/startup_probe" idle "$build/bin" 10 web 2>/dev/null
