#!/usr/bin/env bash
# Formats the tree's C and C++ files by .clang-format, in place; with --check it changes
# nothing and fails naming each file that is not formatted (CI runs it so).
# Usage: scripts/format.sh [--check] [PATH...]
#   PATH: only the tracked files under these paths (default: the whole tree).
#   CLANG_FORMAT: the program (default clang-format, Debian 12's is version 14).
set -euo pipefail
cd "$(dirname "$0")/.."

# What the generators write, never formatted: fontgen's glyph tables, imagegen's pictures and
# mixgen's red-white cells. Their tests compare these files byte for byte with a fresh run.
generated=(
  ':(exclude,glob)core/fonts/font*.cpp'
  ':(exclude)assets/images.cpp'
  ':(exclude)convert/red_white_cells.cpp'
)
sources=('*.c' '*.h' '*.cpp' '*.hpp')

check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
case "${1:-}" in
  -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "usage: $0 [--check] [PATH...]" >&2; exit 2 ;;
esac

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "$0: $clang_format not found: install it with scripts/deps.sh ci" \
    "(or: sudo apt-get install clang-format)" >&2
  exit 2
fi
version=$("$clang_format" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
  # Each version lays some code out differently; CI's is Debian 12's.
  echo "$0: warning: $clang_format is version ${version:-unknown}, the tree is formatted by 14" >&2
fi

# The tracked sources under the paths asked for, as their pathspecs select them.
pathspecs=()
if [ $# -eq 0 ]; then
  pathspecs=("${sources[@]}")
else
  for path in "$@"; do
    for pattern in "${sources[@]}"; do
      pathspecs+=(":(glob)${path%/}/**/$pattern" ":(glob)${path%/}/$pattern")
    done
    pathspecs+=(":(literal)$path")
  done
fi
mapfile -d '' files < <(git ls-files -z -- "${pathspecs[@]}" "${generated[@]}" | sort -zu |
  grep -zE '\.(c|h|cpp|hpp)$' || true)
if [ ${#files[@]} -eq 0 ]; then
  echo "$0: no C or C++ file to format" >&2
  exit 0
fi
jobs=$(nproc 2>/dev/null || echo 2)

if [ $check -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 16 "$clang_format" -i --style=file
  exit 0
fi

# Each file on its own, so that every one not formatted is named.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$jobs" -n 1 sh -c '"$0" --dry-run --Werror --style=file "$1" >/dev/null 2>&1 || echo "$1"' \
    "$clang_format" | sort)
if [ ${#unformatted[@]} -eq 0 ]; then
  echo "format: ${#files[@]} files as .clang-format lays them out" >&2
  exit 0
fi
echo "format: ${#unformatted[@]} of ${#files[@]} files are not formatted (run scripts/format.sh):" >&2
printf '  %s\n' "${unformatted[@]}" >&2
# What would change, for the log, at most 200 lines of it.
for file in "${unformatted[@]}"; do
  "$clang_format" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - || true
done | head -n 200 >&2
exit 1
