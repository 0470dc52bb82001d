// Console address tricks. On the console the uncached alias is address OR
// 0x20000000 and the physical form address AND 0x0FFFFFFF; the host has one
// address space, so both return the address unchanged. The engine calls these
// where the console applied the masks, so the intent stays visible.
#pragma once

template <typename T> inline T* HOST_Uncached(T* p) { return p; }
template <typename T> inline T* HOST_Physical(T* p) { return p; }
