#include "base/x_printf.h"

#include <cstdio>

int x_vsprintf(char* buffer, const char* format, va_list arguments) { return std::vsprintf(buffer, format, arguments); }

int x_vsnprintf(char* buffer, int size, const char* format, va_list arguments)
{
    if (size <= 0)
        return 0;
    int n = std::vsnprintf(buffer, (size_t)size, format, arguments);
    return n < 0 ? 0 : (n >= size ? size - 1 : n);
}

int x_printf(const char*, ...) { return 0; }
