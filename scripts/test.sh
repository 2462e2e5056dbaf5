#!/usr/bin/env bash
# Installs what is missing, builds the kit, the service and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test executable (one process per test folder, its cases one after
# another, so state one case leaves behind shows in the next; the two longest folders in a few shards each,
# side by side, every shard still one process).
set -euo pipefail
cd "$(dirname "$0")/.."
# Each stage's minutes are printed as it ends and again together at the end ("ci-time: ..."), so a run on a
# small machine shows where its time went.
stage_names=() stage_minutes=() stage_started=$SECONDS run_started=$SECONDS
stage_done() {
    local minutes
    minutes=$(awk -v s=$((SECONDS - stage_started)) 'BEGIN { printf "%.1f", s / 60 }')
    stage_names+=("$1") stage_minutes+=("$minutes")
    echo "ci-time: $1: $minutes min"
    stage_started=$SECONDS
}
print_stage_times() {
    local i
    echo "ci-time: stages of this run ($(nproc) cores):"
    for i in "${!stage_names[@]}"; do
        echo "ci-time:   ${stage_names[$i]}: ${stage_minutes[$i]} min"
    done
    echo "ci-time:   total: $(awk -v s=$((SECONDS - run_started)) 'BEGIN { printf "%.1f", s / 60 }') min"
}
trap print_stage_times EXIT
bash scripts/install-deps.sh
stage_done "install"
# Compiler cache keyed on paths relative to this tree, so any clone on this machine shares it.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# A tree configured before with another compiler starts afresh: CMake would otherwise drop the cache and
# configure again without the options given here.
fresh_for() {
    local dir=$1 cxx
    cxx=$(command -v "$2" || echo "$2")
    if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" "$dir/CMakeCache.txt"; then
        rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
}
build=${VELKORA_BUILD_DIR:-build/asan}
jobs=${VELKORA_JOBS:-$(nproc)}
# The sanitizer build compiles with clang: it builds faster than GCC on a small CI machine, and its objects
# also make the fuzz targets, which the run below tries for a few seconds each. GCC builds the
# ThreadSanitizer tree beside the later stages (and reads the tests, benchmarks
# and demo), so both compilers' warnings stop CI. Both trees compile the kit at -O1
# (CMakeLists.txt), both in unity batches.
compilers=(-DCMAKE_C_COMPILER="${VELKORA_SANITIZE_CC:-clang-14}" -DCMAKE_CXX_COMPILER="${VELKORA_SANITIZE_CXX:-clang++-14}")
fresh_for "$build" "${VELKORA_SANITIZE_CXX:-clang++-14}"
# The benchmarks build here too, so that one that no longer compiles stops CI like a test would.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORA_SANITIZE=ON -DVELKORA_TESTS=ON \
    -DVELKORA_BENCH=ON -DVELKORA_WARNINGS_AS_ERRORS=ON "${compilers[@]}"
