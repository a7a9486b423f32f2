#!/usr/bin/env bash
# A long run of one fuzz target, beyond the test command's short ones: INPUTS inputs in all
# (10,000,000 unless given) shared among WORKERS processes (2 unless given) fuzzing one corpus, the
# one the short runs grow, under both sanitizers. Prints the totals at the end; a fault stops every
# worker and leaves its input as crash-… (or timeout-…, oom-…) in build-fuzz/long/TARGET/.
#   bash tools/fuzz.sh fuzz_log_editing [INPUTS] [WORKERS]
# A run takes hours for the deep targets; leave it be: a worker stopped and resumed (SIGSTOP,
# a suspended terminal) counts the pause against the input it was running and reports a timeout.
# To share the machine, lower its priority instead (renice).
set -euo pipefail
target=${1:?"Which target: fuzz_config, fuzz_commands, fuzz_log_editing, fuzz_journal, fuzz_protocol or fuzz_board_requests"}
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
out="$fuzz/long/$target"
mkdir -p "$corpus" "$out"
rm -f "$out"/worker-*.log

start=$(date +%s)
pids=()
for ((w = 1; w <= workers; w++)); do
    share=$((inputs / workers + (w == 1 ? inputs % workers : 0)))
    # New inputs go to the shared corpus, where the other workers pick them up as they go.
    "$fuzz/fuzz/$target" "$corpus" "$seeds" -runs="$share" "${options[@]}" -artifact_prefix="$out/" \
        >"$out/worker-$w.log" 2>&1 &
    pids+=($!)
done
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
echo "$target: $inputs inputs, $workers workers, logs in $out"

failed=0
for ((left = workers; left > 0; left--)); do  # the workers are this script's only children
    if ! wait -n; then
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
echo "$target: clean"
