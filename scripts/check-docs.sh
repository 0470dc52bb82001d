#!/usr/bin/env bash
# Runs every example command of README.md and docs/*.md as a reader would
# copy it, and fails on any that fails. Examples are the lines of indented or
# ```sh code blocks, and the code spans of table rows, that begin with a
# command: ./run.sh, build/src/corvane, build/tools/datatool or its short
# name dt, and the printf, cp, mkdir, echo and for lines that make their
# inputs.
# They run in order, file by file, in a scratch copy of the repository's root
# (the sources linked, build/ holding the release programs), so they never
# touch build/disc or out/; "/tmp/dt" in an example stands for a scratch
# folder of that copy. Builds and the test run itself (./test.sh,
# ./bench.sh, cmake, a fuzzing run) and windowed runs are listed, not run.
#   scripts/check-docs.sh            builds the release programs, runs all
#   scripts/check-docs.sh --list     prints the examples without running them
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
docs=(README.md docs/*.md)

# "FILE:LINE<TAB>COMMAND" for each example, continuation lines joined.
examples() {
    for f in "${docs[@]}"; do
        awk -v file="$f" '
            function emit(cmd) {
                sub(/^[ \t]+/, "", cmd)
                if (cmd ~ /^(\.\/run\.sh|\.\/test\.sh|\.\/bench\.sh|build\/src\/corvane|build\/tools\/datatool|dt|printf|cp|mkdir|echo|for|cmake|CC=[^ ]+|CORVANE_[A-Z_]+=[^ ]+)( |$)/)
                    printf "%s:%d\t%s\n", file, at, cmd
            }
            /^```/ { fence = fence ? 0 : ($0 ~ /^```(sh|bash)$/) ? 1 : 2; prevblank = 0; next }
            fence == 2 { next }
            {
                code = ""
                if (fence == 1) code = $0
                else if (pending != "" && $0 ~ /^    /) code = substr($0, 5)
                else if ($0 ~ /^    [^ ]/ && (inblock || prevblank)) { code = substr($0, 5); inblock = 1 }
                else if ($0 !~ /^[ \t]*$/) inblock = 0
                if (code != "") {
                    if (pending != "") { pending = pending " " code }
                    else { pending = code; at = FNR }
                    if (pending ~ /\\$/) { sub(/[ \t]*\\$/, "", pending); prevblank = 0; next }
                    emit(pending); pending = ""
                }
                else if ($0 ~ /^\|/) {
                    row = $0
                    while (match(row, /`[^`]+`/)) {
                        span = substr(row, RSTART + 1, RLENGTH - 2)
                        at = FNR
                        if (span ~ /^(\.\/run\.sh|build\/src\/corvane|dt|build\/tools\/datatool) /) emit(span)
                        row = substr(row, RSTART + RLENGTH)
                    }
                }
                prevblank = ($0 ~ /^[ \t]*$/)
            }' "$f"
    done
}

if [ "${1:-}" = "--list" ]; then
    examples
    exit 0
fi

source scripts/setup.sh
corvane_install
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF >/dev/null
cmake --build build --target corvane datatool >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
mkdir -p "$root/build/src" "$root/build/tools" "$scratch/dt"
for entry in * .ci .clang-format; do
    case "$entry" in build | out) continue ;; esac
    ln -s "$top/$entry" "$root/$entry"
done
ln -s "$top/build/src/corvane" "$root/build/src/corvane"
ln -s "$top/build/tools/datatool" "$root/build/tools/datatool"

ran=0
failed=0
skipped=0
while IFS=$'\t' read -r where cmd; do
    case "$cmd" in
        ./test.sh* | ./bench.sh* | cmake* | CC=* | CORVANE_*=* | *--window*)
            skipped=$((skipped + 1))
            continue
            ;;
    esac
    ran=$((ran + 1))
    bad=""
    # Optional parts belong in the text around an example, not in it.
    if [[ "$cmd" =~ \ \[-|\ \[[A-Z] ]]; then
        bad="brackets in the command line"
    else
        run=${cmd//\/tmp\/dt/$scratch/dt}
        code=0
        (cd "$root" && CORVANE_PREBUILT=1 bash -c "set -eo pipefail
                dt() { build/tools/datatool \"\$@\"; }
                $run") >"$scratch/log" 2>&1 </dev/null || code=$?
        [ "$code" -eq 0 ] || bad="exit code $code"
    fi
    if [ -n "$bad" ]; then
        failed=$((failed + 1))
        printf '%s: %s\n    %s\n' "$where" "$bad" "$cmd"
        [ -f "$scratch/log" ] && tail -n 5 "$scratch/log" | sed 's/^/      | /'
    fi
    rm -f "$scratch/log"
done < <(examples)

echo "docs check: $ran examples run, $skipped build and test steps listed only"
echo "docs: $((ran - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
