/*
 * Loads actor types from plain or compiled files into one owning list and finds them by a linear,
 * case-blind name search. Loading checks the file's first bytes to choose the parser, then appends
 * the types it yields. Removal takes two steps: RemoveReferences drops a level's hold on the
 * types, and a later DeleteUnusedTypes frees those left without a holder.
 */
#include "actors/ActorTypeList.h"

#include "actors/ActorTypeInfo.h"
#include "base/x_strfuncs.h"
#include "data/CompiledTextFileParser.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"

#include <cstring>

namespace
{
// The four bytes that begin a compiled type file.
const char kCompiledPrefix[]     = "\x01"
                                   "atr";
const int  kCompiledPrefixLength = (int)std::strlen(kCompiledPrefix);
} // namespace

CActorTypeList g_ActorTypeList(nullptr);

CActorTypeList::CActorTypeList(const char* fileName)
{
    m_Types.reserve(EXPECTED_TYPES);
    if (fileName)
        AddTypeInfoFromFile(fileName);
}

CActorTypeList::~CActorTypeList()
{
    for (auto it = m_Types.rbegin(); it != m_Types.rend(); ++it)
        delete *it;
}

CActorTypeInfo* CActorTypeList::AddTypeInfoFromFile(const char* fileName)
{
    const x_std::string  full = GameServices::DataFileName(fileName);
    CPlainTextFileParser plain;
    if (!plain.Load(full.c_str()))
    {
        GameServices::LogWarning("** ERROR ** Unable to read actor types from \"%s\"", full.c_str());
        return nullptr;
    }
    const char* data   = static_cast<const char*>(plain.RawData());
    int         length = plain.RawDataLength();

    // Every type of the file joins the list; the last one is the answer.
    std::vector<CActorTypeInfo*> earlier;
    CActorTypeInfo*              type = nullptr;
    // A compiled file starts with byte 1 and "atr"; its parser gets only what follows, so a
    // 100-byte file passes on 96 bytes. Shorter or different data is parsed as plain text.
    if (data && length >= kCompiledPrefixLength &&
        std::memcmp(data, kCompiledPrefix, (size_t)kCompiledPrefixLength) == 0)
    {
        CCompiledTextFileParser compiled;
        if (!compiled.OpenStream(data + kCompiledPrefixLength, length - kCompiledPrefixLength, fileName))
        {
            GameServices::LogWarning("Unable to open compiled .atr file: %s", full.c_str());
            return nullptr;
        }
        type = CActorTypeInfo::Load(compiled, &earlier);
    }
    else
        type = CActorTypeInfo::Load(plain, &earlier);
    for (CActorTypeInfo* t : earlier)
        AddTypeInfo(t);
    // Goes in after the earlier ones, so FindType prefers an earlier type when names repeat; null,
    // from a file without types, is ignored.
    AddTypeInfo(type);
    return type;
}

void CActorTypeList::AddTypeInfo(CActorTypeInfo* type)
{
    if (!type)
        return;
    // Erasing doesn't shrink the capacity, so the warning comes once, when a push first outgrows
    // the limit: with exactly 1000 reserved, at the 1001st type.
    bool hadRoom = m_Types.capacity() <= EXPECTED_TYPES;
    m_Types.push_back(type);
    if (hadRoom && m_Types.capacity() > EXPECTED_TYPES)
        GameServices::LogWarning("Actor type list exceeded expected limit of %i", (int)EXPECTED_TYPES);
}

CActorTypeInfo* CActorTypeList::FindType(const char* name) const
{
    if (!name)
        return nullptr;
    for (CActorTypeInfo* t : m_Types)
        if (x_stricmp(t->Name(), name) == 0)
            return t;
    return nullptr;
}

void CActorTypeList::DeleteUnusedTypes()
{
    for (size_t i = 0; i < m_Types.size();)
    {
        CActorTypeInfo* t = m_Types[i];
        if (t->m_ReferenceCount == 0 && !t->m_pFirstLevel)
        {
            // The next type moves into slot i, so i must not advance here.
            m_Types.erase(m_Types.begin() + (std::ptrdiff_t)i);
            delete t;
        }
        else
            ++i;
    }
}

void CActorTypeList::RemoveReferences(const CLevel* level)
{
    for (CActorTypeInfo* t : m_Types)
        t->RemoveReference(level);
}
