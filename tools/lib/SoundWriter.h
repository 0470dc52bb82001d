// Writers of the sound formats: WAV from readable tone lists, the console's
// ADPCM ("VAGp" files and the stereo stream form), object descriptions
// (".MDF"), the sound database (".ad6"), the mega file ("MDF.BIN") and the
// sound tree, from a readable object list.
#pragma once

#include "base/x_types.h"
#include "lib/SoundSynth.h"

#include <string>
#include <vector>

bool SOUND_ReadWav(const std::vector<u8>& bytes, SOUND_Wave& wave, std::string& error);
void SOUND_WriteWav(const SOUND_Wave& wave, std::vector<u8>& out);
// A "VAGp" file of mono WAVE, or the stereo stream form (8-byte preamble with
// the block align at 4, data from byte 104 in blocks of BLOCKALIGN bytes
// alternating left and right) of stereo WAVE.
bool SOUND_MakeVag(const SOUND_Wave& wave, bool loop, int blockAlign, std::vector<u8>& out, std::string& error);
// Decodes VAG data (either form) through the host's decoder.
bool SOUND_DecodeVag(const std::vector<u8>& vag, SOUND_Wave& wave, std::string& error);

// Builds "sound.ad6", "%07d.MDF" files, "MDF.BIN" and "sound0.tre" in OUTDIR
// from the object list DESC (paths in it are relative to BASEDIR).
bool SOUND_BuildBank(const std::string& desc, const std::string& baseDir, const std::string& outDir,
                     std::string& error);
// Prints a database, description, mega file or VAG header through the
// engine's readers.
bool SOUND_Dump(const std::string& name, const std::vector<u8>& bytes, std::string& out, std::string& error);
