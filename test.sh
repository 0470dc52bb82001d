#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
corvane_install

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DCORVANE_SANITIZE=ON -DCORVANE_TESTS=ON >/dev/null
cmake --build build-test
cd build-test
ctest --output-on-failure -j"$(nproc)"
