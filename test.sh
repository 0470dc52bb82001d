#!/usr/bin/env bash
# Builds everything with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test: the unit tests, and each fuzz target over its seeds and
# for a short bounded time. First checks that no pointer is narrowed to 32 bits
# outside the host's address conversion. Then runs the host's tests (the GS's
# drawing threads, the sound mixer) under ThreadSanitizer, checks that the
# release game built with gcc draws the same pictures as the sanitizer build,
# and runs the host's tests built with gcc (its wider vector forms).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
corvane_install clang libclang-rt-14-dev

scripts/check-addresses.sh
CC=clang CXX=clang++ cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DCORVANE_SANITIZE=ON -DCORVANE_TESTS=ON -DCORVANE_FUZZ=ON \
      -DCORVANE_WERROR="${CORVANE_WERROR:-ON}" >/dev/null
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j"$(nproc)"

# ThreadSanitizer builds only the host and base libraries (and the tools' helpers
# over them, which make the mixer tests' sounds) and the host's tests.
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DCORVANE_TSAN=ON -DCORVANE_TESTS=ON -DCORVANE_WERROR="${CORVANE_WERROR:-ON}" >/dev/null
cmake --build build-tsan --target test_host
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure -j"$(nproc)"

scripts/check-pictures.sh build-test/src/corvane

# clang draws spans with the SSE2 forms only: the host's tests built with gcc
# hold the AVX2 and AVX-512 forms against the scalar reference too.
cmake -S . -B build-gcc -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=ON \
      -DCORVANE_WERROR="${CORVANE_WERROR:-ON}" >/dev/null
cmake --build build-gcc --target test_host
build-gcc/tests/host/test_host --gtest_brief=1