cmake --build "$build" -j "$jobs"
stage_done "sanitizer build"
# The tests marked for ThreadSanitizer ("TSan" in their names), in a build of their own that holds only them.
# It compiles the kit once more (with GCC) and needs nothing of the stages below, which wait on the loopback
# service and the disk as much as on the cores: so it builds beside them and takes the time they leave idle
# instead of adding its own at the end. It runs in the idle scheduling class (not merely niced), so a test
# thread that wakes takes the core from it at once. Its output goes to a log, shown if it fails.
tsan=${VELKORA_TSAN_BUILD_DIR:-build/tsan}
# The build runs the kit's image generator too, so the suppressions apply from here on.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp}
tsan_build() {
    fresh_for "$tsan" "${VELKORA_TSAN_CXX:-g++}"
    cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKORA_TSAN=ON -DVELKORA_TESTS=ON \
        -DVELKORA_WARNINGS_AS_ERRORS=ON -DCMAKE_C_COMPILER="${VELKORA_TSAN_CC:-gcc}" \
        -DCMAKE_CXX_COMPILER="${VELKORA_TSAN_CXX:-g++}" &&
        cmake --build "$tsan" -j "$jobs" --target velkora_tsan_tests
}
export -f tsan_build fresh_for
export tsan jobs
mkdir -p "$(dirname "$tsan")"
# A process group of its own, so that a run ending early (a stage failed) takes the build down with it.
setsid -w chrt --idle 0 bash -c tsan_build >"$tsan.build.log" 2>&1 &
tsan_pid=$!
trap 'kill -- -"$tsan_pid" 2>/dev/null || true; print_stage_times' EXIT
# GCC over the programs around the kit: the ThreadSanitizer tree compiles the kit, the service and the tools
# with GCC at -O1, and of the tests only the folders marked for it. So every source of every target (kit,
# service, tools, tests, benchmarks, demo) is compiled once more as the Release build people make compiles it,
# with GCC at -O3 and -Werror: the objects alone, nothing linked or run. Some of GCC's warnings come only
# from its optimiser at -O3 (an overlapping copy it sees once it has inlined a string's append), so nothing
# cheaper covers them. It costs some 45 minutes of one core from an empty compiler cache, run beside the
# later stages in the time they leave idle: on a machine of four cores or more that time is there. On a
# smaller one (or with VELKORA_GCC_WARNINGS=0) GCC's front end alone reads the tests, the benchmarks and the
# demo (what its parser warns of: a dangling else, an unused name, a comparison of signs), some 7 minutes of
# one core; VELKORA_GCC_WARNINGS=1 asks for the whole Release compile there too.
gcc_release=${VELKORA_GCC_BUILD_DIR:-build/gcc-release}
gcc_whole=${VELKORA_GCC_WARNINGS:-$([ "$(nproc)" -ge 4 ] && echo 1 || echo 0)}
gcc_release_check() {
    fresh_for "$gcc_release" "${VELKORA_GCC_CXX:-g++}"
    cmake -S . -B "$gcc_release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKORA_TESTS=ON -DVELKORA_BENCH=ON \
        -DVELKORA_WARNINGS_AS_ERRORS=ON -DCMAKE_C_COMPILER="${VELKORA_GCC_CC:-gcc}" \
        -DCMAKE_CXX_COMPILER="${VELKORA_GCC_CXX:-g++}" || return 1
    local objects
    if [ "$gcc_whole" = 1 ]; then
        # The longest compiles first, so that the last minute, when the other stages are done and this one is
        # all that is left, is spent on short ones: a test folder at -O3 takes up to five times a batch of the
        # kit, and the service's and the demo's batches come next.
        mapfile -t objects < <(ninja -C "$gcc_release" -t targets all | sed -n 's/^\([^:]*\.o\): .*/\1/p' |
            awk '{ print (/^tests\// ? 0 : /^(service|demo)\// ? 1 : 2) "\t" $0 }' | sort -s -k1,1n | cut -f2-)
        [ ${#objects[@]} -gt 0 ] || { echo "gcc release: no objects to compile"; return 1; }
        echo "${#objects[@]} objects" >"$gcc_release/checked.txt"
        # Each object's compile line, run in the order above (ninja would take its own file's order).
        ninja -C "$gcc_release" -t commands -s "${objects[@]}" >"$gcc_release/compiles.txt"
        [ "$(wc -l <"$gcc_release/compiles.txt")" = ${#objects[@]} ] ||
            { echo "gcc release: compile lines not understood"; return 1; }
        (cd "$gcc_release" && xargs -d '\n' -P "$jobs" -n 1 bash -c <compiles.txt)
        return
    fi
    mapfile -t objects < <(ninja -C "$gcc_release" -t targets all | sed -n 's/^\(\(tests\|bench\|demo\)\/[^:]*\.o\): .*/\1/p')
    [ ${#objects[@]} -gt 0 ] || { echo "gcc syntax: no sources to read"; return 1; }
    # Each object's compile line, made to stop after the front end (and to bypass the compiler cache).
    ninja -C "$gcc_release" -t commands -s "${objects[@]}" |
        sed 's|^[^ ]*ccache ||; s/ -MD -MT [^ ]* -MF [^ ]* -o [^ ]* -c / -fsyntax-only -c /' |
        grep -- ' -fsyntax-only -c ' >"$gcc_release/syntax-only.txt"
    [ "$(wc -l <"$gcc_release/syntax-only.txt")" = ${#objects[@]} ] ||
        { echo "gcc syntax: compile lines not understood"; return 1; }
    echo "${#objects[@]} sources of the tests, benchmarks and demo read by the front end" >"$gcc_release/checked.txt"
    (cd "$gcc_release" && xargs -d '\n' -P "$jobs" -n 1 bash -c <syntax-only.txt)
}
gcc_release_pid=
if [ "$gcc_whole" = 1 ] || [ "${VELKORA_GCC_SYNTAX:-1}" = 1 ]; then
    export -f gcc_release_check
    export gcc_release gcc_whole
    # Beside the later stages, as the ThreadSanitizer tree, in the idle scheduling class.
    setsid -w chrt --idle 0 bash -c gcc_release_check >"$gcc_release.log" 2>&1 &
    gcc_release_pid=$!
    trap 'kill -- -"$tsan_pid" 2>/dev/null || true; [ -z "$gcc_release_pid" ] || kill -- -"$gcc_release_pid" 2>/dev/null || true; print_stage_times' EXIT
fi
# Ten frames of where a block was made and freed, and a quarantine of 64 MB for freed blocks: the tests
# spent a tenth of their time recording deeper stacks and paging the default 256 MB in and out, and a report
# still names the kit's own frames and a use after free still meets poisoned memory.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:malloc_context_size=10:quarantine_size_mb=64}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# An executable that fails is run once more, whole: the suite runs its folders' loopback services side by
# side on machines that may have two cores, and a reply held up by the machine must not hide the run's other
# results. Its failing output is still printed above the pass, so a folder that needed the second run shows
# in the log.
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2)
stage_done "sanitizer tests"
# Each benchmark once with a small count (VELKORA_BENCH_SMOKE: one iteration, a few inputs, the shortest
# timed runs), side by side: it starts, measures and prints its bars. Built with
# the sanitizers the figures say nothing of speed (the bars are read from a Release build); what this
# catches is a benchmark that no longer runs, or whose code trips a sanitizer.
run_bench() {
    local bench=$1 log=$1.smoke.log
    local status=0 small=()
    # The repositories bench merges polls into 1,000, 10,000 and 100,000 held items, 40 times each: the
    # smallest says whether it runs.
    [ "$(basename "$bench")" = bench_repositories ] && small=(--benchmark_filter=/1000/)
    VELKORA_BENCH_SMOKE=1 "$bench" --benchmark_repetitions=1 --benchmark_min_time=0.01 "${small[@]}" >"$log" 2>&1 || status=$?
    # 2: it ran and a bar of its own is over its limit, which says nothing in this build.
    if [ "$status" = 0 ] || [ "$status" = 2 ]; then
        { echo "bench: $(basename "$bench"): ran"; grep -E ': ratio |median' "$log" | sed 's/^/bench:   /'; } | cat
        return 0
    fi
    echo "bench: $(basename "$bench"): FAILED"
    tail -40 "$log"
    return 1
}
export -f run_bench
# The radar bench counts the heap by wrapping the C library's malloc, which the sanitizers' allocator
# replaces already: it is built here, and runs only in a build without them.
find "$build/bench" -mindepth 2 -maxdepth 2 -name 'bench_*' ! -name bench_radar -type f -executable -print0 | sort -z |
    xargs -0 -r -n 1 -P "$jobs" bash -c 'run_bench "$1"' _
stage_done "benchmark smoke"
# Each fuzz target for a few seconds from an empty corpus: they build, run, and find nothing at once. They run
# side by side, as many at a time as the machine has cores; a target that finds something prints its log.
run_fuzzer() {
    local fuzzer=$1 log=$1.log
    "$fuzzer" -max_total_time="${VELKORA_FUZZ_SECONDS:-5}" -rss_limit_mb=4096 -artifact_prefix="$(dirname "$fuzzer")/" \
        >"$log" 2>&1 && echo "fuzz: $(basename "$fuzzer"): nothing found" && return 0
    echo "fuzz: $(basename "$fuzzer"): FAILED"
    tail -40 "$log"
    return 1
}
export -f run_fuzzer
export VELKORA_FUZZ_SECONDS
find "$build/fuzz" -maxdepth 1 -name 'fuzz_*' -type f -executable -print0 |
    xargs -0 -r -n 1 -P "$jobs" bash -c 'run_fuzzer "$1"' _
stage_done "fuzz targets"
# The kit installed, the prefix moved and the build tree out of sight: the host guide's program runs.
bash tests/consumer/relocated.sh "$build"
stage_done "relocated consumer"
# The ThreadSanitizer tree, built beside the stages above (see tsan_build), is waited for.
if ! wait "$tsan_pid"; then
    echo "thread sanitizer build: FAILED"
    tail -80 "$tsan.build.log"
    exit 1
fi
stage_done "thread sanitizer build (what was left of it)"
if [ -n "$gcc_release_pid" ]; then
    if ! wait "$gcc_release_pid"; then
        echo "gcc release: FAILED"
        grep -E -B2 -A6 'error:|warning:' "$gcc_release.log" | head -120 || tail -60 "$gcc_release.log"
        exit 1
    fi
    echo "gcc release: $(cat "$gcc_release/checked.txt"), no warning"
    stage_done "GCC Release warnings beside the other stages (what was left of it)"
fi
(cd "$tsan" && ctest --output-on-failure -j "$jobs" --timeout 300)
stage_done "thread sanitizer tests"
