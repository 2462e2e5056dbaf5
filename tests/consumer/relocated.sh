#!/usr/bin/env bash
# Usage: relocated.sh BUILD_DIR
# A host developer's view of an installed kit. Installs BUILD_DIR into a scratch prefix and moves the
# prefix elsewhere; checks that no installed file names a folder of this machine's source or build tree;
# builds the host guide's program (docs/host-guide.md) against the moved prefix and installs it into the
# prefix with the guide's own build script; moves the prefix once more and, with the build tree, the
# program's own build and the sources' data folders out of sight and no LD_LIBRARY_PATH, runs the guide's
# run script (the installed velkora-service, and the installed program against it). The guide's files and
# scripts are taken from it as written: only the prefix (VELKORA_PREFIX) and the compiler are handed in. Run after the tests (it hides the build tree from the program,
# not from other processes).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velkora-relocated-XXXXXX")
trap 'rm -rf "$work"' EXIT
step() { echo "relocated: $*"; }
fail() { echo "relocated: FAILED: $*"; exit 1; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

cxx=$(cache CMAKE_CXX_COMPILER)
flags=
[ "$(cache VELKORA_SANITIZE)" = ON ] && flags="-fsanitize=address,undefined"

step "installing, then moving the prefix"
cmake --install "$build" --prefix "$work/installed" >"$work/install.log" 2>&1 || fail "install: $(tail -5 "$work/install.log")"
mkdir -p "$work/elsewhere"
mv "$work/installed" "$work/elsewhere/velkora"
prefix=$work/elsewhere/velkora

step "no installed file names $source_dir or $build"
files=0
while IFS= read -r -d '' file; do
    files=$((files + 1))
    # grep reads all of strings' output (no -q): an early exit would fail the pipe and hide a match.
    found=$(strings -a "$file" | grep -F -e "$source_dir" -e "$build" || true)
    [ -z "$found" ] || fail "$file names a folder of the build machine: $(echo "$found" | head -3)"
done < <(find "$prefix" -type f -print0)
step "$files installed files checked with strings"

step "building the guide's program against the moved prefix"
project=$work/guide-host
guide=$work/guide
mkdir -p "$project" "$guide"
# The code blocks that follow the guide's "host-guide: <file>" markers are the program's files and the
# scripts that build and run it.
awk -v out="$guide" '
    /^<!-- host-guide: .* -->$/ { file = $3; next }
    file != "" && /^```/ { if (inside) { inside = 0; file = "" } else { inside = 1 }; next }
    inside { print > (out "/" file) }
' "$source_dir/docs/host-guide.md"
for file in main.cpp CMakeLists.txt build.sh run.sh; do
    [ -s "$guide/$file" ] || fail "the guide's $file was not found"
done
cp "$guide/main.cpp" "$guide/CMakeLists.txt" "$project/"
# The guide's build script builds guide-host/ of the folder it runs in, and installs it into the prefix.
(cd "$work" && CXX="$cxx" CXXFLAGS="$flags" LDFLAGS="$flags" VELKORA_PREFIX="$prefix" bash "$guide/build.sh") \
    >"$work/host.log" 2>&1 || fail "the guide's build script: $(tail -30 "$work/host.log")"

step "the guide's program installed into the prefix; moving the prefix again"
[ -x "$prefix/bin/guide-host" ] || fail "the guide's program was not installed in $prefix/bin"
runpath=$(readelf -d "$prefix/bin/guide-host" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]/\1/p')
case "$runpath" in
'$ORIGIN/'*) ;;
*) fail "the installed program's run path is not relative to itself: '$runpath'" ;;
esac
mv "$work/elsewhere" "$work/moved-again"
prefix=$work/moved-again/velkora

# The run: the guide's run script, the installed service, then the program, each finding its files from
# where it lies. Its scratch folders go under this test's own.
cat >"$work/run.sh" <<'EOF'
set -euo pipefail
prefix=$1 work=$2
unset VELKORA_RESOURCES VELKORA_FRAMEWORK_PATH_TEMPLATE LD_LIBRARY_PATH VELKORA_SERVER VELKORA_SERVER_CA
export HOME=$work/home TMPDIR=$work/tmp VELKORA_PREFIX=$prefix
timeout 600 bash "$work/guide/run.sh" >"$work/host.out" 2>"$work/host.err"
EOF
mkdir -p "$work/home" "$work/tmp" "$work/empty"
hidden=("$build" "$project" "$source_dir/resources" "$source_dir/service/seed")
step "running it with ${hidden[*]} out of sight"
status=0
if unshare -m true 2>/dev/null; then
    # A mount namespace of its own: the folders look empty to the run alone.
    unshare -m bash -c 'empty=$1 prefix=$2 work=$3; shift 3
        for d in "$@"; do mount --bind "$empty" "$d" || exit 3; done
        exec bash "$work/run.sh" "$prefix" "$work"' _ "$work/empty" "$prefix" "$work" "${hidden[@]}" || status=$?
else
    # Without one the folders are moved aside for the run and put back however it ends.
    restore() { for d in "${hidden[@]}"; do if [ -e "$d.relocated-test" ]; then mv "$d.relocated-test" "$d"; fi; done; }
    trap 'restore; rm -rf "$work"' EXIT
    for d in "${hidden[@]}"; do mv "$d" "$d.relocated-test"; done
    bash "$work/run.sh" "$prefix" "$work" || status=$?
    restore
fi
cat "$work/host.out" 2>/dev/null || true
if [ "$status" != 0 ]; then
    tail -40 "$work/host.err" 2>/dev/null || true
    fail "the guide's program ended with status $status"
fi
grep -q "guide-host: the start completed" "$work/host.out" || fail "the start did not complete"
grep -q "guide-host: signed in" "$work/host.out" || fail "the guide's user did not sign in"
if grep -F "Can not set score" "$work/host.err"; then fail "the guide's score was refused"; fi
# Everything the kit reads comes from the moved prefix: no missing texts, layouts, pictures or modules.
if grep -E "strings table .* not found|data folder .* is missing|Failed to load library|interface file .* not found" \
    "$work/host.err"; then
    fail "the kit missed files of its own"
fi
grep -q "Dynamically loaded library at $prefix/" "$work/host.err" || fail "no module was loaded from the prefix"
step "ok"
