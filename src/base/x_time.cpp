#include "base/x_time.h"

void x_InitTime() {}
void x_KillTime() {}
