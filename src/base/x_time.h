// Timer.
#pragma once

#include "base/x_types.h"

void x_InitTime();
void x_KillTime();
