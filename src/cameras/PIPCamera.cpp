/*
 * Runs a small second view on top of the main one: it turns screen fractions into a pixel
 * rectangle, applies that to the view and animates it as the camera is switched on and off. Setup
 * works out the rectangle and builds the effects the properties ask for; turning on or off then
 * only changes mode, and the mode callbacks drive the list of effects until all are complete. Zoom
 * and fade share the camera's pixel rectangle, alpha and time in mode, so the rectangle must be
 * computed before an effect or the field of view reads it.
 */
#include "cameras/PIPCamera.h"

#include "actors/ActorMode.h"
#include "data/TextFileParser.h"
#include "engine/PS2_Engine.h"
#include "game/Game.h"
#include "game/level/Level.h"

#include <algorithm>
#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each row ties a property name to a field by byte offset, so the type given must match the
// field's own type. The row with a null name ends the table.
const CProperty        CPIPCamera::m_properties[] = {
           {"L", CProperty::TYPE_FLOAT, int(offsetof(CPIPCamera, m_Left)), nullptr},
           {"T", CProperty::TYPE_FLOAT, int(offsetof(CPIPCamera, m_Top)), nullptr},
           {"R", CProperty::TYPE_FLOAT, int(offsetof(CPIPCamera, m_Right)), nullptr},
           {"B", CProperty::TYPE_FLOAT, int(offsetof(CPIPCamera, m_Bottom)), nullptr},
           {"xos", CProperty::TYPE_FLOAT, int(offsetof(CPIPCamera, m_ZoomSpeedX)), nullptr},
           {"yos", CProperty::TYPE_FLOAT, int(offsetof(CPIPCamera, m_ZoomSpeedY)), nullptr},
           {"ft", CProperty::TYPE_FLOAT, int(offsetof(CPIPCamera, m_FadeTime)), nullptr},
           {"xfov", CProperty::TYPE_FLOAT, int(offsetof(CPIPCamera, m_XFOV)), nullptr},
           {"bs", CProperty::TYPE_INT, int(offsetof(CPIPCamera, m_BorderSize)), nullptr},
           {"bc", CProperty::TYPE_INT, int(offsetof(CPIPCamera, m_BorderColor)), nullptr},
           {"fc", CProperty::TYPE_INT, int(offsetof(CPIPCamera, m_FadeColor)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

// Idle has no callbacks, so nothing here runs until the mode changes. Only closing has an exit
// callback, which takes the camera out of the level.
const CActorModeInfo CPIPCamera::m_modeTable[] = {
    {MODE_IDLE, "Idle", nullptr, nullptr, nullptr, 100, 0, nullptr},
    {MODE_OPEN, "Open", &CPIPCamera::SetupOpenMode, &CPIPCamera::AdvanceOpenMode, nullptr, 100, 0, nullptr},
    {MODE_CLOSE, "Close", &CPIPCamera::SetupCloseMode, &CPIPCamera::AdvanceCloseMode, &CPIPCamera::ExitCloseMode, 100,
     0, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

namespace
{
// With no game object the size falls back to 640 by 448, so the pixel sums still work.
int         ScreenWidth() { return g_Game ? g_Game->ScreenWidth() : 640; }
int         ScreenHeight() { return g_Game ? g_Game->ScreenHeight() : 448; }
CPIPCamera& AsPIP(CActor& actor) { return static_cast<CPIPCamera&>(actor); }
// Unpacks red from the lowest byte up to alpha in the highest: 0xFF000080 gives red 128, green 0,
// blue 0, alpha 255.
color       ColourOf(u32 rgba) { return color(u8(rgba), u8(rgba >> 8), u8(rgba >> 16), u8(rgba >> 24)); }
} // namespace

// Drops the effect pointers without deleting them, so it suits only an object that owns no effects
// yet, as when the constructor calls it.
void CPIPCamera::Initialize()
{
    m_Effects.clear();
    m_pZoomEffect = nullptr;
    m_pFadeEffect = nullptr;
    m_Left = m_Top = m_Right = m_Bottom = 0.0f;
    std::fill(m_PixelViewport, m_PixelViewport + 4, 0);
    m_OpenAlpha  = 1.0f;
    m_ZoomSpeedX = m_ZoomSpeedY = 0.0f;
    m_FadeTime                  = 0.1f;
    m_BorderSize                = 0;
    m_BorderColor               = 0;
    // Left open by the design: black flash, the view's own field of view.
    m_FadeColor = 0;
    m_XFOV      = 0.0f;
}

CPIPCamera::~CPIPCamera()
{
    // Each effect leaves the list before it is deleted, so the list never holds a dead pointer.
    // Only the zoom and fade effects are owned here; others passed to AddEffect stay the caller's
    // to delete. A null pointer is harmless, since AddEffect never stores one.
    RemoveEffect(m_pFadeEffect);
    delete m_pFadeEffect;
    RemoveEffect(m_pZoomEffect);
    delete m_pZoomEffect;
}

bool CPIPCamera::ParseProperty(CTextFileParser& parser)
{
    // The table above is tried first; CActor sees only the properties it did not take.
    return parser.GetProperty(this, m_properties) || CActor::ParseProperty(parser);
}

const CActorModeInfo* CPIPCamera::ModeTable() const { return m_modeTable; }

// Effects are set up and updated in the order they were added. Duplicates are not checked for, and
// RemoveEffect takes out just the first match.
void CPIPCamera::AddEffect(CPIPCameraEffect* effect)
{
    if (effect)
        m_Effects.push_back(effect);
}

void CPIPCamera::RemoveEffect(CPIPCameraEffect* effect)
{
    const auto it = std::find(m_Effects.begin(), m_Effects.end(), effect);
    if (it != m_Effects.end())
        m_Effects.erase(it);
}

bool CPIPCamera::AllEffectsAreComplete() const
{
    // An empty list counts as complete, so a camera without effects leaves the open mode at its
    // first advance.
    return std::none_of(m_Effects.begin(), m_Effects.end(), [](const CPIPCameraEffect* e) { return e->IsActive(); });
}

void CPIPCamera::SetupLookAt()
{
    ClearLookAtPositions();
    AddLookAtPosition(m_Position + ForwardInWorld() * 100.0f, 1.0f, PRIORITY_LOW, 0, nullptr);
}

void CPIPCamera::ComputePixelViewport()
{
    const float w = float(ScreenWidth()), h = float(ScreenHeight());
    // The casts drop the fraction: a left of 0.26 on a 640-wide screen is 166.4 and becomes 166.
    m_PixelViewport[0] = int(m_Left * w);
    m_PixelViewport[1] = int(m_Top * h);
    m_PixelViewport[2] = int(m_Right * w);
    m_PixelViewport[3] = int(m_Bottom * h);
}

void CPIPCamera::SetViewViewport(int left, int top, int right, int bottom)
{
    RecomputeStaleMatrices();
    m_View.SetViewport(left, top, right, bottom);
}

// Returns 0 before there is a mode, which matches none of the MODE_ values.
int CPIPCamera::CurrentMode() const { return m_pMode ? m_pMode->m_CurrentId : 0; }

float CPIPCamera::TimeInMode() const { return m_pMode ? m_pMode->m_TimeInMode : 0.0f; }

void CPIPCamera::FadeColour(float& r, float& g, float& b) const
{
    // The top byte is ignored: 0x0000FF gives red 1 and no green or blue.
    const u32 c = u32(m_FadeColor);
    r           = float(c & 0xFF) / 255.0f;
    g           = float((c >> 8) & 0xFF) / 255.0f;
    b           = float((c >> 16) & 0xFF) / 255.0f;
}

void CPIPCamera::Setup()
{
    SetupLookAt();
    ComputePixelViewport();
    SetViewViewport(m_PixelViewport[0], m_PixelViewport[1], m_PixelViewport[2], m_PixelViewport[3]);
    // At -1 the angle follows the rectangle's share of the screen, with 90 degrees for full width:
    // 320 pixels of 640 give 45 degrees. At 0 neither branch runs and the angle stays as it was.
    if (m_XFOV == -1.0f)
        SetXFOVRadians(float(m_PixelViewport[2] - m_PixelViewport[0]) * 90.0f / float(ScreenWidth()) * X_DEG_TO_RAD);
    else if (m_XFOV != 0.0f)
        SetXFOVRadians(m_XFOV * X_DEG_TO_RAD);
    SetMode(MODE_IDLE);
    CBlendedCamera::Setup();
    // The null tests keep a second Setup from adding the same effect twice. One positive zoom
    // speed is enough for a zoom, and a fade time of 0 still makes a fade.
    if (!m_pZoomEffect && (m_ZoomSpeedX > 0.0f || m_ZoomSpeedY > 0.0f))
    {
        m_pZoomEffect = new CPIPZoomEffect;
        AddEffect(m_pZoomEffect);
    }
    if (!m_pFadeEffect && m_FadeTime >= 0.0f)
    {
        m_pFadeEffect = new CPIPFadeEffect;
        AddEffect(m_pFadeEffect);
    }
}

void CPIPCamera::TurnOn()
{
    SetMode(MODE_OPEN);
    if (m_pLevel)
    {
        // This camera first, every camera the level had behind it.
        const std::vector<CCamera*> before = m_pLevel->m_Cameras;
        // The list was copied first because this call may change it. Skipping this camera in the
        // loop keeps it from being added twice if it was already there.
        m_pLevel->SetCamera(this);
        for (CCamera* c : before)
            if (c != this)
                m_pLevel->AddCamera(c);
    }
    CActor::TurnOn();
}

void CPIPCamera::TurnOff()
{
    // Closing starts only for a camera that has been set up; the base class is told either way.
    if (m_PrivateFlags & PRIVATE_SET_UP)
    {
        if (m_pLevel)
            m_pLevel->RemoveCamera(this);
        SetMode(MODE_CLOSE);
    }
    CActor::TurnOff();
}

void CPIPCamera::SetupOpenMode(CActor& actor)
{
    CPIPCamera& c = AsPIP(actor);
    for (CPIPCameraEffect* e : c.m_Effects)
        e->HandleOpenSetup(c);
}

void CPIPCamera::AdvanceOpenMode(CActor& actor, float dt)
{
    CPIPCamera& c = AsPIP(actor);
    // Finished effects are skipped, so a short one holds its end state while a longer one runs on.
    for (CPIPCameraEffect* e : c.m_Effects)
        if (e->IsActive())
            e->HandleOpenUpdate(c, dt);
    if (c.AllEffectsAreComplete())
        c.SetMode(MODE_IDLE);
}

void CPIPCamera::SetupCloseMode(CActor& actor)
{
    CPIPCamera& c = AsPIP(actor);
    // With nothing to animate the camera goes straight to idle, and returns at once because the
    // mode has already changed.
    if (c.m_Effects.empty())
    {
        c.SetMode(MODE_IDLE);
        return;
    }
    for (CPIPCameraEffect* e : c.m_Effects)
        e->HandleCloseSetup(c);
}

void CPIPCamera::AdvanceCloseMode(CActor& actor, float dt)
{
    CPIPCamera& c = AsPIP(actor);
    for (CPIPCameraEffect* e : c.m_Effects)
        e->HandleCloseUpdate(c, dt);
    if (c.AllEffectsAreComplete())
        c.SetMode(MODE_IDLE);
}

void CPIPCamera::ExitCloseMode(CActor& actor)
{
    CPIPCamera& c = AsPIP(actor);
    if (c.m_pLevel)
        c.m_pLevel->RemoveCamera(&c);
}

void CPIPCamera::HandleLevelPreRender()
{
    RecomputeStaleMatrices();
    // A copy is widened for the border, leaving the camera's own viewport untouched.
    view frame = m_View;
    if (m_pLevel && m_pLevel->m_RenderPhase == 2)
    {
        int l, t, r, b;
        frame.GetViewport(l, t, r, b);
        // A border of 2 turns 100 to 300 into 98 to 302. The larger area is filled first and the
        // inner one painted black over it, so only the rim keeps the border colour. Depth is reset
        // to 1.0 in both areas, and m_View is left as the active view.
        frame.SetViewport(l - m_BorderSize, t - m_BorderSize, r + m_BorderSize, b + m_BorderSize);
        ENG_SetActiveView(frame);
        ENG_FillZBufferArea(ENG_AREA_VIEWPORT, 1.0f);
        ENG_FillScreenArea(ENG_AREA_VIEWPORT, ColourOf(u32(m_BorderColor)));
        ENG_SetActiveView(m_View);
        ENG_FillZBufferArea(ENG_AREA_VIEWPORT, 1.0f);
        ENG_FillScreenArea(ENG_AREA_VIEWPORT, color(0, 0, 0, 255));
    }
    CCamera::HandleLevelPreRender();
}

// ---- Zoom -------------------------------------------------------------------

void CPIPCamera::CPIPZoomEffect::HandleOpenSetup(CPIPCamera& camera)
{
    // Recomputed because closing overwrites the pixel rectangle with its own shrunken target.
    camera.ComputePixelViewport();
    const int*  p  = camera.m_PixelViewport;
    const float hw = float(p[2] - p[0]) * 0.5f, hh = float(p[3] - p[1]) * 0.5f;
    // Starts as a box two pixels across at the centre: edges 100 and 300 give a half width of 100,
    // so 199 and 201.
    m_Viewport[0] = float(p[0]) + hw - 1.0f;
    m_Viewport[1] = float(p[1]) + hh - 1.0f;
    m_Viewport[2] = float(p[2]) - hw + 1.0f;
    m_Viewport[3] = float(p[3]) - hh + 1.0f;
    camera.SetViewViewport(int(m_Viewport[0]), int(m_Viewport[1]), int(m_Viewport[2]), int(m_Viewport[3]));
    m_Complete = 0;
}

void CPIPCamera::CPIPZoomEffect::HandleCloseSetup(CPIPCamera& camera)
{
    m_Complete    = 0;
    const float w = float(ScreenWidth()), h = float(ScreenHeight());
    // The start comes from the screen fractions, the full rectangle, while the pixel rectangle is
    // turned into the two-pixel target that Blend moves towards.
    m_Viewport[0]  = camera.m_Left * w;
    m_Viewport[1]  = camera.m_Top * h;
    m_Viewport[2]  = camera.m_Right * w;
    m_Viewport[3]  = camera.m_Bottom * h;
    int*        p  = camera.m_PixelViewport;
    const float hw = float(p[2] - p[0]) * 0.5f, hh = float(p[3] - p[1]) * 0.5f;
    const int   target[4] = {int(float(p[0]) + hw - 1.0f), int(float(p[1]) + hh - 1.0f), int(float(p[2]) - hw + 1.0f),
                             int(float(p[3]) - hh + 1.0f)};
    std::copy(target, target + 4, p);
}

void CPIPCamera::CPIPZoomEffect::Blend(CPIPCamera& camera, float dt)
{
    const int*  target = camera.m_PixelViewport;
    // Each step covers a share of the remaining gap, so movement slows near the target: a speed of
    // 4 with dt 0.05 covers a tenth of it. Left and right use the x speed, top and bottom the y
    // speed.
    const float fx = dt * camera.m_ZoomSpeedX * 0.5f, fy = dt * camera.m_ZoomSpeedY * 0.5f;
    m_Viewport[0] += (float(target[0]) - m_Viewport[0]) * fx;
    m_Viewport[2] += (float(target[2]) - m_Viewport[2]) * fx;
    m_Viewport[1] += (float(target[1]) - m_Viewport[1]) * fy;
    m_Viewport[3] += (float(target[3]) - m_Viewport[3]) * fy;
    int r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = int(x_round(m_Viewport[i], 1.0f));
    // An empty or inverted box is not applied; the view keeps its last viewport and the effect
    // stays active.
    if (!(r[0] < r[2] && r[1] < r[3]))
        return;
    camera.SetViewViewport(r[0], r[1], r[2], r[3]);
    const int mode = camera.CurrentMode();
    // The test uses the rounded edges, since the blended values only approach the target and might
    // never equal it.
    if (r[2] - r[0] < 5 || (mode == MODE_CLOSE && r[3] - r[1] < 5) ||
        (mode == MODE_OPEN && std::equal(r, r + 4, target)))
        m_Complete = 1;
}

// ---- Fade -------------------------------------------------------------------

void CPIPCamera::CPIPFadeEffect::HandleOpenSetup(CPIPCamera& camera)
{
    m_Alpha    = 0.0f;
    m_Complete = 0;
    camera.SetAlpha(0.0f);
    if (camera.m_pLevel)
    {
        float r, g, b;
        camera.FadeColour(r, g, b);
        camera.m_pLevel->ActivateScreenFlash(r, g, b, 1.0f, 0.0f, 0.0f, camera.m_FadeTime, 100.0f, camera.m_Position,
                                             &camera);
    }
}

void CPIPCamera::CPIPFadeEffect::HandleOpenUpdate(CPIPCamera& camera, float dt)
{
    m_Alpha += dt * camera.m_FadeTime * (camera.m_OpenAlpha - m_Alpha);
    // Time in the mode ends the fade, not the alpha reached; a fade time of 0 ends it on the first
    // update.
    if (camera.TimeInMode() >= camera.m_FadeTime)
        m_Complete = 1;
    camera.SetAlpha(m_Alpha);
}

void CPIPCamera::CPIPFadeEffect::HandleCloseSetup(CPIPCamera& camera)
{
    m_Complete = 0;
    if (camera.m_pLevel)
    {
        float r, g, b;
        camera.FadeColour(r, g, b);
        // The fade time goes one argument earlier than in the opening flash, and the argument
        // after it is 0.
        camera.m_pLevel->ActivateScreenFlash(r, g, b, 1.0f, 0.0f, camera.m_FadeTime, 0.0f, 100.0f, camera.m_Position,
                                             &camera);
    }
    m_Alpha = camera.Alpha();
}

void CPIPCamera::CPIPFadeEffect::HandleCloseUpdate(CPIPCamera& camera, float dt)
{
    m_Alpha += dt * camera.m_FadeTime * (0.0f - m_Alpha);
    if (camera.TimeInMode() >= camera.m_FadeTime)
        m_Complete = 1;
}
