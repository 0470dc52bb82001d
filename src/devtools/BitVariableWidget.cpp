/*
 * Shows and flips the masked bits of a variable whose width is chosen at run time by m_Size.
 * Update fetches the value through Read and tests it against the mask, while HandleLeft, which
 * HandleRight forwards to, writes back at the same width.
 */
#include "devtools/BitVariableWidget.h"

#include "actors/behaviours/ActorJoystick.h"
#include "base/x_types.h"

#include <cstring>

CBitVariableWidget::CBitVariableWidget(unsigned int flags, const char* label, void* variable, int size,
                                       unsigned int mask)
    : CTextValuePairWidget(flags | FLAG_FOCUSABLE, label, nullptr), m_pVariable(variable), m_Size(size), m_Mask(mask)
{
    CActorJoystick::SetJoystick(*this, CJoystick(CPlatformJoystick::JOYSTICK_0));
}

CBitVariableWidget::~CBitVariableWidget() = default;

unsigned int CBitVariableWidget::Read() const
{
    if (!m_pVariable)
        return 0;
    switch (m_Size)
    {
    case 1:
        return *(const u8*)m_pVariable;
    case 2:
    {
        u16 v;
        // Copying bytes instead of casting the pointer lets the variable sit at an unaligned
        // address.
        std::memcpy(&v, m_pVariable, sizeof(v));
        return v;
    }
    case 4:
    {
        u32 v;
        std::memcpy(&v, m_pVariable, sizeof(v));
        return v;
    }
    default:
        return 0;
    }
}

void CBitVariableWidget::Update(float dt)
{
    m_pValue->m_Text = (Read() & m_Mask) ? "Yes" : "No";
    CTextValuePairWidget::Update(dt);
}

int CBitVariableWidget::HandleLeft()
{
    if (!m_pVariable)
        return 1;
    switch (m_Size)
    {
    // Each masked bit flips on its own, so mixed bits stay mixed: 0x5 with mask 0x6 becomes 0x3.
    case 1:
        *(u8*)m_pVariable ^= (u8)m_Mask;
        break;
    case 2:
    {
        // The cast drops mask bits above the low 16.
        const u16 v = (u16)(Read() ^ m_Mask);
        std::memcpy(m_pVariable, &v, sizeof(v));
        break;
    }
    case 4:
    {
        const u32 v = Read() ^ m_Mask;
        std::memcpy(m_pVariable, &v, sizeof(v));
        break;
    }
    default:
        break;
    }
    return 1;
}
