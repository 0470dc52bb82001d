#include "host/kernel.h"

void FlushCache(int) {}
