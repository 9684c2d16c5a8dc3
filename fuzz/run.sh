#!/usr/bin/env bash
# Builds the GIF fuzzer with clang (ASan, UBSan) and runs it for the given
# number of seconds on a copy of the seed corpus. Exits non-zero on a crash;
# the crashing input is kept in the build folder's fuzz-artifacts/.
#   fuzz/run.sh SECONDS      (build folder: $BUILD_DIR, else build-fuzz)
# With KEEP_CORPUS=FOLDER the grown corpus is copied there at the end (for
# timing single inputs after a long run).
set -euo pipefail

seconds=${1:?usage: fuzz/run.sh SECONDS}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DMARLOWEN_FUZZ=ON -DMARLOWEN_TESTS=OFF -DMARLOWEN_BENCH=OFF >/dev/null
cmake --build "$build" --target gif_fuzzer -j2

work=$(mktemp -d)
finish() {
  if [ -n "${KEEP_CORPUS:-}" ]; then mkdir -p "$KEEP_CORPUS" && cp "$work"/corpus/* "$KEEP_CORPUS"/; fi
  rm -rf "$work"
}
trap finish EXIT
mkdir -p "$work/corpus" "$build/fuzz-artifacts"
cp "$root"/fuzz/corpus/gif/* "$work/corpus/"
# The public test suite's files make good seeds too, when it is there.
suite="$root/../shared/testdata/gif-suite/gifs"
if [ -d "$suite" ]; then cp "$suite"/*.gif "$work/corpus/"; fi

"$build/fuzz/gif_fuzzer" "$work/corpus" \
  -max_total_time="$seconds" -max_len=16384 -timeout=20 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/"
