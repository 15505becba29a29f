#!/usr/bin/env bash
# CPU use of the standalone program with its window open and nothing happening,
# as a percentage of one core, read from /proc over a fixed interval.
#
#   bench/standalone_cpu.sh [program] [seconds] [runs]
#
# program  the standalone KELVATRO (default: the Release build in build/)
# seconds  length of each measurement (default 10)
# runs     number of measurements, each in a fresh program (default 3)
#
# Without a display it runs itself under a virtual one. The program gets a
# temporary home and data folders, so it never reads or writes the user's own
# settings and sounds.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/KELVATRO_artefacts/Release/Standalone/KELVATRO}
seconds=${2:-10}
runs=${3:-3}
settle=${KELVATRO_SETTLE_SECONDS:-5}

if [ ! -x "$program" ]; then
    echo "no standalone program at $program" >&2
    exit 1
fi

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$program" "$seconds" "$runs"
fi

ticks_per_second=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks.
cpu_ticks() {
    # The command name in field 2 may hold spaces: count fields after its ")".
    local stat
    stat=$(cat "/proc/$1/stat")
    stat=${stat##*) }
    # shellcheck disable=SC2086
    set -- $stat
    echo $(( ${12} + ${13} ))
}

for run in $(seq 1 "$runs"); do
    home=$(mktemp -d)
    HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data "$program" >/dev/null 2>&1 &
    pid=$!
    sleep "$settle"
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended during start-up" >&2
        rm -rf "$home"
        exit 1
    fi
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    awk -v d=$((after - before)) -v t="$ticks_per_second" -v s="$seconds" -v r="$run" \
        'BEGIN { printf "run %d: %.1f %% of one core over %d s idle\n", r, 100 * d / (t * s), s }'
done
