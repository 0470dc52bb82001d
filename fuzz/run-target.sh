#!/usr/bin/env bash
# Runs one fuzz target as a test: over its seeds (if any), then for a short
# bounded time. New inputs go to a corpus folder in the build tree, never into
# the seeds. Usage: run-target.sh PROGRAM TARGET CORPUS SECONDS [SEEDS]
set -euo pipefail
program=$1 target=$2 corpus=$3 seconds=$4
mkdir -p "$corpus"
CORVANE_FUZZ_TARGET=$target exec "$program" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 "$corpus" ${5:+"$5"}
