// The texts that development builds show about an actor: its one-line
// identification, its multi-line summary and text drawn over it.
#include "actors/Actor.h"
#include "actors/ActorInstanceValues.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "base/x_math.h"
#include "cameras/Camera.h"
#include "collision/BasicPhysics.h"
#include "collision/physics/GroundInfo.h"
#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/level/Level.h"

namespace
{
// Contact bits of m_CollisionStatus as the summary shows them.
void CollisionStatusText(u8 status, char out[5])
{
    // Within the first two columns the lower bit wins, so 0x3 shows '.', not '^'. A status of 0x12
    // gives "^ ~ ": four characters, with blanks holding the unused columns.
    out[0] = (status & 0x1) ? '.' : (status & 0x2) ? '^' : ' ';
    out[1] = (status & 0x4) ? '|' : (status & 0x8) ? '/' : ' ';
    out[2] = (status & 0x10) ? '~' : ' ';
    out[3] = (status & 0x20) ? 'o' : ' ';
    out[4] = 0;
}

// Any font of the game serves for debug text.
const CFont* DebugFont()
{
    if (!g_Game || !g_Game->m_pFonts)
        return nullptr;
    // Takes the first font present among ids 0 to 15. Null means nothing can be drawn, and the
    // caller returns.
    for (s32 id = 0; id < 16; ++id)
        if (const CFont* font = g_Game->m_pFonts->Font(id))
            return font;
    return nullptr;
}
} // namespace

// Hands out static buffers in rotation, so several results can be used in one format call. A text
// is overwritten after ID_TEXT_BUFFERS further calls, so a caller that keeps it longer must copy
// it. An actor named gate with run-time name g1 and type Door reads 'gate'[g1](Door).
const char* CActor::IdText() const
{
    static char s_Buffers[ID_TEXT_BUFFERS][ID_TEXT_SIZE];
    static int  s_Next = 0;
    char*       text   = s_Buffers[s_Next];
    s_Next             = (s_Next + 1) % ID_TEXT_BUFFERS;
    const char* end    = text + ID_TEXT_SIZE;
    char*       p      = text;
    *p                 = 0;
    if (!m_DebugName.empty())
        p = SummaryAppend(p, end, "'%s'", m_DebugName.c_str());
    if (!m_RunTimeName.empty())
        p = SummaryAppend(p, end, "[%s]", m_RunTimeName.c_str());
    if (m_pTypeInfo && *m_pTypeInfo->Name())
        SummaryAppend(p, end, "(%s)", m_pTypeInfo->Name());
    return text;
}

