// A scrolling list of text lines shown in a fixed number of rows; Up and
// Down move the selection (without wrapping) and the window follows it;
// accept writes the selected line's index out.
#pragma once

#include "actors/engine/Widget.h"
#include "base/x_string.h"

#include <vector>

class CDebugTextListWidget : public CWidget
{
public:
    // ROWS child rows; UNUSED is kept and never read; SELECTION (may be
    // null) receives the position on accept.
    CDebugTextListWidget(unsigned int flags, int rows, int* unused, int* selection);
    ~CDebugTextListWidget() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    int  HandleUp() override;
    int  HandleDown() override;
    int  HandleAccept() override;

    void Add(const char* line);
    // Selects line I (clamped to the lines) and scrolls it into the rows.
    void SetPosition(int i);

    int                   m_Position   = 0;
    int                   m_FirstShown = 0;
    int                   m_RowCount   = 0;
    x_std::strings        m_Lines;
    int*                  m_pUnused    = nullptr;
    int*                  m_pSelection = nullptr;
    std::vector<CWidget*> m_Rows; // the children, in order
};
