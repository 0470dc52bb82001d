// Collects what is printed while it lives.
#pragma once

#include "base/x_printf.h"

#include <string>

// Hooks printed text into one static string that instances share, so keep one alive at a time:
// construction clears it, destruction unhooks.
class PrintCapture
{
public:
    PrintCapture()
    {
        s_Text.clear();
        x_SetPrintCapture([](const char* text) { s_Text += text; });
    }
    ~PrintCapture() { x_SetPrintCapture(nullptr); }
    const std::string& Text() const { return s_Text; }
    int                Count(const std::string& what) const
    {
        int n = 0;
        // Advancing one character counts overlapping matches: "aa" occurs twice in "aaa".
        for (size_t at = s_Text.find(what); at != std::string::npos; at = s_Text.find(what, at + 1))
            n++;
        return n;
    }

private:
    static inline std::string s_Text;
};
