/*
 * Runs single boot steps against a simulated host and checks the settings, paths and module loads
 * they leave behind. The HOST_ calls script the answers of the I/O processor and memory card and
 * record each load request. That state and the override settings outlive a test, so tests reset
 * what they rely on.
 */
#include "debug/DebugSettings.h"
#include "engine/PS2_Engine.h"
#include "engine/PS2_Main.h"
#include "host/iop.h"
#include "host/memcard.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(Boot, OverrideClearsTvModeAndSecondWord)
{
    engine_settings s                         = {1, 7, 0, 3};
    DebugSettings::Rendering.m_EngineOverride = 99;
    ENG_OverrideSettings(&s);
    EXPECT_EQ(s.tvMode, 0);
    EXPECT_EQ(s.secondWord, 0);
    EXPECT_EQ(s.frameLockMode, 3);
    EXPECT_EQ(DebugSettings::Rendering.m_EngineOverride, 0);
}

TEST(Boot, FixSlashes)
{
    char a[] = "cdrom0:/SYSTEM/X.IRX";
    // The slashes are changed in place, and the result is the length of the text: 8 + 7 + 5 = 20.
    EXPECT_EQ(FixSlashes(a), 20);
    EXPECT_STREQ(a, "cdrom0:\\SYSTEM\\X.IRX");
    char e[] = "";
    EXPECT_EQ(FixSlashes(e), 0);
}

TEST(Boot, LoadIRXRetriesUntilTheModuleLoads)
{
    HOST_IopReset();
    // Two failures come before the module id 42, so three requests must be recorded.
    HOST_IopQueueLoadResults({-65537, -65537, 42});
    EXPECT_EQ(PS2_LoadIRX("cdrom0:/SYSTEM/PADMAN.IRX", 0, nullptr), 42);
    ASSERT_EQ(HOST_IopLoads().size(), 3u);
    for (const HostIopLoad& l : HOST_IopLoads())
        EXPECT_EQ(l.path, "cdrom0:\\SYSTEM\\PADMAN.IRX");
}

TEST(Boot, SystemModulesLoadInTableOrder)
{
    HOST_IopReset();
    EXPECT_EQ(LoadSystemIRXFiles(), 1);
    EXPECT_EQ(HOST_IopRpcInits(), 1);
    const char* expected[] = {"SIO2MAN.IRX", "MCMAN.IRX", "MCSERV.IRX", "PADMAN.IRX", "CDVDSTM.IRX"};
    ASSERT_EQ(HOST_IopLoads().size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::string_view(HOST_IopLoads()[i].path), std::string("cdrom0:\\SYSTEM\\") + expected[i]);

    HOST_McSetInitResult(-1);
    EXPECT_EQ(LoadSystemIRXFiles(), 0);
    // Puts the shared card result back for later tests.
    HOST_McSetInitResult(0);
}

TEST(Boot, FrameLockAfterBootIsUnlockedAndSettingsHoldStaticValues)
{
    // The boot image sets the lock from the still-zero record; the static
    // values arrive afterwards.
    *ENG_GetOverrideSettings() = engine_settings{0, 0, 0, 0};
    ENG_OverrideSettings(ENG_GetOverrideSettings());
    PrintBootUpImage();
    PS2_ApplyStaticEngineSettings();
    // The static values fill the record only: its lock mode becomes 1 while the active lock stays
    // 0.
    EXPECT_EQ(ENG_GetFrameLock(), 0);
    engine_settings* s = ENG_GetOverrideSettings();
    EXPECT_EQ(s->tvMode, 0);
    EXPECT_EQ(s->secondWord, 1);
    EXPECT_EQ(s->flag, 0);
    EXPECT_EQ(s->frameLockMode, 1);
}
