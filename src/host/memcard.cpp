#include "host/memcard.h"

namespace
{
int s_InitResult = 0;
}

int sceMcInit(void) { return s_InitResult; }

void HOST_McSetInitResult(int result) { s_InitResult = result; }
