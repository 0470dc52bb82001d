#!/usr/bin/env bash
# Builds everything with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test: the unit tests, and each fuzz target over its seeds and
# for a short bounded time. First checks that no pointer is narrowed to 32 bits
# outside the host's address conversion.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
corvane_install clang libclang-rt-14-dev

scripts/check-addresses.sh
CC=clang CXX=clang++ cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DCORVANE_SANITIZE=ON -DCORVANE_TESTS=ON -DCORVANE_FUZZ=ON \
      -DCORVANE_WERROR="${CORVANE_WERROR:-ON}" >/dev/null
cmake --build build-test
cd build-test
ctest --output-on-failure -j"$(nproc)"
