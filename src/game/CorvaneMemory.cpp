/*
 * Prepares the memory system for the game and hooks in the work done when it shuts down. The
 * set-up runs first and registers TerminateGameAllocator, which later dumps the heap and compares
 * the block totals.
 */
#include "game/CorvaneMemory.h"

#include "base/x_memory.h"
#include "base/x_printf.h"
#include "base/x_std_statistics.h"
#include "base/x_stdio.h"

CGameAllocator* g_GameAllocator = nullptr;

namespace
{
void debug_print(const char* text) { x_printf("%s\n", text); }
} // namespace

void CGameAllocator::InstallFirstChanceAllocator() {}

void BeginGameAllocators() {}

void EndGameAllocators() {}

void HandleFirstChanceGameInitialization()
{
    x_SmallBlockInit(2800, 18000, 15000, 13000, 4, 32, 64, 128);

    // A print function that is already set is kept; debug_print is only the fallback.
    if (!x_std_statistics::print_function())
        x_std_statistics::set_print_function(debug_print);

    CGameAllocator::InstallFirstChanceAllocator();
    MemoryHandlers.Shutdown = TerminateGameAllocator;
}

void TerminateGameAllocator()
{
    if (g_GameAllocator)
        EndGameAllocators();
    x_DumpHeapInfo2();
    // Unequal totals mean blocks were allocated and not freed: 120 against 117 gives 3.
    if (x_TotalAllocatedBlocks() != x_TotalFreedBlocks())
    {
        // Built for a debugger to look at; nothing prints it.
        char text[64];
        x_sprintf(text, "Memory Leaks: %d (%d/%d)", x_TotalAllocatedBlocks() - x_TotalFreedBlocks(),
                  x_TotalFreedBlocks(), x_TotalAllocatedBlocks());
    }
}
