// One audio object, shared by every instance of its id: the item header of
// its description, its parameter block and where its data lie. The readers
// take the size of what they are given and never read past it.
#pragma once

#include "audio/SL_Parms.h"
#include "base/x_types.h"

enum AudioKind : u32
{
    AUDIO_KIND_SAMPLE   = 0,
    AUDIO_KIND_STREAM   = 32,
    AUDIO_KIND_LIST     = 128, // 128 to 131
    AUDIO_KIND_LIST_END = 131,
    AUDIO_KIND_MIC      = 136,
    AUDIO_KIND_NULL     = 255,
};

enum AudioFlags : u32
{
    AUDIO_FLAG_STOP_REMOVE = 0x02,
    AUDIO_FLAG_3D          = 0x20,
    AUDIO_FLAG_SURROUND    = 0x40,
    AUDIO_FLAG_OVERRIDES   = 0x80,
};

enum
{
    AUDIO_ITEM_HEADER_BYTES = 24,
    AUDIO_VAG_HEADER_BYTES  = 48,
    AUDIO_STEREO_DATA_START = 104, // preamble, two headers
    AUDIO_MAX_OVERRIDES     = 8,
};

bool AudioIsListKind(u32 kind); // 128-131, 135, 137, 138
// The size of the parameter record on disc for KIND with FLAGS; -1 for kinds
// without one.
int AudioRecordSize(u32 kind, u32 flags);

class ItemObject
{
public:
    ItemObject() = default;
    ~ItemObject();
    ItemObject(const ItemObject&)            = delete;
    ItemObject& operator=(const ItemObject&) = delete;

    // Fills the item from the 24-byte header of DATA (SIZE bytes). A header
    // that is cut short, or data sizes below their headers, make a null
    // object; returns 1 when the header was read, else 0.
    int LoadItemInfo(const void* data, int size, int id);
    // Builds the parameter block from RECORD (SIZE bytes to the end of the
    // description): the record size, or -1 when nothing was built (null and
    // unknown kinds, a record cut short, which makes the item null).
    int LoadDigitalParms(const void* record, int size);
    int LoadList_Or_Mic_MDFData(const void* data, int size);
    // Decodes the kept description's list entries into 12-byte records (id,
    // weight, three value slots, mode), dropping those whose mode-2 value is
    // neither 0 nor LOADVALUE unless KEEPALL; what the description announces
    // beyond its size is dropped with a warning. Returns the entries kept,
    // which become the item count.
    int  LoadListEntries(s32 loadValue, bool keepAll = false);
    void ReleaseDigitalParms();
    void ReleaseDataMemory();
    // Drops one reference; the last one destroys the item (and clears the
    // driver's slot for its id).
    void ItemObjectDestroyer(bool);
    // The override value of parameter NAME; false when the table has none.
    bool Override(u32 name, float& value) const;
    void MakeNull();

    u8           m_Loaded       = 0;
    u8           m_Created      = 0;
    s32          m_Id           = -1;
    u8*          m_pDescription = nullptr;
    s32          m_SourceId     = -1;
    u32          m_Kind         = AUDIO_KIND_NULL;
    u32          m_ChannelWord  = 0; // first byte: channel count
    s32          m_DataSize     = 0;
    u32          m_Category     = 0;
    u32          m_Flags        = 0;
    SL_Parms*    m_pParms       = nullptr; // samples, streams and lists
    SL_ParmsMic* m_pMicParms    = nullptr; // listener objects
    s32          m_RefCount     = 0;
    u32          m_Lock         = 0;
    s32          m_BaseOffset   = 0;
    s32          m_DescSize     = 0;
    u32          m_SpuAddress   = 0;
    u32          m_TreeHandle   = 0;
    u8*          m_pOverrides   = nullptr; // s32 count, then {u32 name, f32 value}
    u8           m_Stereo       = 0;
    u8*          m_pListEntries = nullptr; // 12-byte records

    int Channels() const { return (int)(m_ChannelWord & 0xFF); }
};
