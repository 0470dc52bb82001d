#include "base/x_memory.h"

void x_MemoryInit() {}
void x_MemoryKill() {}
