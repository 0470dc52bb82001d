/*
 * Edits an int or float variable through its pointer. Update prints the current value each time,
 * so changes made elsewhere show up too. HandleLeft and HandleRight scale the step by the held
 * buttons, work in the type given by Wide, narrow the result and then apply the bounds. The
 * CWidget factory functions choose the default format and create the editors.
 */
#include "ui/NumericVariableWidget.h"

#include "actors/behaviours/ActorJoystick.h"
#include "base/x_printf.h"
#include "ui/VariableEditWidgets.h"

#include <climits>
#include <cstdarg>

namespace
{
// A step that moves nothing: below 1 for an int, not above 0 for a float.
bool StepMovesNothing(long long delta) { return delta < 1; }
// Written as a negation so that NaN also counts as moving nothing.
bool StepMovesNothing(double delta) { return !(delta > 0.0); }

// The int sum is worked out wide and kept in range, so that no step overflows.
int   Narrow(long long v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : (int)v; }
float Narrow(double v) { return (float)v; }

// The general template has no body, so the step handlers compile only for int and float.
template <class T> struct Wide;
template <> struct Wide<int>
{
    typedef long long type;
};
template <> struct Wide<float>
{
    typedef double type;
};

// The caller's format, bounded by the buffer.
void PrintBounded(char* out, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    x_vsnprintf(out, size, format, args);
    va_end(args);
}
// The overloads choose the argument type; the format must hold a single conversion that fits it,
// such as %i for an int or %5.1f for a float.
void Print(char* out, int size, const char* format, int v) { PrintBounded(out, size, format, v); }
void Print(char* out, int size, const char* format, float v) { PrintBounded(out, size, format, (double)v); }
} // namespace

// Only the format pointer is kept, so the string must outlive the widget. The value text is passed
// as null here and filled in by Update.
template <class T>
CNumericVariableWidget<T>::CNumericVariableWidget(unsigned int flags, const char* label, const char* format,
                                                  T* variable, T minimum, T maximum, T step)
    : CTextValuePairWidget(flags | FLAG_FOCUSABLE, label, nullptr), m_pVariable(variable), m_Minimum(minimum),
      m_Maximum(maximum), m_Step(step), m_Format(format)
{
    CActorJoystick::SetJoystick(*this, CJoystick(CPlatformJoystick::JOYSTICK_0));
}

template <class T> CNumericVariableWidget<T>::~CNumericVariableWidget() = default;

template <class T> void CNumericVariableWidget<T>::Update(float dt)
{
    CTextValuePairWidget::Update(dt);
    if (!m_pVariable || !m_Format)
        return;
    char text[128];
    Print(text, (int)sizeof(text), m_Format, *m_pVariable);
    m_pValue->m_Text = text;
}

// With bounds 0 and 10, a value of 1 and a delta of 5 give -4, which wraps to exactly 10; the
// excess is dropped. Equal bounds switch the check off.
template <class T> int CNumericVariableWidget<T>::HandleLeft()
{
    typedef typename Wide<T>::type W;
    const W delta = (W)m_Step * VariableEditWidgets::DecrementFactor(VariableEditWidgets::HeldButtons(*this));
    if (!m_pVariable || StepMovesNothing(delta))
        return 1;
    const T old  = *m_pVariable;
    *m_pVariable = Narrow((W)old - delta);
    if (m_Minimum != m_Maximum && *m_pVariable < m_Minimum)
    {
        // Distinct bounds wrap round; reversed ones only refuse to go lower.
        *m_pVariable = m_Minimum < m_Maximum ? m_Maximum : old;
        RestartAutoRepeat();
    }
    return 1;
}

// Only ordered bounds limit the way up: with 0 and 10, a value of 8 and a delta of 5 give 13,
// which wraps to 0. Equal or reversed bounds never wrap here.
template <class T> int CNumericVariableWidget<T>::HandleRight()
{
    typedef typename Wide<T>::type W;
    const W delta = (W)m_Step * VariableEditWidgets::IncrementFactor(VariableEditWidgets::HeldButtons(*this));
    if (!m_pVariable || StepMovesNothing(delta))
        return 1;
    *m_pVariable = Narrow((W)*m_pVariable + delta);
    if (m_Minimum<m_Maximum&& * m_pVariable> m_Maximum)
    {
        *m_pVariable = m_Minimum;
        RestartAutoRepeat();
    }
    return 1;
}

// The member definitions are in this .cpp, so these lines supply the code that the header's extern
// template declarations promise. Another type would need its own line here and its own Wide.
template class CNumericVariableWidget<int>;
template class CNumericVariableWidget<float>;

CWidget* CWidget::FloatWidget(unsigned int flags, const char* text, float* variable, const char* format, float step,
                              float minimum, float maximum)
{
    // The limits sit just under 0.01 and 0.1, so a step of 0.001 gets three decimals, 0.01 two and
    // 0.1 one.
    if (!format)
        format = step <= 0.009f ? "%7.3f" : step <= 0.09f ? "%6.2f" : "%5.1f";
    return new CNumericVariableWidget<float>(flags | FLAG_FOCUSABLE, text, format, variable, minimum, maximum, step);
}

// The step is fixed at 1, so the held-button factor alone sets how far a press moves.
CWidget* CWidget::IntegerWidget(unsigned int flags, const char* text, int* variable, const char* format, int minimum,
                                int maximum)
{
    return new CNumericVariableWidget<int>(flags | FLAG_FOCUSABLE, text, format ? format : "%i", variable, minimum,
                                           maximum, 1);
}
