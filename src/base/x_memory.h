// Heap and small-block pools.
#pragma once

#include "base/x_types.h"

void x_MemoryInit();
void x_MemoryKill();
