#include "base/x_memory.h"
#include "base/x_printf.h"
#include "base/x_std_statistics.h"
#include "game/CorvaneMemory.h"
#include "host/host.h"
#include "lib/TempDir.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
std::string g_Printed;
void        Capture(const char* text) { g_Printed += text; }
void        OwnPrinter(const char*) {}

// Runs the first-chance set-up inside a heap whose shut-down dump lands in a
// temporary folder.
void FirstChanceInitialization()
{
    TempDir                    dir;
    const x_MemoryHandlerTable defaults = MemoryHandlers;
    HOST_Config().hostRoot              = dir.Path();
    HOST_Config().outDir                = dir.Path();
    x_MemoryInit();
    HandleFirstChanceGameInitialization();
    x_MemoryKill();
    MemoryHandlers = defaults;
    HOST_ResetConfig();
}

TEST(StatisticsPrint, FirstChanceSetUpInstallsTheDebugPrinter)
{
    x_std_statistics::set_print_function(nullptr);
    FirstChanceInitialization();
    x_std_print_function print = x_std_statistics::print_function();
    ASSERT_NE(print, nullptr);

    // It ends in x_printf, so the shipped build shows nothing of it.
    g_Printed.clear();
    x_SetPrintCapture(Capture);
    print("string net : 0c 0b");
    x_SetPrintCapture(nullptr);
    EXPECT_EQ(g_Printed, "string net : 0c 0b\n");

    // A print function set earlier is kept.
    x_std_statistics::set_print_function(OwnPrinter);
    FirstChanceInitialization();
    EXPECT_EQ(x_std_statistics::print_function(), &OwnPrinter);
    x_std_statistics::set_print_function(nullptr);
}
} // namespace
