// One group of numbered messages: a compiled string group loaded on first
// use from the current language's folder or, failing that, from the file
// itself. Messages are stored in the font encoding, byte for byte.
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"
#include "data/text/StringGroup.h"

class CTextGroup
{
public:
    CTextGroup() {}
    ~CTextGroup() {}

    void SetFileName(const char* name) { m_FileName = name ? name : ""; }
    // Loads the messages; null keeps the present file name and always reads.
    bool Load(const char* name);
    bool LoadLanguageVersion();
    bool LoadNormalVersion();
    void Unload();

    // The message's text; the empty text (with a warning) for a number the
    // group does not have, null for a listed number without text.
    const char* Text(u16 number) const;
    // The bytes readable at Text(NUMBER): a 16-bit text must stop there.
    u32   TextRoom(u16 number) const;
    char* TextThatCanBeChangedWithExtremeCaution(u16 number) const;
    u16   LastNumber() const { return (u16)m_Messages.Count(); }
    void  WarnAboutMissingMessage(u16 number) const;

    s16                 m_Number = 0;
    x_std::string       m_FileName;
    CIndexedStringGroup m_Messages;
    u8                  m_LoadFailed = 0;

private:
    // Loads on first use; false when there is nothing to read from.
    bool Ensure() const;
};
