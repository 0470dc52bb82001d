// Debug text screen.
#pragma once

void TEXT_PrintStringAt(const char* text, int x, int y);
