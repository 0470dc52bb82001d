// Game entry.
#pragma once

void BrenInitialize();
int  BrenMain(int argc, char** argv);
