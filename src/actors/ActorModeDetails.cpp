#include "actors/ActorModeDetails.h"

#include "data/TextFileParser.h"

#include <cstddef>

// The offset of a member of a class with virtual functions: the compilers
// this builds with lay such classes out plainly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CActorModeDetails::m_MemberProperties[] = {
           {"m_f", CProperty::TYPE_INT, (int)offsetof(CActorModeDetails, m_Flags), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
const u32 kModeButtons[12] = {0, 0x8, 0x2, 0x1, 0x4, 0x400, 0x800, 0x1000, 0x2000, 0x10, 0x40, 0x80};
} // namespace

u32 CActorModeDetails::MapModeButtonToJoystickButton(int index)
{
    return index >= 0 && index < 12 ? kModeButtons[index] : 0;
}

int CActorModeDetails::ParseProperty(CTextFileParser& parser)
{
    if (parser.GetProperty(this, m_MemberProperties))
        return 1;
    int n = 0;
    if (parser.GetInteger("m_pc", &n))
    {
        // Controllers are numbered from 1 in files; 0 means none.
        m_Controller = n ? n - 1 : 8;
        return 1;
    }
    if (parser.GetInteger("m_pb", &n))
    {
        m_Button = MapModeButtonToJoystickButton(n);
        return 1;
    }
    if (parser.GetInteger("m_ps", &n))
    {
        m_SecondButton = MapModeButtonToJoystickButton(n);
        return 1;
    }
    return 0;
}