// Writes the sections switched on in the debug settings, or all of them under m_AllInfo, and
// returns the end of the text so that a caller can append more. The compact argument changes only
// how health is printed.
char* CActor::Summarize(char* buffer, int size, int compact) const
{
    if (!buffer || size <= 0)
        return buffer;
    const char* end = buffer + size;
    char*       p   = buffer;
    *p              = 0;
    if (m_TypeFlags & 0x800)
        return p;
    const DebugSettings::CActorSummarySettings& s   = DebugSettings::ActorSummary;
    const bool                                  all = s.m_AllInfo;

    if (all || s.m_Name)
        p = SummaryAppend(p, end, "%s[%s]\n", m_DebugName.c_str(), m_RunTimeName.c_str());
    if ((all || s.m_Type) && m_pTypeInfo)
        p = SummaryAppend(p, end, "%s\n", m_pTypeInfo->Name());
    if (all || s.m_ModeAndHealth)
    {
        // The start of the line is remembered so that the newline is written only if mode, loops
        // or health printed something.
        char*     line = p;
        const int id   = m_pMode ? m_pMode->m_CurrentId : 0;
        // The mode's name is preferred to its number, and with neither a name nor a nonzero id the
        // mode is left out.
        if (*ModeName())
            p = SummaryAppend(p, end, "M:%s", ModeName());
        else if (id != 0)
            p = SummaryAppend(p, end, "M:%i", id);
        if (const int loops = AnimationLoopNumber())
            p = SummaryAppend(p, end, " AL:%i", loops);
        const CActorHealth* health = CActorHealth::Find(*this);
        // Health of 7.25 out of 10 prints as " H:7/10" when compact and as " H: 7.25/10.00"
        // otherwise.
        if (health && health->m_Health > 0.0f)
            p = SummaryAppend(p, end, compact ? " H:%1.0f/%1.0f" : " H:%5.2f/%5.2f", double(health->m_Health),
                              double(health->m_MaxHealth));
        if (p != line)
            p = SummaryAppend(p, end, "\n");
    }
    if (all || s.m_CarrierPathGround)
    {
        p                         = SummaryAppend(p, end, " ");
        const CGroundInfo* ground = CGroundInfo::Find(*this);
        if (ground && ground->m_Tracking)
        {
            if (ground->m_HasGround)
            {
                // The angle between the ground normal and straight up, in degrees: a normal with y
                // of 1 gives 0, and y of 0.5 gives 60.
                const float slope = 57.295776f * x_acos(ground->m_GroundNormal.y);
                p                 = SummaryAppend(p, end, "G=%4.1f", double(slope));
            }
            else
                p = SummaryAppend(p, end, "G=<>  ");
        }
        if (m_CollisionStatus)
        {
            char contacts[5];
            CollisionStatusText(m_CollisionStatus, contacts);
            p = SummaryAppend(p, end, "[%s]", contacts);
        }
        p = SummaryAppend(p, end, "\n");
    }
    if (all || s.m_Metrics)
    {
        p               = SummaryAppend(p, end, "pos[%6.2f,%6.2f,%6.2f]\n", double(m_Position.x), double(m_Position.y),
                                        double(m_Position.z));
        const vector3 v = m_pPhysics ? m_pPhysics->m_Velocity : vector3(0.0f, 0.0f, 0.0f);
        // The same velocity turned into the actor's own axes for the second bracket. An actor
        // without physics shows zeros in both.
        const vector3 local = UnscaledLocalDirection(v);
        p = SummaryAppend(p, end, "vel[%5.2f,%5.2f,%5.2f] [%5.2f,%5.2f,%5.2f]\n", double(v.x), double(v.y), double(v.z),
                          double(local.x), double(local.y), double(local.z));
        if (Alpha() != 1.0f)
            p = SummaryAppend(p, end, " alpha:%5.3f", double(Alpha()));
    }
    if (all || s.m_Miscellaneous)
    {
        p                                  = SummaryAppend(p, end, "0x%p", (const void*)this);
        const CActorInstanceValues* values = g_Game ? g_Game->m_pActorInstanceValues : nullptr;
        if (const int value = values ? values->FindValue(*this) : 0)
            p = SummaryAppend(p, end, " iv:%i ", value);
        p = SummaryAppend(p, end, "\n");
        for (int kind = 0; kind < CActorBehaviour::KIND_COUNT; ++kind)
            for (const CActorBehaviour* b = m_Behaviours[kind]; b && p < end - 1; b = b->Next())
            {
                char* before = p;
                p            = b->Summarize(p, int(end - p));
                if (p != before)
                    p = SummaryAppend(p, end, "\n");
            }
    }
    return p;
}

// Returns false when the point is nearer than 1 or beyond the limit along the view's z. In that
// case screen and scale are not set and must not be used.
bool CActor::DebugTextPlacement(view& v, const vector3& point, int scaleWithDistance, vector3& screen, float& scale)
{
    vector3 inView;
    v.ConvertPoint(view::VIEW, inView, view::WORLD, point);
    const float d     = inView.z;
    // The configured distance can widen the limit but not bring it below 20.
    const float limit = DebugSettings::ActorSummary.m_Distance > 20.0f ? DebugSettings::ActorSummary.m_Distance : 20.0f;
    if (d < 1.0f || d > limit)
        return false;
    v.PointToScreen(view::WORLD, point, screen);
    scale = 1.0f;
    if (scaleWithDistance)
    {
        const float k = limit < 30.0f ? 0.7f : 0.3f;
        // Runs linearly from 1.1 at distance 1 down to k at the limit. With a limit of 20, k is
        // 0.7, and a point at 10.5 is halfway and gets 0.9.
        scale         = 1.1f + (k - 1.1f) * (d - 1.0f) / (limit - 1.0f);
    }
    return true;
}

void CActor::DisplayDebugMessage(const char* text, float seconds)
{
    if (m_pLevel)
        m_pLevel->DisplayDebugMessage(text, seconds);
}

void CActor::RenderDebugTextOverActor(const char* text, int scaleWithDistance) const
{
    if (!text || !*text || !m_pLevel || !m_pLevel->m_pCurrentCamera)
        return;
    CCamera* camera = m_pLevel->m_pCurrentCamera;
    camera->ObjectToWorld();
    view    v = camera->m_View;
    vector3 screen;
    float   scale;
    // The text is anchored one unit above the actor's position.
    if (!DebugTextPlacement(v, m_Position + vector3(0.0f, 1.0f, 0.0f), scaleWithDistance, screen, scale))
        return;
    const CFont* font = DebugFont();
    if (!font)
        return;
    float width, height;
    font->GetSize(text, width, height);
    // Half the scaled size is subtracted to centre the text on the point: a width of 200 at scale
    // 0.9 starts 90 to the left.
    font->PrintString(v, screen.x - 0.5f * width * scale, screen.y - 0.5f * height * scale, text, scale, scale, 0, 0, 0,
                      0, nullptr, nullptr);
}
