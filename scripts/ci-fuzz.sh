#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on a copy of its
# seed corpus; fails when a target crashes, leaks, hangs past the per-input limit or
# reports a sanitizer error.
#   EPD_FUZZ_SECONDS   time per target (default 60)
#   EPD_BUILD_DIR      build directory (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh ci

build_dir=${EPD_BUILD_DIR:-build-fuzz}
seconds=${EPD_FUZZ_SECONDS:-60}
targets=(paint driver png jpeg)

echo "== fuzz: build with clang"
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DEPD_BACKEND=sim -DEPD_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

passed=0
failed=0
for target in "${targets[@]}"; do
  run_dir="$build_dir/fuzz-run/$target"
  rm -rf "$run_dir"
  mkdir -p "$run_dir/corpus" "$run_dir/artifacts"
  cp tests/fuzz/corpus/"$target"/* "$run_dir/corpus/"
  # The converter's test pictures add what the PNG writer of the seeds cannot make:
  # interlacing, low bit depths, 16-bit transparency.
  [ "$target" = png ] && cp tests/fixtures/*.png "$run_dir/corpus/"
  echo "== fuzz: $target for ${seconds}s"
  # The paint and driver inputs are programs of calls: allow long ones from the start
  # rather than letting libFuzzer grow the length a byte at a time. The emulator reports
  # every protocol slip of the generated call sequences on standard error; for the driver
  # those lines are expected, and closing standard error keeps the log to libFuzzer's own.
  extra=()
  case "$target" in png|jpeg) ;; *) extra+=(-len_control=0 -max_len=512) ;; esac
  [ "$target" = driver ] && extra+=(-close_fd_mask=2)
  if "$build_dir/tests/fuzz/fuzz_$target" "${extra[@]}" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$run_dir/artifacts/" \
       "$run_dir/corpus" >"$run_dir/log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$run_dir/log" | grep -o '[0-9]*$' || true)
    echo "fuzz_$target: no crash, ${runs:-?} inputs run"
    passed=$((passed + 1))
  else
    echo "fuzz_$target: FAILED; the input that failed is in $run_dir/artifacts/:"
    ls "$run_dir/artifacts/" || true
    tail -n 60 "$run_dir/log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
