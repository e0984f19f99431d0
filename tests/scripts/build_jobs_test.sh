#!/usr/bin/env bash
# scripts/build-jobs.sh on machines a user builds on: the compilers it starts together must
# fit in the memory there is, a Pi Zero 2's 350 MB among them, and use the cores otherwise.
set -euo pipefail
planner="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 passed=0

# name, cores, MemTotal and MemAvailable in MB, the plan expected
while read -r name cores total available expected; do
  printf 'MemTotal: %d kB\nMemFree: 1000 kB\n' $((total * 1024)) >"$work/meminfo"
  [ "$available" = - ] || printf 'MemAvailable: %d kB\n' $((available * 1024)) >>"$work/meminfo"
  got=$(EPD_MEMINFO="$work/meminfo" EPD_CORES="$cores" "$planner")
  if [ "$got" = "${expected/_/ }" ]; then
    passed=$((passed + 1))
  else
    echo "$name: planned '$got', not '${expected/_/ }'" >&2
    failed=$((failed + 1))
  fi
done <<'TABLE'
zero-2             4   427   380  2_ON
zero-2-after-boot  4   427   300  1_ON
pi-3               4   906   800  4_ON
pi-4-2gb           4  1850  1600  4_ON
pi-4-4gb           4  3797  3500  4_OFF
pi-5-busy          4  8000   500  1_OFF
pi-5-less-busy     4  8000   600  2_OFF
big-machine       15 24099 22000 15_OFF
no-memavailable    4   427     -  1_ON
TABLE

# Whatever it plans for a Zero 2, one job of the largest unit (164 MB with the low-memory
# setting, docs/install.md) times the jobs stays within 350 MB.
printf 'MemTotal: %d kB\nMemAvailable: %d kB\n' $((427 * 1024)) $((420 * 1024)) >"$work/meminfo"
read -r jobs _ < <(EPD_MEMINFO="$work/meminfo" EPD_CORES=4 "$planner")
if [ $((jobs * 164)) -le 350 ]; then passed=$((passed + 1)); else echo "zero-2: $jobs jobs need $((jobs * 164)) MB" >&2; failed=$((failed + 1)); fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
