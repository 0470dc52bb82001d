// Fixed-width names used across the engine: the console's own.
#pragma once

#include "host/types.h"
