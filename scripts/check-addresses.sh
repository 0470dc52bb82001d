#!/usr/bin/env bash
# Fails on any narrowing of a pointer to a 32-bit integer outside the host's
# address conversion (src/host/arena.h): such a word would hold a truncated
# address. Use HOST_Addr / HOST_Ptr, an addr32<T> field, or HOST_KeyHandle /
# HOST_HandleKey for a number carried through a pointer that points nowhere.
set -euo pipefail
cd "$(dirname "$0")/.."
narrow='(u32|s32|u16|s16|int|unsigned|unsigned int|uint32_t|int32_t)'
wide='(std::)?u?intptr_t'
pattern="\($narrow\)[[:space:]]*\($wide\)|\b$narrow[[:space:]]*\([[:space:]]*$wide[[:space:]]*\(|static_cast<$narrow>[[:space:]]*\([[:space:]]*reinterpret_cast<$wide>"
hits=$(grep -rnE "$pattern" src tests tools fuzz bench --include='*.cpp' --include='*.h' --include='*.inl' \
       | grep -v '^src/host/arena\.h:' || true)
if [ -n "$hits" ]; then
    echo "pointers narrowed to 32 bits outside src/host/arena.h:"
    echo "$hits"
    exit 1
fi
echo "address check: no pointer narrowed to 32 bits outside the conversion"
