/*
 * Holds the one global pointer through which other code reaches the tools link.
 */
#include "base/CToolsConnection.h"

CToolsConnection* g_ToolsConnection = nullptr;
