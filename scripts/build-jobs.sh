#!/usr/bin/env bash
# Prints how scripts/demo.sh builds on this machine: the number of compilers to run at once
# and whether they run with EPD_COMPILER_LOW_MEMORY, as "JOBS ON|OFF". The compilers' peaks,
# added up, stay within seven eighths of MemAvailable, each planned at the peak of the
# largest unit (docs/install.md, measured with scripts/compile-peaks.py); under 2 GB of
# memory in all (a Pi Zero 2, a Pi 3) GCC is set to use less.
#   EPD_MEMINFO   the file read instead of /proc/meminfo (for the tests)
#   EPD_CORES     the cores there are, instead of nproc's
set -euo pipefail
meminfo=${EPD_MEMINFO:-/proc/meminfo}
cores=${EPD_CORES:-$(nproc)}

# The largest unit's peak resident size in MB, as the compiler is set for each kind.
peak_mb_low_memory=165
peak_mb_default=230

kb_of() { awk -v field="$1:" '$1 == field { print $2; found = 1 } END { if (!found) print 0 }' "$meminfo"; }
total_mb=$(( $(kb_of MemTotal) / 1024 ))
available_mb=$(( $(kb_of MemAvailable) / 1024 ))

if [ "$total_mb" -lt 2048 ]; then
  low_memory=ON peak_mb=$peak_mb_low_memory
else
  low_memory=OFF peak_mb=$peak_mb_default
fi
jobs=$(( available_mb * 7 / 8 / peak_mb ))
[ "$jobs" -le "$cores" ] || jobs=$cores
[ "$jobs" -ge 1 ] || jobs=1
echo "$jobs $low_memory"
