// The resource system's shared pieces: one entry of a manager's table, the
// loaded-PAK record, and the free functions that find entries by name.
#pragma once

#include "base/x_types.h"
#include "host/arena.h"

#include <vector>

// Entry states other than a loaded object's location.
enum : unsigned int
{
    RESOURCE_EMPTY    = 0xFFFD, // no resource; the slot may be reused
    RESOURCE_RESERVED = 0xFFFE, // referenced, nothing loaded
    RESOURCE_LOADING  = 0xFFFF, // a load was started and has not completed
};

class CPAKFileData;

struct CReferenceCountedResource
{
    unsigned int         m_RefCount;
    unsigned int         m_State; // one of the values above, or the object's memory key (its address for PAK entries)
    unsigned int         m_Size;  // bytes this resource's load allocated
    unsigned int         m_Key;   // CRC-32 of the cleaned file name
    addr32<CPAKFileData> m_pPAK;  // the PAK it was registered from, or null

    bool IsEmpty() const { return m_State == RESOURCE_EMPTY; }
    bool IsLoaded() const { return m_State < RESOURCE_EMPTY || m_State > RESOURCE_LOADING; }
};
static_assert(sizeof(CReferenceCountedResource) == 20, "five 32-bit words");

typedef std::vector<CReferenceCountedResource> ResourceTable;

// A PAK file loaded into memory. The data are owned by the record; what is
// built inside them goes with them.
class CPAKFileData
{
public:
    CPAKFileData(unsigned int ownerTag, unsigned int key) : m_OwnerTag(ownerTag), m_Key(key) {}
    CPAKFileData(const CPAKFileData&)            = delete;
    CPAKFileData& operator=(const CPAKFileData&) = delete;
    // Derived records release their data (FreeMemory) in their destructor.
    virtual ~CPAKFileData() = default;
    // Obtains the data block; true when the data exist.
    virtual bool AllocateMemory(unsigned int size) = 0;
    // Releases the data block and everything built inside it.
    virtual void FreeMemory() = 0;

    u8*          m_pData    = nullptr;
    unsigned int m_Size     = 0;
    unsigned int m_OwnerTag = 0;
    unsigned int m_Key      = 0;
    unsigned int m_RefCount = 1;
};

// Name cleaning as the tree-file manager does it.
void ResourceSystem_CleanFileName(const char* name, char* cleaned);
// CRC-32 of the cleaned name (a null name counts as empty).
unsigned int ResourceSystem_NameKey(const char* name);
// Index of the first non-empty entry with the name's key; -1 when none.
int ResourceSystem_FindFilename(const char* name, const ResourceTable& table);
int ResourceSystem_FindKey(unsigned int key, const ResourceTable& table);
// Index of the first empty slot; -1 when none.
int ResourceSystem_FindEmptySlot(const ResourceTable& table);

typedef void (*ResourceWarningCallback)(char* format, ...);
void                           ResourceSystem_SetWarningCallback(ResourceWarningCallback callback);
extern ResourceWarningCallback s_ResourceWarningCallback;

// The resource system's error print; silent.
void DebugErrorMsg(const char* format, ...);

// Warns that the KIND file NAME is empty when it is there with no bytes: a
// load of it got no data, as for a missing file, which is not warned of.
void ResourceSystem_WarnIfEmpty(const char* kind, const char* name);

// Reads a whole file into a buffer from the scratch stack when enough stays
// free there, else from the heap, and hands it to CALLBACK; (null, 0) when
// it cannot be opened.
typedef void (*ResourceLoadCallback)(const void* data, unsigned int bytes, void* context);
void ResourceSystem_ReadWholeFile(const char* name, ResourceLoadCallback callback, void* context);
