// The audio driver's start on an arbitrary database and mega file: the
// start succeeds or fails, and every lookup of the mega file stays inside it.
#include "audio/AudioDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 18)
        return 0;
    std::vector<u8> bytes(data, data + size);
    u32             version = 0;
    s32             count = 0, word12 = 0;
    if (AudioDriver::CheckDatabase(bytes.data(), (s32)size, &version, &count, &word12) == 0)
    {
        AudioDriver d;
        d.m_ObjectCount = count;
        // Sized as the driver sizes it: no spare byte to hide an overread.
        const size_t cache = 6 * (size_t)count;
        d.m_pTypeCache     = new u8[cache ? cache : 1];
        std::memcpy(d.m_pTypeCache, bytes.data() + 16, cache);
        for (int id = -1; id <= count; ++id)
            (void)(d.GetTypeFromCache(id) + d.GetFlagsFromCache(id));
    }
    // The same bytes as a mega file, in a buffer of exactly the file's size
    // as the driver reads it; the driver refuses one shorter than its header.
    if (size < AUDIO_MEGA_HEADER)
        return 0;
    AudioDriver mega;
    mega.m_MegaLoaded   = 1;
    mega.m_MegaLength   = (s32)size;
    mega.m_pMegaBuffer  = new u8[size];
    mega.m_pMegaRecords = mega.m_pMegaBuffer + AUDIO_MEGA_HEADER;
    std::memcpy(mega.m_pMegaBuffer, data, size);
    for (int id = -1; id < (int)(size / 16) + 2; ++id)
    {
        const u8*   chunk   = mega.Get_MegaMDF_DataBufferChunk_By_ObjectID(id);
        const u32   bytesOf = mega.Get_MegaMDF_DataChunkSize_By_ObjectID(id);
        volatile u8 sum     = 0;
        for (u32 i = 0; chunk && i < bytesOf; ++i)
            sum = (u8)(sum + chunk[i]);
        mega.Get_Frequency_From_MegaMDF(id);
        mega.Get_BlockAlign_From_MegaMDF(id);
    }
    return 0;
}
