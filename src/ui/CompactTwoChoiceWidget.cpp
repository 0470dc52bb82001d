/*
 * Builds the question as three children and turns accept or cancel into a call of the matching
 * callback. m_pFocus links the two halves: the constructor points it at one answer, the base class
 * moves it, and HandleAccept compares it with m_pYes and m_pNo. The base handler runs after the
 * callback, since that is where the question ends.
 */
#include "ui/CompactTwoChoiceWidget.h"

CCompactTwoChoiceWidget::CCompactTwoChoiceWidget(const char* question, CWidget* owner, int choice, Callback yes,
                                                 Callback no, Callback cancel, const char* yesText, const char* noText)
    : CWidget(FLAG_FOCUSABLE | FLAG_LEFT_RIGHT_WRAP | FLAG_QUIT_AFTER_CANCEL | FLAG_QUIT_AFTER_ACCEPT |
                  FLAG_END_ON_QUIT,
              nullptr),
      m_pYesCallback(yes), m_pNoCallback(no), m_pCancelCallback(cancel), m_pOwner(owner)
{
    AddChild(TextWidget(0, question, nullptr));
    m_pYes = TextWidget(FLAG_FOCUSABLE | FLAG_RIGHT_OF_PREVIOUS, yesText ? yesText : "Yes  ", nullptr);
    m_pNo  = TextWidget(FLAG_FOCUSABLE | FLAG_RIGHT_OF_PREVIOUS, noText ? noText : "No   ", nullptr);
    // Each answer is placed to the right of the previous child, so the order of these calls is the
    // order on the line.
    AddChild(m_pYes);
    AddChild(m_pNo);
    ChangeFocus(choice ? m_pYes : m_pNo);
}

CCompactTwoChoiceWidget::~CCompactTwoChoiceWidget() = default;

int CCompactTwoChoiceWidget::HandleAccept()
{
    if (m_pFocus == m_pYes && m_pYesCallback)
        m_pYesCallback(CallbackArgument());
    else if (m_pFocus == m_pNo && m_pNoCallback)
        m_pNoCallback(CallbackArgument());
    return CWidget::HandleAccept();
}

int CCompactTwoChoiceWidget::HandleCancel()
{
    if (m_pCancelCallback)
        m_pCancelCallback(CallbackArgument());
    return CWidget::HandleCancel();
}
