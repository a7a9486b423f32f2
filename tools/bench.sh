#!/usr/bin/env bash
# Measures what Fieldtally promises about speed and prints each ratio it is judged by, and each goal
# missed: start-up and peak memory against an empty Qt main window, on an X server where one can be
# started (sample league, and a league of 255 teams of 100 players), with the main window's design
# built in plain Qt for the toolkit's floor; one event with a long log against a short one, saving a
# long protocol against a plain flushed write, the idle cost of the running clocks, the tournament
# statistics over 1,000 protocols, and the board for browsers: its data per clock reading with a long
# log against a short one, an event shown with 200 browsers following against none, the running clock
# with 20, and the click-to-score latency in a real Chromium page with 100 others following; the
# tournament program: a desk's key to its page in Chromium with 8 desks and 100 browsers, its CPU at
# rest with 8 running clocks, the standings of 1,000 collected protocols after the next one arrives;
# and the game sheet of a 200-event match against its goals of a second and 300 KB.
set -euo pipefail
for_tests=yes  # the benchmarks are built with the tests, and need what they need
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
export QT_QPA_PLATFORM=offscreen
bin="$build/bench"
runs=${RUNS:-15}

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

# Start-up and memory as the secretary meets them: the program itself launched, until the X server
# maps its window, against an empty window of the same size from a program that links Qt Widgets
# alone, in turns (desk, empty window, desk, ...) and judged pair by pair, with the peak resident
# memory of each at that moment. Everything the desk loads, reads or starts before its window is on
# screen counts. Where no X server can be started, the offscreen platform stands in: the desk through
# its own start path (startup_probe) against the same empty window, each with the libraries it links.
settings=$(mktemp -d)  # the remembered settings of a first start: the board for browsers off
chmod 700 "$settings"
trap 'rm -rf "$league" "$settings"; [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true' EXIT
export XDG_CONFIG_HOME="$settings" XDG_RUNTIME_DIR="$settings"
xvfb=
if command -v Xvfb >/dev/null && [ -x "$bin/window_watch" ]; then
    Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$settings/display" 2>/dev/null &
    xvfb=$!
    for ((i = 0; i < 50; i++)); do
        [ -s "$settings/display" ] && break
        sleep 0.1
    done
fi
if [ -n "$xvfb" ] && [ -s "$settings/display" ]; then
    export DISPLAY=":$(head -1 "$settings/display")" QT_QPA_PLATFORM=xcb
    how="launch to the window mapped on an X server (Xvfb)"
    # The program reads the configuration beside it: a copy of it goes beside the large league.
    cp "$build/bin/fieldtally" "$league/"
    desk_sample=("$bin/window_watch" "$build/bin/fieldtally")
    desk_large=("$bin/window_watch" "$league/fieldtally")
    empty=("$bin/window_watch" "$bin/plain_window" empty)
    design=("$bin/window_watch" "$bin/plain_window" design)
else
    xvfb=
    how="launch to the window exposed on the offscreen platform (no X server here)"
    timed() {  # microseconds from launch to exit, and the peak memory the command prints
        local start end peak
        start=$(date +%s%N)
        peak=$("$@" 2>/dev/null | tail -1)
        end=$(date +%s%N)
        echo "$(((end - start) / 1000)) $peak"
    }
    desk_sample=(timed "$bin/startup_probe" peak "$build/bin")
    desk_large=(timed "$bin/startup_probe" peak "$league")
    empty=(timed "$bin/plain_window" empty peak)
    design=(timed "$bin/plain_window" design peak)
fi

