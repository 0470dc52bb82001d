/*
 * Assembles a link's program in one fixed buffer and copies the finished slots into a new array.
 * Begin must come first for each link, as it clears the slots, error and open run of the previous
 * one; the emitting methods then append, and End closes the program. Errors do not stop the
 * emission but make End return null. The caller owns the returned array.
 */
#include "links/LinkInstructionCompiler.h"

#include "data/GameServices.h"
#include "links/LinkEvent.h"

#include <cstring>
#include <new>

CLinkInstructionCompiler LinkInstructionCompiler;

void CLinkInstructionCompiler::Begin()
{
    m_Used          = 0;
    m_pErrorMessage = nullptr;
    m_OpenRun       = -1;
}

bool CLinkInstructionCompiler::CheckCapacity()
{
    // The last count accepted is 989. The spare slots let AddEvent write two slots after a single
    // check.
    if (m_Used + SPARE < CAPACITY)
        return true;
    GameServices::LogWarning("Link is too complex");
    SetErrorIfNone("Link is too complex");
    return false;
}

CLinkInstruction* CLinkInstructionCompiler::InsertCommand(CLinkCommand::CommandType op, s16 position)
{
    // The spare slots cover an insertion; a full buffer has its error.
    if (m_Used >= CAPACITY)
        return &m_Buffer[CAPACITY - 1].instruction;
    // Skips already written are not adjusted, so a jump across this position has to be pointed
    // after the insertion.
    std::memmove(&m_Buffer[position + 1], &m_Buffer[position], sizeof(CLinkSlot) * (m_Used - position));
    m_Used++;
    m_Buffer[position].pointer     = nullptr;
    m_Buffer[position].instruction = {u8(op), 0, 0};
    return &m_Buffer[position].instruction;
}

s16 CLinkInstructionCompiler::Emit(CLinkCommand::CommandType op)
{
    s16 at                   = m_Used < CAPACITY ? m_Used : s16(CAPACITY - 1);
    m_Buffer[at].pointer     = nullptr;
    m_Buffer[at].instruction = {u8(op), 0, 0};
    CloseRun();
    if (CheckCapacity())
        m_Used++;
    // When room runs out the slot is written but not counted, and the recorded error keeps End
    // from handing out the program.
    return at;
}

void CLinkInstructionCompiler::EmitConditional(const CLinkConditional* conditional)
{
    Emit(CLinkCommand::Conditional);
    if (CheckCapacity())
        m_Buffer[m_Used++].pointer = conditional;
}

void CLinkInstructionCompiler::AddEvent(const CLinkEvent* event)
{
    // The pointers of a run must directly follow its instruction, which is why Emit closes the
    // run. A run of 300 events becomes one of 255 and one of 45.
    if (!event->IsTriggeredOnThisHost() || !CheckCapacity())
        return;
    // A run holds at most a one-byte count of events; a longer run goes on
    // in a new start-events instruction.
    if (m_OpenRun >= 0 && m_Buffer[m_OpenRun].instruction.count < MAX_COUNT)
        m_Buffer[m_OpenRun].instruction.count++;
    else
    {
        m_Buffer[m_Used].pointer     = nullptr;
        m_Buffer[m_Used].instruction = {CLinkCommand::StartEvents, 1, 0};
        m_OpenRun                    = m_Used++;
    }
    m_Buffer[m_Used++].pointer = event;
}

void CLinkInstructionCompiler::AddAllEvents(const CLinkEvent* first)
{
    for (const CLinkEvent* e = first; e; e = e->m_pNext)
        AddEvent(e);
}

CLinkSlot* CLinkInstructionCompiler::End(int& length)
{
    length = 0;
    Emit(CLinkCommand::End);
    // Tested after the end is emitted, because that emission can itself record the error.
    if (m_pErrorMessage)
        return nullptr;
    CLinkSlot* program = new (std::nothrow) CLinkSlot[m_Used];
    if (!program)
        return nullptr;
    std::memcpy(program, m_Buffer, sizeof(CLinkSlot) * m_Used);
    length = m_Used;
    return program;
}
