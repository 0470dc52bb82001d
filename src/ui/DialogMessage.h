// One dialog message box and the record that describes it.
#pragma once

#include "base/x_math.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "ui/Widget.h"

#include <new>

class CLinkEvent;

class CDialogMessage : public CWidget
{
public:
    // The box as a link event describes it, in this order.
    struct CInformation
    {
        s32           m_Type   = 0; // "dm_t"
        float         m_X      = 0.0f;
        float         m_Y      = 0.0f;
        float         m_ScaleX = 1.0f; // "w_sx"
        float         m_ScaleY = 1.0f; // "w_sy"
        float         m_Life   = 0.0f; // "dm_l"
        s32           m_Height = 0;    // "dm_h"
        s32           m_Font   = 0;
        x_std::string m_N; // "dm_n"
        x_std::string m_P; // "dm_p"
        x_std::string m_B; // "dm_b"
        s32           m_TextId      = 0;
        color         m_FontColor   = color(255, 255, 255, 255);
        s32           m_HistoryItem = 0;
        u8            m_RO          = 0;
        // The link's own play-sound event, which outlives the box it starts.
        const CLinkEvent* m_pPlaySound         = nullptr;
        u8                m_SourceDisplayLayer = 0;
    };

    CDialogMessage() : CWidget(0, nullptr) {}

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CWidget::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Stand-in until the interface code shows dialog boxes: installing and
    // removing only mark the box as shown or not.
    void Install() { m_Installed = 1; }
    void Remove() { m_Installed = 0; }

    CInformation m_Information;
    int          m_Installed = 0;
};
