/*
 * Keeps a countdown in seconds and rewrites the widget's text from it on each update, running or
 * not. The start time comes in through the property table, Begin copies it into the remaining
 * time, and name causes switch the running flag or copy it again. Properties must be parsed before
 * Begin, or the clock stands at 0 until a reset.
 */
#include "ui/CountdownWidget.h"

#include "base/x_strfuncs.h"
#include "data/CauseTypes.h"
#include "data/TextFileParser.h"

#include <cstddef>
#include <cstdio>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CCountdownWidget::m_MemberProperties[] = {
           {"CST", CProperty::TYPE_FLOAT, int(offsetof(CCountdownWidget, m_StartTime)), nullptr},
           {nullptr, CProperty::TYPE_NONE, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CCountdownWidget::ParseProperty(CTextFileParser& parser)
{
    if (const CProperty* row = parser.FindProperty(m_MemberProperties))
        return parser.GetProperty(this, *row);
    return CWidget::ParseProperty(parser);
}

void CCountdownWidget::Begin()
{
    CWidget::Begin();
    m_Remaining = m_StartTime;
}

// Names match without regard to case. A reset leaves m_Running alone, so a running clock goes on
// from the full time.
void CCountdownWidget::HandleCause(short cause, CActor* other, const void* data)
{
    if (cause == CAUSE_NAME && data)
    {
        const char* name = (const char*)data;
        if (x_stricmp(name, "start") == 0)
            m_Running = 1;
        else if (x_stricmp(name, "stop") == 0)
            m_Running = 0;
        else if (x_stricmp(name, "reset") == 0)
            m_Remaining = m_StartTime;
    }
    CActor::HandleCause(cause, other, data);
}

void CCountdownWidget::Update(float dt)
{
    CWidget::Update(dt);
    if (m_Running)
    {
        m_Remaining -= dt;
        if (m_Remaining < 0.0f)
            m_Remaining = 0.0f;
    }
    // Minutes are not wrapped into hours.
    const int m = (int)(m_Remaining / 60.0f);
    const int s = (int)(m_Remaining - 60.0f * (float)m);
    // 75.5 seconds give m = 1, s = 15 and f = 4530 % 60 = 30, shown as "01:15:30".
    const int f = ((int)(60.0f * m_Remaining)) % 60;
    char      text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", m, s, f);
    m_Text = text;
}
