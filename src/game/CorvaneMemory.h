// The game's first-chance memory set-up and its shut-down hook.
#pragma once

// The game's own allocator. It is never created in this build: installing the
// first-chance allocator does nothing, so g_GameAllocator stays null.
class CGameAllocator
{
public:
    virtual ~CGameAllocator() {}
    virtual void Terminate() {}
    virtual void Flush() {}

    static void InstallFirstChanceAllocator();
};
extern CGameAllocator* g_GameAllocator;
void                   BeginGameAllocators();
void                   EndGameAllocators();

void HandleFirstChanceGameInitialization();
void TerminateGameAllocator();