# pair NAME A... -- B...: $runs launches of each, in turns after one of each not counted; sets
# NAME_time and NAME_peak to the medians of A, NAME_time_b and NAME_peak_b to B's, NAME_ratio and
# NAME_peak_ratio to the medians of the ratios pair by pair, NAME_spread to their lowest and highest.
# A launch's figures, "0 0" when it never showed its window. The X server now and then hangs up on a
# client that connects just as another leaves, and the toolkit then gives up: such a launch is tried
# again, twice at most (a program that cannot show its window fails all three).
launch() {
    local try figures
    for try in 1 2 3; do
        if figures=$("$@" 2>>"$settings/launch.txt"); then
            echo "$figures"
            return
        fi
        sleep 0.2
    done
    echo "0 0"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
pair() {
    local name=$1 a=() b=() i ta pa tb pb
    shift
    while [ "$1" != "--" ]; do a+=("$1"); shift; done
    shift
    b=("$@")
    local times_a=() times_b=() peaks_a=() peaks_b=() ratios=() peak_ratios=()
    for ((i = 0; i <= runs; i++)); do
        read -r ta pa < <(launch "${a[@]}")
        read -r tb pb < <(launch "${b[@]}")
        if ((ta == 0 || tb == 0)); then
            echo "$name: a launch showed no window:" >&2
            tail -5 "$settings/launch.txt" >&2
            exit 1
        fi
        if ((i == 0)); then continue; fi
        times_a+=("$ta") times_b+=("$tb") peaks_a+=("$pa") peaks_b+=("$pb")
        ratios+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.3f", a / b }')")
        peak_ratios+=("$(awk -v a="$pa" -v b="$pb" 'BEGIN { printf "%.3f", a / b }')")
    done
    printf -v "${name}_time" '%s' "$(printf '%s\n' "${times_a[@]}" | median)"
    printf -v "${name}_time_b" '%s' "$(printf '%s\n' "${times_b[@]}" | median)"
    printf -v "${name}_peak" '%s' "$(printf '%s\n' "${peaks_a[@]}" | median)"
    printf -v "${name}_peak_b" '%s' "$(printf '%s\n' "${peaks_b[@]}" | median)"
    printf -v "${name}_ratio" '%s' "$(printf '%s\n' "${ratios[@]}" | median)"
    printf -v "${name}_peak_ratio" '%s' "$(printf '%s\n' "${peak_ratios[@]}" | median)"
    printf -v "${name}_spread" '%s' "$(printf '%s\n' "${ratios[@]}" | sort -g | sed -n '1p;$p' | paste -sd-)"
}
# judge WHAT RATIO GOAL: the ratio against its goal; a missed goal is said so, and counted.
missed=0
judge() {
    echo "RATIO $1: $2 (goal <= $3)"
    if awk -v r="$2" -v g="$3" 'BEGIN { exit !(r > g) }'; then
        echo "GOAL MISSED: $1 is $2, the goal is <= $3"
        missed=$((missed + 1))
    fi
}
ms() { awk -v us="$1" 'BEGIN { printf "%.1f ms", us / 1000 }'; }
mb() { awk -v kib="$1" 'BEGIN { printf "%.1f MB", kib / 1024 }'; }

pair sample "${desk_sample[@]}" -- "${empty[@]}"
pair large "${desk_large[@]}" -- "${empty[@]}"
pair floor "${design[@]}" -- "${empty[@]}"
echo "start-up ($how, medians of $runs in turns): sample league $(ms "$sample_time"), 255 x 100 league $(ms "$large_time"), empty window $(ms "$sample_time_b"), the main window's design in plain Qt $(ms "$floor_time")"
echo "libraries loaded at start: the desk $(ldd "$build/bin/fieldtally" | wc -l), the empty window $(ldd "$bin/plain_window" | wc -l)"
judge "start-up with the sample league / empty window" "$sample_ratio" 1.25
echo "  (pair by pair $sample_spread)"
judge "start-up with 255 teams of 100 players / empty window" "$large_ratio" 1.5
echo "  (pair by pair $large_spread)"
echo "RATIO start-up of the design in plain Qt / empty window: $floor_ratio (the toolkit's floor for this window)"
echo "peak resident memory once shown: sample league $(mb "$sample_peak"), 255 x 100 league $(mb "$large_peak"), empty window $(mb "$sample_peak_b"), the design in plain Qt $(mb "$floor_peak")"
judge "peak memory with the sample league / empty window" "$sample_peak_ratio" 1.3
echo "RATIO peak memory with 255 teams of 100 players / empty window: $large_peak_ratio (for information)"
echo "RATIO peak memory of the design in plain Qt / empty window: $floor_peak_ratio (the toolkit's floor for this window)"
if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=
fi
export QT_QPA_PLATFORM=offscreen
unset DISPLAY XDG_CONFIG_HOME XDG_RUNTIME_DIR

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
if ((missed > 0)); then
    echo "$missed start-up or memory goal(s) missed"
    exit 1
fi
