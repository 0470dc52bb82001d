// A sound bank built by the tools into a host folder that is also the disc,
// its tree mounted, and the sound processor fresh: the driver can start from
// it and play through the back end.
#pragma once

#include "audio/AudioDriver.h"
#include "audio/PS2_Audio.h"
#include "audio/RIVUDU.h"
#include "base/x_stdio.h"
#include "data/TreeFileManager.h"
#include "host/host.h"
#include "host/sound.h"
#include "lib/SoundWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// The sample's tones, small and quick to build.
inline const char* kThud  = "rate 48000\ntone sine 1000 0 0.05 0.5 0 0\n";
inline const char* kHum   = "rate 48000\ntone sine 60 0 0.1 0.5 0 0\n";
inline const char* kMusic = "rate 48000\nchannels 2\ntone sine 440 0 0.2 0.4 0 0 0\ntone sine 660 0 0.2 0.4 0 0 1\n";

// Ids run from 0 to 12 without a gap, and tests rely on it: they expect 13 objects and use 13 as
// the first unknown id. Object 5 takes the source of object 1 by id, while 6 and 7 name the same
// file again.
inline const char* kBank = "0 null\n"
                           "1 sample source=thud.synth.txt loop=1\n"
                           "2 sample source=hum.synth.txt flags=3d loop=0 min=1 max=13 rolloff=0 category=1\n"
                           "3 stream source=music.synth.txt loop=0 blockalign=512 category=2\n"
                           "4 stream source=thud.synth.txt loop=1\n"
                           "5 sample sourceid=1 loop=1\n"
                           "6 sample source=thud.synth.txt flags=surround loop=1\n"
                           "7 sample source=thud.synth.txt loop=1 override=11:1.0\n"
                           "8 stream source=music.synth.txt loop=0 blockalign=512\n"
                           "9 stream source=music.synth.txt loop=0 blockalign=512\n"
                           "10 stream source=thud.synth.txt loop=1\n"
                           "11 stream source=thud.synth.txt loop=1\n"
                           "12 stream source=thud.synth.txt loop=1\n";

// SetUp writes the sources and builds the bank, but no driver runs until a test calls Start. Load
// needs that driver. A test may call Build again with another bank, but only while no driver is
// running.
class AudioBank : public ::testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs      = std::filesystem;
        const fs::path in = Dir() / "src";
        // The source folder has to exist before the files are written into it.
        fs::create_directories(in);
        TOOLS_WriteFile((in / "thud.synth.txt").string(), kThud, std::strlen(kThud));
        TOOLS_WriteFile((in / "hum.synth.txt").string(), kHum, std::strlen(kHum));
        TOOLS_WriteFile((in / "music.synth.txt").string(), kMusic, std::strlen(kMusic));
        Build(kBank);
    }
    void TearDown() override
    {
        // A test may have shut the driver down itself, which leaves the pointer null. The driver
        // goes before the trees it reads from.
        if (AudioDriver::DriverPointer)
            AudioDriver::DriverPointer->ShutDown();
        m_Trees.reset();
        x_KillSTDIO();
        // The configuration names the temporary folder, which goes away with the fixture, so it
        // must not reach the next test.
        HOST_ResetConfig();
        HOST_SpuReset();
        PS2_SetUseThirdPS2StereoStream_Flag(0);
    }
    // Builds BANK into DATA/SOUND with the names upper-cased as the driver asks.
    void Build(const char* bank)
    {
        namespace fs       = std::filesystem;
        const fs::path out = Dir() / "DATA" / "SOUND";
        std::string    error;
        fs::create_directories(out);
        ASSERT_TRUE(SOUND_BuildBank(bank, (Dir() / "src").string(), out.string(), error)) << error;
        fs::rename(out / "sound.ad6", out / "SOUND.AD6");
        fs::rename(out / "sound0.tre", out / "SOUND0.TRE");
        // All three roots are the same folder, and they are set before the mount because the
        // tree's path is relative.
        HOST_Config().hostRoot = Dir().string().c_str();
        HOST_Config().discRoot = Dir().string().c_str();
        HOST_Config().outDir   = Dir().string().c_str();
        x_KillSTDIO();
        m_Trees = std::make_unique<CTreeFileManager>();
        m_Trees->MountTree("DATA/SOUND/SOUND0.TRE", false);
        HOST_SpuReset();
        SOUND_MemAllocInit(0x1000, SOUND_MEMORY_BYTES - 0x1000); // as the boot leaves it: 0 is no address
    }
    AudioDriver* Start(bool tree = true)
    {
        // The lower-case path relies on the driver to upper-case it. The rate of 20 gives a tick
        // of 0.05 seconds.
        AudioDriver* d = AudioDriver::Initialize("data/sound/sound.ad6", 44100, 20.0f, 0);
        if (d)
        {
            d->Initialize_MegaMDF();
            // Passing false leaves the driver without a tree, for tests of that call itself.
            if (tree)
            {
                // An ASSERT cannot be used here or in Load, since both return a value. A failure
                // is recorded and the caller goes on, so tests check the pointer they get.
                EXPECT_EQ(d->InitializeTreefile("DATA/SOUND/SOUND0.TRE"), 0);
            }
        }
        return d;
    }
    AudioInstance* Load(int id)
    {
        AudioInstance* i = nullptr;
        EXPECT_EQ(AudioDriver::DriverPointer->LoadAudioObject((unsigned)id, &i, 0, nullptr), 0) << id;
        return i;
    }
    std::vector<s16> Mix(int frames)
    {
        // Two samples for each frame, one for each side.
        std::vector<s16> out(2 * (size_t)frames);
        HOST_SpuMix(out.data(), frames);
        return out;
    }
    std::filesystem::path             Dir() const { return std::filesystem::path(m_Dir.Path()); }
    // Declared before the trees, so it is destroyed after them and the folder outlives anything
    // still open in it.
    TempDir                           m_Dir;
    std::unique_ptr<CTreeFileManager> m_Trees;
};
