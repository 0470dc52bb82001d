// WAV files from untrusted bytes, as datatool reads them: chunks are read
// within the file, and an accepted short wave encodes to ADPCM and decodes
// back through the host's decoder.
#include "lib/SoundWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const std::vector<u8> bytes(data, data + size);
    SOUND_Wave            wave;
    std::string           error;
    if (!SOUND_ReadWav(bytes, wave, error) || wave.samples.size() > 1 << 14)
        return 0;
    std::vector<u8> vag;
    if (SOUND_MakeVag(wave, true, 64, vag, error))
    {
        SOUND_Wave back;
        SOUND_DecodeVag(vag, back, error);
    }
    return 0;
}
