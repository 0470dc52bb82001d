// Game entry.
#pragma once

void BrenInitialize();
int  BrenMain(int argc, char** argv);
// The game shell's per-frame TV set-up from the rendering debug settings.
void DoPs2TvSettingAdjustments();
