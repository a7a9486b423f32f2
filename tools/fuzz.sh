#!/usr/bin/env bash
# A long run of one fuzz target, beyond the test command's short ones: INPUTS inputs in all
# (10,000,000 unless given) shared among WORKERS processes (2 unless given) fuzzing one corpus, from
# the seeds and what the short runs found, under both sanitizers. Prints the totals at the end; a fault stops every
# worker and leaves its input as crash-… (or timeout-…, oom-…) in build-fuzz/long/TARGET/.
#   bash tools/fuzz.sh fuzz_log_editing [INPUTS] [WORKERS]
# A run takes hours for the deep targets; leave it be: a worker stopped and resumed (SIGSTOP,
# a suspended terminal) counts the pause against the input it was running and reports a timeout.
# To share the machine, lower its priority instead (renice).
# A run longer than the machine is yours goes on in parts: Ctrl+C (or a TERM) stops it, prints how
# many inputs ran and found nothing, and packs the corpus grown so far into TARGET.tgz outside the
# repository (FIELDTALLY_FUZZ_KEEP, by default ~/.cache/fieldtally-fuzz): grown inputs are no
# source. The next run starts from that corpus again; copy the file along to go on on another
# machine. For a corpus whose run was ended some other way (a reboot), `bash tools/fuzz.sh --keep
# TARGET` packs it alone. An input that found a fault goes into fuzz/seeds/TARGET under a name
# that says what it found.
set -euo pipefail
keep_only=no
if [ "${1:-}" = "--keep" ]; then
    keep_only=yes
    shift
fi
target=${1:?"Which target: fuzz_config, fuzz_commands, fuzz_log_editing, fuzz_journal, fuzz_protocol, fuzz_board_requests or fuzz_desk_answers"}
inputs=${2:-10000000}
workers=${3:-2}
for_tests=yes
fuzz_only=yes
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

fuzz="$root/build-fuzz"
build_target=$target configure_and_build "$fuzz" "${fuzz_options[@]}"
cached() { sed -n "s/^$1:STRING=//p" "$fuzz/CMakeCache.txt"; }
ASAN_OPTIONS=$(cached FIELDTALLY_FUZZ_ASAN_OPTIONS)
export ASAN_OPTIONS
IFS=';' read -r -a options <<<"$(cached FIELDTALLY_FUZZ_OPTIONS)"
corpus="$fuzz/fuzz/corpus/$target"
seeds="$root/fuzz/seeds/$target"
# What the test command's short runs found (in the sanitizers' build), read as seeds are.
short_runs=()
if [ -d "$root/build-sanitize/fuzz/corpus/$target" ]; then
    short_runs=("$root/build-sanitize/fuzz/corpus/$target")
fi
keep_folder="${FIELDTALLY_FUZZ_KEEP:-${XDG_CACHE_HOME:-$HOME/.cache}/fieldtally-fuzz}"
mkdir -p "$keep_folder"
kept="$keep_folder/$target.tgz"
out="$fuzz/long/$target"
mkdir -p "$corpus" "$out"

# The corpus reduced to the inputs that each reach something no other one does (libFuzzer's merge),
# packed for the next part of the run.
keep_corpus() {
    local merged
    merged=$(mktemp -d)
    if ! "$fuzz/fuzz/$target" -merge=1 "$merged" "$corpus" "${options[@]}" >"$out/merge.log" 2>&1; then
        echo "$target: the corpus could not be reduced; what happened is in $out/merge.log" >&2
        rm -rf "$merged"
        return 1
    fi
    mkdir -p "$(dirname "$kept")"
    # The same inputs pack into the same bytes, so that git sees a change only where there is one.
    tar -C "$merged" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -cf - . |
        gzip -n -9 >"$kept.new"
    mv "$kept.new" "$kept"
    echo "$target: its corpus, $(find "$merged" -type f | wc -l) inputs, is kept in $kept"
    rm -rf "$merged"
}
if [ "$keep_only" = yes ]; then
    keep_corpus
    exit 0
fi
if [ -f "$kept" ]; then  # a run that stopped before its end goes on from where it was
    tar -C "$corpus" --skip-old-files -xzf "$kept"
fi
rm -f "$out"/worker-*.log

# Stopped from outside, each worker prints its totals and ends with this code, told apart from a
# fault's.
interrupted=72
start=$(date +%s)
pids=()
for ((w = 1; w <= workers; w++)); do
    share=$((inputs / workers + (w == 1 ? inputs % workers : 0)))
    # New inputs go to the shared corpus, where the other workers pick them up as they go.
    "$fuzz/fuzz/$target" "$corpus" "$seeds" "${short_runs[@]}" -runs="$share" "${options[@]}" \
        -artifact_prefix="$out/" -interrupt_exit_code="$interrupted" >"$out/worker-$w.log" 2>&1 &
    pids+=($!)
done
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
stopped=0
trap 'stopped=1; kill -TERM "${pids[@]}" 2>/dev/null || true' INT TERM
echo "$target: $inputs inputs, $workers workers, logs in $out"

failed=0
left=$workers
while ((left > 0)); do  # the workers are this script's only children
    code=0
    wait -n -p ended || code=$?
    if [ -z "${ended:-}" ]; then
        continue  # the wait was cut short by a signal: no worker has ended
    fi
    left=$((left - 1))
    if ((code != 0 && !(stopped && code == interrupted))); then
        failed=1
        kill "${pids[@]}" 2>/dev/null || true  # one fault is enough: the others stop with it
    fi
done
seconds=$(($(date +%s) - start))

ran=$(awk '/^stat::number_of_executed_units:/ { sum += $2 } END { print sum + 0 }' "$out"/worker-*.log)
echo "$target: $ran inputs in $seconds s ($((ran / (seconds > 0 ? seconds : 1))) a second)"
if ((failed)); then
    for log in "$out"/worker-*.log; do
        if grep -q -E '^SUMMARY|^==[0-9]+== ERROR' "$log"; then
            echo "== $log"
            grep -E -A40 '^==[0-9]+== ERROR|^SUMMARY|Test unit written to' "$log" | head -80
        fi
    done
    echo "$target: FAILED" >&2
    exit 1
fi
if ((stopped)); then
    echo "$target: stopped before its end, clean so far"
    keep_corpus
    exit 0
fi
echo "$target: clean"
