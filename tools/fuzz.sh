#!/bin/bash
# Builds the fuzz targets of tests/fuzz natively with clang (a 32-bit and a 64-bit
# build) and runs each for SECONDS; a crash, a leak or an input that takes more
# than 10 s fails the run and is kept in BUILD/fuzz-findings/BITS/TARGET/.
# Usage: tools/fuzz.sh [--bits 32|64] [SECONDS [TARGET...]]   (60 s each unless given)
set -euo pipefail

root=$(realpath "$(dirname "$(realpath "$0")")/..")
build="${TAMBRILO_BUILD_DIR:-$root/build}"
widths=(32 64)
if [ "${1:-}" = --bits ]; then
  widths=("$2")
  shift 2
fi
seconds="${1:-60}"
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/tests/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

status=0
for bits in "${widths[@]}"; do
  dir="$build/fuzz$bits"
  flags=
  [ "$bits" = 32 ] && flags=-m32
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root/tests/fuzz" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" >/dev/null
  fi
  cmake --build "$dir"
  for target in "${targets[@]}"; do
    seeds="$root/tests/fuzz/corpus/$target"
    if [ ! -x "$dir/$target" ] || [ ! -d "$seeds" ]; then
      echo "fuzz: $target needs a line in tests/fuzz/CMakeLists.txt and seeds in tests/fuzz/corpus/$target" >&2
      status=1
      continue
    fi
    # What the runs learn is kept in the build, the seeds in the tree stay as they are.
    corpus="$dir/corpus/$target"
    findings="$build/fuzz-findings/$bits/$target"
    log="$dir/$target.log"
    mkdir -p "$corpus" "$findings"
    if "$dir/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" \
        "$corpus" "$seeds" >"$log" 2>&1; then
      echo "fuzz: $target ($bits-bit): $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log")"
    else
      tail -n 30 "$log" >&2
      echo "fuzz: $target ($bits-bit) FAILED; the input that did it is in $findings/ (the whole log: $log)" >&2
      status=1
    fi
  done
done
exit $status
