/*
 * Loads a group's messages on first access and hands out pointers into their buffer. Load tries
 * the file in the language folder first and then the plain one, judging each attempt by the
 * message count, since a failed read leaves the group empty. The failure flag and the count
 * together decide in Ensure whether an access reads the files again. Pointers from the text
 * methods hold only until the messages are unloaded or reloaded.
 */
#include "data/text/TextGroup.h"

#include "base/x_strfuncs.h"
#include "data/GameServices.h"

#include <cstring>

namespace
{
// Channel-0 notes of the debug print, which prints nothing in this build.
void DebugNote(const char*, ...) {}
} // namespace

bool CTextGroup::Load(const char* name)
{
    // Naming the file already loaded, in any letter case, costs no read.
    if (m_Messages.Count() >= 1 && name && !x_stricmp(name, m_FileName.c_str()))
    {
        m_LoadFailed = 0;
        return true;
    }
    if (name)
        m_FileName = name;
    if (!LoadLanguageVersion() && !LoadNormalVersion())
    {
        GameServices::LogWarning("Unable to read text group messages from %s", m_FileName.c_str());
        m_LoadFailed = 1;
        return false;
    }
    m_LoadFailed = 0;
    return true;
}

bool CTextGroup::LoadLanguageVersion()
{
    const char* folder = GameServices::LanguageFolder();
    if (!folder)
        return false;
    x_std::string name = m_FileName;
    // The folder goes in before the last separator of either kind: "text\a.dat" with folder "fr"
    // becomes "text\fr\a.dat". A name without a separator has no language version here.
    const u32     back = name.rfind('\\'), slash = name.rfind('/');
    u32           at = back;
    if (at == x_std::string::npos || (slash != x_std::string::npos && slash > at))
        at = slash;
    if (at == x_std::string::npos)
        return false;
    x_std::string inserted("\\");
    inserted += folder;
    name.insert(at, inserted);
    m_Messages.LoadCompiledGroup(GameServices::DataFileName(name.c_str()));
    return m_Messages.Count() >= 1;
}

bool CTextGroup::LoadNormalVersion()
{
    m_Messages.LoadCompiledGroup(GameServices::DataFileName(m_FileName.c_str()));
    if (m_Messages.Count() < 1)
        return false;
    DebugNote("Loaded messages from text group: %s (%i messages)\n", m_FileName.c_str(), (int)m_Messages.Count());
    return true;
}

void CTextGroup::Unload()
{
    m_Messages.Clear();
    m_Messages.Compact(100, 30);
}

bool CTextGroup::Ensure() const
{
    // After a failed load the flag stops each access from trying the files again; an explicit Load
    // still does. Unload leaves the flag alone, so a group that had loaded is read again at its
    // next use.
    if (m_Messages.Count() == 0 && !m_LoadFailed)
        const_cast<CTextGroup*>(this)->Load(nullptr);
    return true;
}

const char* CTextGroup::Text(u16 number) const { return TextThatCanBeChangedWithExtremeCaution(number); }

u32 CTextGroup::TextRoom(u16 number) const
{
    Ensure();
    // The empty text of a missing message is one byte.
    return number == 0 || number > m_Messages.Count() ? 1 : m_Messages.StringRoom(number);
}

char* CTextGroup::TextThatCanBeChangedWithExtremeCaution(u16 number) const
{
    static char s_Empty[1] = {0};
    Ensure();
    if (number == 0 || number > m_Messages.Count())
    {
        WarnAboutMissingMessage(number);
        // The byte is shared and handed out as writable, so a caller may have changed it since the
        // last miss.
        s_Empty[0] = 0;
        return s_Empty;
    }
    return const_cast<CIndexedStringGroup&>(m_Messages).MutableString(number);
}

void CTextGroup::WarnAboutMissingMessage(u16 number) const
{
    GameServices::LogWarning("Can't find message %i in group '%s'", (int)number, m_FileName.c_str());
}
