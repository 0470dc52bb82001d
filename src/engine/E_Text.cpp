/*
 * Accepts debug text calls and ignores them, printing nothing.
 */
#include "engine/E_Text.h"

void TEXT_PrintStringAt(const char*, int, int) {}
