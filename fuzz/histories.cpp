// History index and history files from untrusted bytes: the bytes before the
// first NUL are the index, those after it the history file "h" (without a
// NUL, the whole input is both). Every item the files give must read, set,
// add and reset inside its history.
#include "game/Histories.h"

#include "FuzzDataFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const uint8_t* nul   = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t   index = nul ? size_t(nul - data) : size;
    const uint8_t* file  = nul ? nul + 1 : data;
    const size_t   bytes = nul ? size - index - 1 : size;
    MemoryFiles    files;
    FuzzAddDataFile(files, "history.txt", data, index);
    FuzzAddDataFile(files, "h", file, bytes);
    FuzzAddDataFile(files, "h.hst", file, bytes);

    CHistories histories("history.txt");
    for (const CHistory* h : histories.m_List)
    {
        for (int item = -1; item <= h->Count() + 1; ++item)
        {
            const u32 id = histories.FindHistoryItem(h->m_FileName.c_str(), (u16)item);
            histories.Set(id, item * 3, item & 1, item & 2);
            histories.Add(id, -7);
            (void)histories.Value(id);
            (void)histories.ItemName(id);
            (void)h->GetItemDefaultValue(item);
            (void)(h->ItemSaveFlagSet(item) || h->ItemPersistentFlagSet(item));
        }
        (void)histories.Value(CHistories::AdjustItemWithClone(u32(h->m_Number) << 16 | 1, 1));
    }
    histories.Reset(1);
    histories.Reset(0);
    return 0;
}
