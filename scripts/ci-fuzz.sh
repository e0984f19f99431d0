#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on a copy of its
# seed corpus; fails when a target crashes, leaks, hangs past the per-input limit or
# reports a sanitizer error. Ends with a table of each target: inputs run, coverage (the
# last cov: and ft: libFuzzer printed), corpus size and result.
#   EPD_FUZZ_MINUTES   time per target in minutes (default 1, as CI runs it)
#   EPD_FUZZ_SECONDS   time per target in seconds, for short runs (wins over the minutes)
#   EPD_FUZZ_JOBS      fuzzing jobs per target side by side, sharing its corpus (default 1)
#   EPD_FUZZ_TARGETS   the targets to run (default: paint driver png jpeg font layout json)
#   EPD_BUILD_DIR      build directory (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

count_or_die() {  # NAME VALUE: a whole number of 1 or more, or a usage error
  [[ $2 =~ ^[1-9][0-9]*$ ]] || { echo "ci-fuzz: $1 takes a whole number of 1 or more, not '$2'" >&2; exit 2; }
}
minutes=${EPD_FUZZ_MINUTES:-1}
count_or_die EPD_FUZZ_MINUTES "$minutes"
seconds=$((minutes * 60))
if [ -n "${EPD_FUZZ_SECONDS:-}" ]; then
  count_or_die EPD_FUZZ_SECONDS "$EPD_FUZZ_SECONDS"
  seconds=$EPD_FUZZ_SECONDS
fi
jobs=${EPD_FUZZ_JOBS:-1}
count_or_die EPD_FUZZ_JOBS "$jobs"
read -r -a targets <<<"${EPD_FUZZ_TARGETS:-paint driver png jpeg font layout json}"
for target in "${targets[@]}"; do
  case "$target" in paint|driver|png|jpeg|font|layout|json) ;;
    *) echo "ci-fuzz: no target '$target' (paint, driver, png, jpeg, font, layout, json)" >&2; exit 2 ;;
  esac
done

scripts/deps.sh ci
build_dir=${EPD_BUILD_DIR:-build-fuzz}

echo "== fuzz: build with clang"
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DEPD_BACKEND=sim -DEPD_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null
build_dir=$(cd "$build_dir" && pwd)  # the fuzzers run in their own folders

# The figures of a run from its logs (one, or one a job): inputs run and inputs a second
# (summed over the jobs), then the coverage and features of the last status line (the most
# any job reached).
figures() {
  awk '/stat::number_of_executed_units:/ { runs += $2 }
       /stat::average_exec_per_sec:/ { rate += $2 }
       match($0, /cov: [0-9]+ ft: [0-9]+/) {
         split(substr($0, RSTART, RLENGTH), f, " "); last[FILENAME] = f[2] " " f[4] }
       END { cov = 0; ft = 0
             for (file in last) { split(last[file], f, " ")
                                 if (f[1] + 0 > cov) cov = f[1] + 0
                                 if (f[2] + 0 > ft) ft = f[2] + 0 }
             print runs + 0, rate + 0, cov, ft }' "$@"
}

passed=0
failed=0
summary=()
for target in "${targets[@]}"; do
  run_dir="$build_dir/fuzz-run/$target"
  rm -rf "$run_dir"
  mkdir -p "$run_dir/corpus" "$run_dir/artifacts"
  cp tests/fuzz/corpus/"$target"/* "$run_dir/corpus/"
  # The converter's test pictures add what the PNG writer of the seeds cannot make:
  # interlacing, low bit depths, 16-bit transparency.
  [ "$target" = png ] && cp tests/fixtures/*.png "$run_dir/corpus/"
  seeds=$(ls "$run_dir/corpus" | wc -l)
  echo "== fuzz: $target for ${seconds}s$([ "$jobs" -gt 1 ] && echo ", $jobs jobs")"
  # The paint and driver inputs are programs of calls: allow long ones from the start
  # rather than letting libFuzzer grow the length a byte at a time. The emulator reports
  # every protocol slip of the generated call sequences on standard error; for the driver
  # those lines are expected, and closing standard error keeps the log to libFuzzer's own.
  extra=()
  # A font file is tens of kilobytes: room for the seeds' subsets and a little more.
  case "$target" in png|jpeg) ;; font) extra+=(-max_len=16384) ;; layout|json) extra+=(-max_len=8192) ;;
    *) extra+=(-len_control=0 -max_len=512) ;; esac
  [ "$target" = driver ] && extra+=(-close_fd_mask=2)
  # Several jobs share the corpus folder and pick up each other's finds; each writes its
  # log to fuzz-K.log in the folder it was started in.
  [ "$jobs" -gt 1 ] && extra+=(-jobs="$jobs" -workers="$jobs")
  status=0
  (cd "$run_dir" && "$build_dir/tests/fuzz/fuzz_$target" "${extra[@]}" -max_total_time="$seconds" \
     -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$run_dir/artifacts/" \
     "$run_dir/corpus" >"$run_dir/log" 2>&1) || status=$?
  logs=("$run_dir/log")
  if [ "$jobs" -gt 1 ]; then
    shopt -s nullglob
    logs=("$run_dir"/fuzz-*.log)
    shopt -u nullglob
  fi
  runs=0 rate=0 cov=0 ft=0
  [ ${#logs[@]} -gt 0 ] && read -r runs rate cov ft < <(figures "${logs[@]}")
  corpus=$(ls "$run_dir/corpus" | wc -l)
  kept=$(ls "$run_dir/artifacts" | wc -l)
  # A run that reports no inputs did not fuzz, whatever its status says.
  if [ "$status" -eq 0 ] && [ "$kept" -eq 0 ] && [ "$runs" -gt 0 ]; then
    result=passed
    echo "fuzz_$target: no crash, $runs inputs run"
    passed=$((passed + 1))
  else
    result="FAILED (exit status $status, $kept inputs kept)"
    echo "fuzz_$target: FAILED; the inputs that failed are in $run_dir/artifacts/:"
    ls "$run_dir/artifacts"
    for log in "${logs[@]}"; do
      echo "-- $log"
      tail -n 60 "$log"
    done
    failed=$((failed + 1))
  fi
  summary+=("$(printf '%-12s %12s %9s %7s %8s %7s %7s  %s' "fuzz_$target" "$runs" \
    "$rate" "$cov" "$ft" "$seeds" "$corpus" "$result")")
done

echo "== fuzz: ${seconds}s a target, $jobs job$([ "$jobs" -gt 1 ] && echo s) each"
printf '%-12s %12s %9s %7s %8s %7s %7s  %s\n' target inputs inputs/s cov ft seeds corpus result
printf '%s\n' "${summary[@]}"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
