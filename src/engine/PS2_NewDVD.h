// Disc file I/O.
#pragma once

void PS2_DVD_InitModule();
void PS2_DVD_KillModule();
