// Memory-card units. The card manager arrives later; the engine already
// creates, advances and destroys it through these entry points.
#pragma once

int  MEMORY_UNIT_Create(char* name);
void MEMORY_UNIT_Destroy();
void MEMORY_UNIT_Update();
