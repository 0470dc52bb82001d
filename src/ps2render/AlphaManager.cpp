#include "ps2render/AlphaManager.h"

CAlphaManager* g_pAlphaManager = nullptr;
