// A one-line yes/no question: the question, then "Yes" and "No" to its
// right; Left and Right move between the two (wrapping); accept runs the
// chosen answer's callback and cancel the cancel callback, and either ends
// the question.
#pragma once

#include "actors/engine/Widget.h"

class CCompactTwoChoiceWidget : public CWidget
{
public:
    typedef void (*Callback)(CWidget&);

    // Focus starts on yes when CHOICE is not 0, else on no. Null answer
    // texts give "Yes  " and "No   ".
    CCompactTwoChoiceWidget(const char* question, CWidget* owner, int choice, Callback yes, Callback no,
                            Callback cancel, const char* yesText, const char* noText);
    ~CCompactTwoChoiceWidget() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    int HandleAccept() override;
    int HandleCancel() override;

    Callback m_pYesCallback;
    Callback m_pNoCallback;
    Callback m_pCancelCallback;
    CWidget* m_pOwner; // what the callbacks are given
    CWidget* m_pYes;
    CWidget* m_pNo;

private:
    // The owner, or the question itself when it has none.
    CWidget& CallbackArgument() { return m_pOwner ? *m_pOwner : *this; }
};
