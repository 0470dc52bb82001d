#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test (UndefinedBehaviorSanitizer only where the 32-bit programs
# run under an emulator).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
corvane_install
corvane_emulator

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DCORVANE_SANITIZE=ON -DCORVANE_TESTS=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$CORVANE_EMULATOR" \
      -DCORVANE_WERROR="${CORVANE_WERROR:-ON}" >/dev/null
cmake --build build-test
cd build-test
ctest --output-on-failure -j"$(nproc)"
