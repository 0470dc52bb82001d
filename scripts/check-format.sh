#!/usr/bin/env bash
# Fails on any C++ file that clang-format (the version scripts/setup.sh
# installs) would change. Run `scripts/check-format.sh --fix` to format them.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h' '*.inl')
if [ "${1:-}" = "--fix" ]; then
    echo "$files" | xargs clang-format-14 -i
    exit 0
fi
bad=$(echo "$files" | xargs clang-format-14 --dry-run 2>&1 | grep -oE '^[^:]+:[0-9]+:[0-9]+: warning' | cut -d: -f1 | sort -u || true)
if [ -n "$bad" ]; then
    echo "not formatted (scripts/check-format.sh --fix formats them):"
    echo "$bad"
    exit 1
fi
echo "format check: every C++ file is formatted"
