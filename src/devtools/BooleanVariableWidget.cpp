/*
 * Edits an on/off variable held by address, once for an int and once for a bool. Update turns the
 * current value into text before the base class updates, HandleLeft writes the toggled value
 * straight through the pointer, and the two CWidget factories build the widgets and set their
 * inversion.
 */
#include "devtools/BooleanVariableWidget.h"

#include "actors/behaviours/ActorJoystick.h"

namespace
{
// Differing flags give "Yes", so a set value with inversion on reads "No".
const char* YesOrNo(bool set, bool inverted) { return set != inverted ? "Yes" : "No"; }
} // namespace

CBooleanVariableWidget::CBooleanVariableWidget(unsigned int flags, const char* label, int* variable)
    : CTextValuePairWidget(flags | FLAG_FOCUSABLE, label, nullptr), m_pVariable(variable)
{
    CActorJoystick::SetJoystick(*this, CJoystick(CPlatformJoystick::JOYSTICK_0));
}

CBooleanVariableWidget::~CBooleanVariableWidget() = default;

void CBooleanVariableWidget::Update(float dt)
{
    // With a null variable the text is left as it was, and HandleLeft changes nothing.
    if (m_pVariable)
        m_pValue->m_Text = YesOrNo(*m_pVariable != 0, m_Inverted != 0);
    CTextValuePairWidget::Update(dt);
}

int CBooleanVariableWidget::HandleLeft()
{
    if (m_pVariable)
        *m_pVariable = *m_pVariable <= 0 ? 1 : 0;
    return 1;
}

CBooleanVariableWidget2::CBooleanVariableWidget2(unsigned int flags, const char* label, bool* variable)
    : CTextValuePairWidget(flags | FLAG_FOCUSABLE, label, nullptr), m_pVariable(variable)
{
    CActorJoystick::SetJoystick(*this, CJoystick(CPlatformJoystick::JOYSTICK_0));
}

CBooleanVariableWidget2::~CBooleanVariableWidget2() = default;

void CBooleanVariableWidget2::Update(float dt)
{
    if (m_pVariable)
        m_pValue->m_Text = YesOrNo(*m_pVariable, m_Inverted);
    CTextValuePairWidget::Update(dt);
}

int CBooleanVariableWidget2::HandleLeft()
{
    if (m_pVariable)
        *m_pVariable = !*m_pVariable;
    return 1;
}

CWidget* CWidget::BooleanWidget(unsigned int flags, const char* text, int* variable, int inverted)
{
    CBooleanVariableWidget* w = new CBooleanVariableWidget(flags | FLAG_FOCUSABLE, text, variable);
    // Set after construction because the constructor does not take it; it affects the text, not
    // the stored value.
    w->m_Inverted             = inverted;
    return w;
}

CWidget* CWidget::BooleanWidget2(unsigned int flags, const char* text, bool* variable, bool inverted)
{
    CBooleanVariableWidget2* w = new CBooleanVariableWidget2(flags | FLAG_FOCUSABLE, text, variable);
    w->m_Inverted              = inverted;
    return w;
}
