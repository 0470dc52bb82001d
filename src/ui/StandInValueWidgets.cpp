// The menu items that edit an int or a float.
// Stand-in until the numeric edit widgets: left and right step the value by
// its step within its bounds, and the value is not shown.
#include "ui/Widget.h"

namespace
{
template <class T> class CStandInValueWidget : public CWidget
{
public:
    CStandInValueWidget(unsigned int flags, const char* text, T* variable, T minimum, T maximum, T step)
        : CWidget(flags | FLAG_FOCUSABLE, text), m_pVariable(variable), m_Minimum(minimum), m_Maximum(maximum),
          m_Step(step)
    {
    }
    int HandleLeft() override { return Step(-1); }
    int HandleRight() override { return Step(1); }

private:
    int Step(int direction)
    {
        if (!m_pVariable)
            return 1;
        const T v    = (T)(*m_pVariable + direction * m_Step);
        *m_pVariable = v < m_Minimum ? m_Minimum : v > m_Maximum ? m_Maximum : v;
        return 1;
    }
    T* m_pVariable;
    T  m_Minimum, m_Maximum, m_Step;
};
} // namespace

CWidget* CWidget::IntegerWidget(unsigned int flags, const char* text, int* variable, const char*, int minimum,
                                int maximum)
{
    return new (std::nothrow) CStandInValueWidget<int>(flags, text, variable, minimum, maximum, 1);
}

CWidget* CWidget::FloatWidget(unsigned int flags, const char* text, float* variable, const char*, float step,
                              float minimum, float maximum)
{
    return new (std::nothrow) CStandInValueWidget<float>(flags, text, variable, minimum, maximum, step);
}
