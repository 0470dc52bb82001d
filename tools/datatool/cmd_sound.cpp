// datatool sound: tones from readable lists, the console's ADPCM files, sound
// banks from readable object lists, and dumps through the engine's readers.

#include "datatool/Command.h"
#include "lib/SoundWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <filesystem>

namespace
{
// Dispatches the sound subcommands, which share one input read at the top and, for synth, vag and
// decode, one output write at the bottom. Those three fill the out buffer, with a SOUND_Wave as
// the form between description, WAV and VAG. The bank and dump branches return early, since one
// writes into a directory and the other prints text.
int Sound(const std::vector<std::string>& args)
{
    std::vector<u8>   in, out;
    std::string       error;
    SOUND_Wave        wave;
    const std::string cmd = args.empty() ? "" : args[0];
    // Dump needs just a file, while the other subcommands also need an output. This guarantees
    // that args[1] exists for the read below and args[2] for the branches that write.
    if (args.size() < 2 || (cmd != "dump" && args.size() < 3))
        return DatatoolUsage("sound synth DESC.txt OUT.wav | vag IN.wav OUT.vag [--loop] [--align N] | "
                             "bank DESC.txt OUTDIR | dump FILE | decode IN.vag OUT.wav");
    if (!TOOLS_ReadFile(args[1], in))
        return DatatoolError("cannot read %s", args[1].c_str());
    const std::string text(in.begin(), in.end());
    if (cmd == "synth" && args.size() == 3)
    {
        if (!SOUND_Synth(text, wave, error))
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
        SOUND_WriteWav(wave, out);
    }
    else if (cmd == "vag")
    {
        bool loop  = false;
        int  align = 512;
        // Options start at index 3, after the subcommand, input and output. The increment inside
        // the --align case consumes its number, so "--align 2048" moves on by two arguments.
        for (size_t i = 3; i < args.size(); ++i)
            if (args[i] == "--loop")
                loop = true;
            else if (args[i] == "--align" && i + 1 < args.size())
                align = std::atoi(args[++i].c_str());
            else
                return DatatoolBadArgument("unknown option %s", args[i].c_str());
        // The encoder runs only if the WAV was read, so the error text belongs to whichever step
        // failed first.
        if (!SOUND_ReadWav(in, wave, error) || !SOUND_MakeVag(wave, loop, align, out, error))
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
    }
    else if (cmd == "decode" && args.size() == 3)
    {
        if (!SOUND_DecodeVag(in, wave, error))
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
        SOUND_WriteWav(wave, out);
    }
    else if (cmd == "bank" && args.size() == 3)
    {
        std::error_code ec;
        // The error_code overload does not throw on a filesystem error, and a directory that
        // already exists is not an error.
        std::filesystem::create_directories(args[2], ec);
        // The description's own directory is passed as the base: "snd/bank.txt" gives "snd", and a
        // bare "bank.txt" gives an empty string.
        if (!SOUND_BuildBank(text, std::filesystem::path(args[1]).parent_path().string(), args[2], error))
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
        return 0;
    }
    else if (cmd == "dump" && args.size() == 2)
    {
        std::string printed;
        if (!SOUND_Dump(args[1], in, printed, error))
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
        std::fputs(printed.c_str(), stdout);
        return 0;
    }
    else
        return DatatoolUsage("sound synth|vag|bank|dump|decode ...");
    // Reached by synth, vag and decode, each with the complete file image in out.
    if (!TOOLS_WriteFile(args[2], out.data(), out.size()))
        return DatatoolError("cannot write %s", args[2].c_str());
    return 0;
}

const DatatoolCommand
    s_Sound("sound",
            "sound synth DESC.txt OUT.wav | vag IN.wav OUT.vag [--loop] [--align N] | bank DESC.txt "
            "OUTDIR | dump FILE | decode IN.vag OUT.wav",
            Sound,
            "sound synth DESC.txt OUT.wav    synthesise a WAV from a description\n"
            "sound vag IN.wav OUT.vag        encode a WAV as a VAG\n"
            "  --loop                        mark the VAG as looping\n"
            "  --align N                     pad the data to N bytes (default 512)\n"
            "sound decode IN.vag OUT.wav     decode a VAG back to a WAV\n"
            "sound bank DESC.txt OUTDIR      build the sound database and bank files\n"
            "sound dump FILE                 print a sound file (database, bank, description or VAG)\n");
} // namespace
