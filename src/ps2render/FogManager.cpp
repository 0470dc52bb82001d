/*
 * Defines the shared fog manager pointer, null until something sets it.
 */
#include "ps2render/FogManager.h"

CFogManager* g_pFogManager = nullptr;
