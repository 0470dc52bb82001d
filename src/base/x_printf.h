// Printf engine and diagnostics. x_vsprintf is the system's own formatter;
// the console printing entries are empty in this configuration.
#pragma once

#include "base/x_types.h"

#include <cstdarg>

// Writes the text and a zero; the caller provides enough room. Returns the
// characters written, not counting the zero.
int x_vsprintf(char* buffer, const char* format, va_list arguments);
// Bounded form: writes at most size - 1 characters and a zero, cutting an
// over-long text; returns the characters written.
int x_vsnprintf(char* buffer, int size, const char* format, va_list arguments);

// Print nothing and return 0.
int x_printf(const char* format, ...);
int x_printfxy(int x, int y, const char* format, ...);

// Diagnostics: formatted into 1,024 characters (longer texts are cut) and
// handed to x_printf with "%s", "WARNING: %s\n" or "FATAL: %s\n". All return.
// Fatal's text goes, as "FATAL: %s", to the installed warning report instead
// when there is one (below).
void Log(const char* format, ...);
void Warn(const char* format, ...);
void Fatal(const char* format, ...);

// Run-time warnings of the lower layers (a calculation's bad random range):
// formatted into 4,096 characters and handed to the installed report (the
// game installs its warning log), or printed with a newline without one.
typedef void (*x_WarningReportFn)(const char* text);
void x_SetWarningReport(x_WarningReportFn report);
void x_RunTimeWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A reader's refusal of its data (the text may end in a newline): handed to
// the installed report without the newline, or printed as it is without one.
void x_DataWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Lets a test see what x_printf was asked to print (formatted, cut at 4,095
// characters). Null, the default, keeps x_printf silent.
typedef void (*x_PrintCaptureFn)(const char* text);
void             x_SetPrintCapture(x_PrintCaptureFn capture);
x_PrintCaptureFn x_GetPrintCapture();
// The same for x_printfxy, with the column and row.
typedef void (*x_PrintXYCaptureFn)(int x, int y, const char* text);
void x_SetPrintXYCapture(x_PrintXYCaptureFn capture);
