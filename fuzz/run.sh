#!/usr/bin/env bash
# Builds fuzzers with clang (ASan, UBSan) and runs each for the given number
# of seconds on a copy of its seeds, side by side. Exits non-zero when any
# of them crashes; the crashing input is kept in the build folder's
# fuzz-artifacts/, named after its fuzzer.
#   fuzz/run.sh SECONDS [gif] [album] [picture]   (no name: gif alone; build
#                                       folder: $BUILD_DIR, else build-fuzz)
# With KEEP_CORPUS=FOLDER the grown corpora are copied there at the end, a
# folder per fuzzer (for timing single inputs after a long run).
set -euo pipefail

seconds=${1:?usage: fuzz/run.sh SECONDS [gif] [album] [picture]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(gif)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}

binaries=()
for t in "${targets[@]}"; do
  case "$t" in
  gif) binaries+=(gif_fuzzer) ;;
  album) binaries+=(album_fuzzer album_fuzz_seeds) ;;
  picture) binaries+=(picture_fuzzer picture_fuzz_seeds) ;;
  *) echo "fuzz/run.sh: no fuzzer named $t (gif, album or picture)" >&2; exit 2 ;;
  esac
done

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DMARLOWEN_FUZZ=ON -DMARLOWEN_TESTS=OFF -DMARLOWEN_BENCH=OFF >/dev/null
cmake --build "$build" --target "${binaries[@]}" -j2

work=$(mktemp -d)
finish() {
  if [ -n "${KEEP_CORPUS:-}" ]; then
    for t in "${targets[@]}"; do mkdir -p "$KEEP_CORPUS/$t" && cp "$work/$t"/* "$KEEP_CORPUS/$t"/; done
  fi
  rm -rf "$work"
}
trap finish EXIT
mkdir -p "$build/fuzz-artifacts"

seed() {
  mkdir -p "$work/$1"
  case "$1" in
  gif)
    cp "$root"/fuzz/corpus/gif/* "$work/gif/"
    # The public test suite's files make good seeds too, when it is there.
    # It lives in shared/testdata beside the project's folder, or further
    # up for a worktree.
    local dir=$root
    while [ "$dir" != / ]; do
      dir=$(dirname "$dir")
      if [ -d "$dir/shared/testdata/gif-suite/gifs" ]; then
        cp "$dir"/shared/testdata/gif-suite/gifs/*.gif "$work/gif/"
        break
      fi
    done
    ;;
  album)
    # Albums saved by the program's own code, made afresh.
    "$build/fuzz/album_fuzz_seeds" "$work/album"
    ;;
  picture)
    # Pictures of every kind the headers and the BMP decoder take, made
    # afresh, and the inputs kept from earlier runs that found a fault.
    QT_QPA_PLATFORM=offscreen "$build/fuzz/picture_fuzz_seeds" "$work/picture"
    cp "$root"/fuzz/corpus/picture/* "$work/picture/"
    ;;
  esac
}

fuzz() {
  local max_len=16384 asan=${ASAN_OPTIONS:-}
  if [ "$1" = album ]; then
    # An album is at least 65,542 bytes. At that size ASan's default fill
    # of new blocks and its 256 MB quarantine of freed ones cost most of
    # each run: every run would touch fresh pages.
    max_len=262144
    asan=${ASAN_OPTIONS:-max_malloc_fill_size=0:quarantine_size_mb=32}
  fi
  ASAN_OPTIONS=$asan LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS} \
    "$build/fuzz/$1_fuzzer" "$work/$1" \
    -max_total_time="$seconds" -max_len=$max_len -timeout=20 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$1-" 2>&1 | sed "s/^/[$1] /"
  return "${PIPESTATUS[0]}"
}

pids=()
for t in "${targets[@]}"; do
  seed "$t"
  fuzz "$t" &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
