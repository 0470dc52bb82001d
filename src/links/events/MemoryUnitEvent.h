// Starts a memory-card command; when it completes the game is told and the
// memory-unit cause is raised on every actor of the level that asked.
#pragma once

#include "base/x_string.h"
#include "data/CauseTypes.h"
#include "game/Histories.h"
#include "links/LinkEvent.h"

struct CMemoryUnitData;
struct CProperty;

class CMemoryUnitLinkEvent : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    // The manager's completion callback; the context is the one Apply made.
    static void MemoryUnitCallback(CMemoryUnitData& data, const void* context);
    // A level that goes takes its pending command's completion with it.
    static void RemoveMemoryUnitCallbacks(CLevel* level);
    // The command code of an action; 0 for none.
    static int CommandCode(int action);

    s32           m_ValueSource = 0; // "U": 0 "V", 1 a history value
    s32           m_Action      = 0; // "A"
    s32           m_Value       = 0; // "V"
    CHistoryItem  m_History;         // "hf", "hi"
    x_std::string m_FileName;        // "FNam"

    static const CProperty m_MemberProperties[];

private:
    int CommandValue(const CActor& target) const;
};
