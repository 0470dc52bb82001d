// Object descriptions, data headers and ADPCM blocks from untrusted bytes:
// the item header, the parameter record with its 3D block and override
// table, list entries and listener records, the VAG header parsers and the
// decoder stay inside their buffers.
#include "audio/AudioInstance.h"
#include "audio/ItemObject.h"
#include "audio/PS2_Audio.h"
#include "host/sound.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // A copy of exactly SIZE bytes, so a read past it is seen.
    std::vector<u8> bytes(data, data + size);
    ItemObject      item;
    if (item.LoadItemInfo(bytes.data(), (int)size, 1) && size >= 24)
        item.LoadDigitalParms(bytes.data() + 24, (int)size - 24);
    if (AudioIsListKind(item.m_Kind))
    {
        item.LoadList_Or_Mic_MDFData(bytes.data(), (int)size);
        item.LoadListEntries(size ? data[size - 1] : 0, size & 1);
    }
    float value = 0;
    for (u32 k = 0; k < 16; ++k)
        item.Override(k, value);

    ItemObject header;
    header.m_pParms      = new SL_StreamParms(std::vector<u8>(60, 0).data(), nullptr);
    header.m_ChannelWord = size && (data[0] & 1) ? 2 : 1;
    AudioInstance instance(-1, nullptr, 0);
    instance.m_pItem = &header;
    PS2_GetStreamHeader(&instance, bytes.data(), (int)size);
    PS2_GetSoundMemHeader(&header, bytes.data(), (int)size);
    instance.m_pItem = nullptr;

    s32 history[2] = {0, 0};
    s16 out[28];
    for (size_t at = 0; at + 16 <= size; at += 16)
        HOST_SpuDecodeBlock(bytes.data() + at, history, out);
    return 0;
}
