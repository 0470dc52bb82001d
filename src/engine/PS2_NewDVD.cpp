/*
 * Start and stop of the disc module, both without effect.
 */
#include "engine/PS2_NewDVD.h"

void PS2_DVD_InitModule() {}
void PS2_DVD_KillModule() {}
