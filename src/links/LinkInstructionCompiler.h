// Link programs: a flat array of 32-bit slots, each an instruction or a
// pointer to a conditional or event. Jumps and skips count slots from the
// instruction that holds them. One compiler serves every link in turn.
#pragma once

#include "base/x_types.h"

class CLinkEvent;
class CLinkConditional;

struct CLinkCommand
{
    enum CommandType : u8
    {
        End         = 1,
        Jump        = 2,
        JumpIfTrue  = 3,
        JumpIfFalse = 4,
        Conditional = 5,
        And         = 6,
        Or          = 7,
        Not         = 8,
        StartEvents = 9,
    };
};

struct CLinkInstruction
{
    u8  op;
    u8  count; // operands of and/or, event pointers of start-events
    s16 skip;
};

// One program slot.
union CLinkSlot
{
    CLinkInstruction instruction;
    const void*      pointer;
};

class CLinkInstructionCompiler
{
public:
    enum
    {
        CAPACITY  = 1000,
        SPARE     = 10,
        MAX_COUNT = 255, // the widest one-byte count
    };

    void Begin();
    // Room for another emission; else logs and records "Link is too complex".
    bool CheckCapacity();
    // Moves the slots from position on up by one and writes the instruction
    // there.
    CLinkInstruction* InsertCommand(CLinkCommand::CommandType op, s16 position);
    void              AddEvent(const CLinkEvent* event);
    void              AddAllEvents(const CLinkEvent* first);
    // Appends the end; a new array of the program's slots (its length in
    // length), or null when an error is recorded.
    CLinkSlot*  End(int& length);
    const char* ErrorMessage() const { return m_pErrorMessage; }

    // Writes an instruction at the end and closes the open run; its
    // position.
    s16  Emit(CLinkCommand::CommandType op);
    void EmitConditional(const CLinkConditional* conditional);
    void CloseRun() { m_OpenRun = -1; }
    // Points the instruction at position's skip at target.
    void PointAt(s16 position, s16 target) { m_Buffer[position].instruction.skip = s16(target - position); }
    CLinkInstruction& At(s16 position) { return m_Buffer[position].instruction; }
    s16               Used() const { return m_Used; }
    void              SetError(const char* message) { m_pErrorMessage = message; }
    void              SetErrorIfNone(const char* message)
    {
        if (!m_pErrorMessage)
            m_pErrorMessage = message;
    }

private:
    CLinkSlot   m_Buffer[CAPACITY];
    s16         m_Used          = 0;
    const char* m_pErrorMessage = nullptr;
    s16         m_OpenRun       = -1; // the start-events instruction the next event joins
};

extern CLinkInstructionCompiler LinkInstructionCompiler;
