// Printf engine and diagnostics.
#pragma once

#include "base/x_types.h"

#include <cstdarg>

int x_vsprintf(char* buffer, const char* format, va_list arguments);
// Bounded form: writes at most size - 1 characters and a zero, cutting an
// over-long text; returns the characters written.
int x_vsnprintf(char* buffer, int size, const char* format, va_list arguments);
int x_printf(const char* format, ...);
