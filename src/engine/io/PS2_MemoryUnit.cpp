#include "engine/io/PS2_MemoryUnit.h"

int  MEMORY_UNIT_Create(char*) { return 1; }
void MEMORY_UNIT_Destroy() {}
void MEMORY_UNIT_Update() {}
