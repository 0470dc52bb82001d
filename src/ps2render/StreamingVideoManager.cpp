#include "ps2render/StreamingVideoManager.h"

CStreamingVideoManager* g_pStreamingVideoManager = nullptr;
