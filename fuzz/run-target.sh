#!/usr/bin/env bash
# Runs one fuzz target as a test: over its seeds (if any), then for a short
# bounded time. New inputs go to a corpus folder in the build tree, never into
# the seeds. Usage: run-target.sh TARGET CORPUS SECONDS [SEEDS]
set -euo pipefail
target=$1 corpus=$2 seconds=$3
mkdir -p "$corpus"
exec "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 "$corpus" ${4:+"$4"}
