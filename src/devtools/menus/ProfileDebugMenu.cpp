/*
 * Builds a debug menu page whose rows edit the shared profiling settings in DebugSettings in
 * place, and which can time a few math and actor functions on the spot. The constructor lays out
 * the rows and keeps pointers to those that open a submenu; HandleAccept compares the focused row
 * with these pointers to decide what to open. The static Create functions fill a submenu on
 * demand. The speed submenus run their benchmarks while being filled, so the first accept on such
 * a row blocks until the loops finish, and later accepts show or hide the same figures.
 */
#include "devtools/menus/ProfileDebugMenu.h"

#include "base/EventTimer.h"
#include "base/x_time.h"
#include "debug/DebugI.h"
#include "debug/DebugSettings.h"
#include "devtools/BitVariableWidget.h"

#include <climits>

int CProfileDebugMenu::m_MathTestIterations  = 1000000;
// Four tests each run this many iterations, so opening the actor speeds makes 80 million calls at
// this default.
int CProfileDebugMenu::m_ActorTestIterations = 20000000;

namespace
{
// Where the loops leave their sums so that the timed calls are kept.
volatile float s_SpeedTestSink = 0.0f;

// A speed-test container: a hidden plain row under its entry, filled once.
CWidget* MakeSpeedsSubmenu(CWidget* entry, CStandardDebugMenu::SubmenuBuilder build)
{
    // A null entry or a failed allocation gives null. HandleAccept then still holds a null pointer
    // and tries again on the next accept.
    if (!entry)
        return nullptr;
    CWidget* container = CWidget::TextWidget(CStandardDebugMenu::ENTRY_FLAGS, nullptr, nullptr);
    if (!container)
        return nullptr;
    // Hidden at first because HandleAccept toggles the container straight after this call; if it
    // started active, the accept that created it would hide it again.
    container->SetActive(0);
    // This call runs the benchmarks, not just the row setup, so it takes as long as all the loops
    // together.
    build(*container);
    entry->AddChild(container);
    return container;
}

// Null is accepted because MakeSpeedsSubmenu may have failed just before.
void ToggleSpeedsSubmenu(CWidget* container)
{
    if (container)
        container->SetActive(container->IsHidden() ? 1 : 0);
}

// Times LOOP under a timer of its own.
template <class Loop> s64 TimeSpeedTest(const char* name, Loop loop)
{
    CEventTimer timer(name, nullptr);
    timer.Start();
    // The loop runs within this statement, between Start and TrueEnd. The time covers the loop's
    // own counter, argument stepping and summing too, so a result lies somewhat above the bare
    // cost of the call.
    s_SpeedTestSink = s_SpeedTestSink + loop();
    timer.TrueEnd();
    // The ticks are read from m_SavedTotal after both TrueEnd and Restart, so keep the three lines
    // in this order.
    timer.Restart();
    return timer.m_SavedTotal;
}

// The two points and threshold the distance tests move each step.
struct CDistanceTestState
{
    // All coordinates start at zero, so the first comparison sees two equal points. Ignoring
    // rounding, after i steps dx is 0.0003 * i, dz is 0.0001 * i and t is 0.1 + 0.0001 * i. The
    // points thus drift apart faster than the threshold grows, and a run covers hits first and
    // misses later.
    float ax = 0.0f, ay = 0.0f, az = 0.0f, bx = 0.0f, by = 0.0f, bz = 0.0f, t = 0.1f;
    void  Step()
    {
        t += 0.0001f;
        ax += 0.0001f;
        ay -= 0.0001f;
        az += 0.0002f;
        // Both y values fall by the same amount from the same start, so dy stays zero throughout.
        bx -= 0.0002f;
        by -= 0.0001f;
        bz += 0.0001f;
    }
};

// Puts the actor in one of two poses for the transform tests. Both branches set rotation and scale
// in full because one actor is reused, and the plain pose must undo what the rotated one left.
void PlaceSpeedTestActor(CActor& actor, bool rotated)
{
    actor.SetPosition(12.0f, -18.0f, 2222.0f);
    if (rotated)
    {
        actor.SetRotations(0.30892327f, -1.7278759f, 0.30194193f);
        actor.SetScale(1.1f, 2.01f, 0.7f);
    }
    else
    {
        actor.SetRotations(0.0f, 0.0f, 0.0f);
        actor.SetScale(1.0f, 1.0f, 1.0f);
    }
    // The refresh is forced here, before the timer starts, rather than left for the timed loop.
    actor.ForceRefresh();
}
} // namespace

// Returns null when the allocation fails, since the nothrow form of new is used.
CWidget* CProfileDebugMenu::Make() { return new (std::nothrow) CProfileDebugMenu(CJoystick()); }

CProfileDebugMenu::CProfileDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    DebugSettings::CPerformanceSettings& p = DebugSettings::Performance;
    AddRow(*this, TextWidget(0, "Profile", nullptr));
    AddRow(*this, IntegerWidget(ENTRY_FLAGS, "Update details", &p.m_UpdateDetails, nullptr, 0, 10));
    AddRow(*this, IntegerWidget(ENTRY_FLAGS, "Render details", &p.m_RenderDetails, nullptr, 0, 10));
    AddRow(*this, IntegerWidget(ENTRY_FLAGS, "Init. details", &p.m_InitDetails, nullptr, 0, 10));
    AddRow(*this, BooleanWidget2(ENTRY_FLAGS, "Detailed info", &p.m_DetailedInfo, false));
    AddRow(*this, BooleanWidget2(ENTRY_FLAGS, "Support systems", &p.m_SupportSystems, false));
    AddRow(*this, BooleanWidget2(ENTRY_FLAGS, "Collision counts", &p.m_CollisionCounts, false));
    AddRow(*this, BooleanWidget2(ENTRY_FLAGS, "Counters", &p.m_Counters, false));
    AddRow(*this, BooleanWidget2(ENTRY_FLAGS, "Rendering", &p.m_Rendering, false));
    // The entry pointers kept from here on are what HandleAccept compares with the focus. A row
    // that should open something needs its own pointer and its own branch there.
    m_pMathSpeedsEntry  = AddRow(*this, TextWidget(SUB_ENTRY_FLAGS, "Math function speeds", nullptr));
    m_pActorSpeedsEntry = AddRow(*this, TextWidget(SUB_ENTRY_FLAGS, "Actor function speeds", nullptr));
    m_pSuppressEntry    = AddRow(*this, TextWidget(SUB_ENTRY_FLAGS, "Suppress updates...", nullptr));
    // Each collapsible submenu is added right after its entry. It is empty at this point;
    // HandleAccept passes the function that fills it to ToggleSubmenu.
    m_pSuppressSubmenu  = AddCollapsibleSubmenu(*this);
    // This row has two uses: it edits m_Show as a number, and accepting it opens the submenu with
    // the remaining actor cost settings.
    m_pActorCostsEntry =
        AddRow(*this, IntegerWidget(ENTRY_FLAGS, "Actor costs...", &DebugSettings::ActorCostProfile.m_Show, nullptr, 0,
                                    DebugSettings::CActorCostProfileSettings::m_MaximumNumberOfActorsToShow));
    m_pActorCostsSubmenu  = AddCollapsibleSubmenu(*this);
    m_pMaterialCostsEntry = AddRow(
        *this, IntegerWidget(ENTRY_FLAGS, "Material costs...", &DebugSettings::MaterialCostProfile.m_Show, nullptr, 0,
                             DebugSettings::CMaterialCostProfileSettings::m_MaximumNumberOfMaterialsToShow));
    m_pMaterialCostsSubmenu = AddCollapsibleSubmenu(*this);
    AddRow(*this, FloatWidget(ENTRY_FLAGS, "List actor update times: min", &p.m_ListUpdateTimesMin, "%5.2fms", 0.01f,
                              0.01f, 300.0f));
    AddRow(*this, FloatWidget(ENTRY_FLAGS, "List actor update times: max", &p.m_ListUpdateTimesMax, "%5.2fms", 0.01f,
                              0.01f, 300.0f));
    AddRow(*this, BooleanWidget2(ENTRY_FLAGS, "Show resource paging info", &p.m_ResourcePaging, false));
    AddRow(*this,
           IntegerWidget(ENTRY_FLAGS, "Count frames", &DebugSettings::Fps.m_SlowFrameThreshold, "> %i ms", 0, 10000));
    // Comes last, once the rows it can focus exist.
    FocusFirstAndRepeat();
}

void CProfileDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    CDebugI::PrintToScreen(DebugButtonLegendX(), DebugButtonLegendY(), "%s", "Tri:cancel");
}

// Handles two kinds of submenu. The speed ones are created here on first use and kept, so their
// figures are not measured again by later accepts; the others were added by the constructor. Rows
// without a submenu go to the base class, whose result is dropped in favour of 1.
int CProfileDebugMenu::HandleAccept()
{
    const CWidget* focus = FinalFocus();
    // Must come before the comparisons: a null focus would otherwise match an entry pointer that
    // is null.
    if (!focus)
        return 1;
    if (focus == m_pMathSpeedsEntry)
    {
        if (!m_pMathSpeedsSubmenu)
            m_pMathSpeedsSubmenu = MakeSpeedsSubmenu(m_pMathSpeedsEntry, CreateFunctionSpeedsSubmenu);
        ToggleSpeedsSubmenu(m_pMathSpeedsSubmenu);
    }
    else if (focus == m_pActorSpeedsEntry)
    {
        if (!m_pActorSpeedsSubmenu)
            m_pActorSpeedsSubmenu = MakeSpeedsSubmenu(m_pActorSpeedsEntry, CreateActorFunctionSpeedsSubmenu);
        ToggleSpeedsSubmenu(m_pActorSpeedsSubmenu);
    }
    else if (focus == m_pSuppressEntry)
        ToggleSubmenu(m_pSuppressSubmenu, CreateSuppressUpdateSubmenu);
    else if (focus == m_pActorCostsEntry)
        ToggleSubmenu(m_pActorCostsSubmenu, CreateActorCostProfileSubmenu);
    else if (focus == m_pMaterialCostsEntry)
        ToggleSubmenu(m_pMaterialCostsSubmenu, CreateMaterialCostProfileSubmenu);
    else
        CStandardDebugMenu::HandleAccept();
    return 1;
}

void CProfileDebugMenu::CreateSuppressUpdateSubmenu(CWidget& to)
{
    struct CTypeBit
    {
        const char* m_Name;
        u32         m_Bit;
    };
    // These bits combine to 0x167FB, and the mask for "Others" below is its exact complement,
    // 0xFFFE9804. When adding or removing a type here, change that constant too, or a type will be
    // covered twice or not at all.
    static const CTypeBit kTypes[] = {
        {"World", 0x2},     {"Player", 0x8},     {"Enemy", 0x20},   {"Friend", 0x10},  {"Boss", 0x40},
        {"Region", 0x80},   {"Platform", 0x100}, {"Pickup", 0x200}, {"Light", 0x2000}, {"Portal", 0x4000},
        {"Water", 0x10000}, {"Ghost", 0x400},    {"Solid", 0x1},
    };
    DebugSettings::CMiscellaneousSettings& m = DebugSettings::Miscellaneous;
    // All these rows share one variable, m_SuppressUpdateTypes, and each is given its own bit of
    // it.
    for (const CTypeBit& type : kTypes)
        AddRow(to, new (std::nothrow)
                       CBitVariableWidget(SUB_ENTRY_FLAGS, type.m_Name, &m.m_SuppressUpdateTypes, 4, type.m_Bit));
    // "Others" means every type bit not listed above.
    m.m_OtherTypesMask = 0xFFFE9804u;
    AddRow(to, BooleanWidget2(SUB_ENTRY_FLAGS, "Others", &m.m_SuppressOthers, false));
    AddRow(to, BooleanWidget2(SUB_ENTRY_FLAGS, "Typeless", &m.m_SuppressTypeless, false));
}

void CProfileDebugMenu::CreateActorCostProfileSubmenu(CWidget& to)
{
    DebugSettings::CActorCostProfileSettings& a = DebugSettings::ActorCostProfile;
    AddRow(to, IntegerWidget(SUB_ENTRY_FLAGS, "Actors to skip", &a.m_Skip, nullptr, 0,
                             DebugSettings::CActorCostProfileSettings::m_MaximumNumberOfActorsToSkip));
    AddRow(to, BooleanWidget2(SUB_ENTRY_FLAGS, "Blink actors <not working>", &a.m_Blink, false));
    AddRow(to, BooleanWidget2(SUB_ENTRY_FLAGS, "Freeze", &a.m_Freeze, false));
    AddRow(to, BooleanWidget2(SUB_ENTRY_FLAGS, "Reset", &a.m_Reset, false));
}

void CProfileDebugMenu::CreateMaterialCostProfileSubmenu(CWidget& to)
{
    DebugSettings::CMaterialCostProfileSettings& m = DebugSettings::MaterialCostProfile;
    AddRow(to, IntegerWidget(SUB_ENTRY_FLAGS, "Materials to skip", &m.m_Skip, nullptr, 0,
                             DebugSettings::CMaterialCostProfileSettings::m_MaximumNumberOfMaterialsToSkip));
    AddRow(to, BooleanWidget2(SUB_ENTRY_FLAGS, "Show materials by group", &m.m_ByGroup, false));
    AddRow(to, BooleanWidget2(SUB_ENTRY_FLAGS, "Blink materials <not working>", &m.m_Blink, false));
    AddRow(to, BooleanWidget2(SUB_ENTRY_FLAGS, "Freeze", &m.m_Freeze, false));
    AddRow(to, BooleanWidget2(SUB_ENTRY_FLAGS, "Reset", &m.m_Reset, false));
}

// Turns a tick total into a row with microseconds per call and calls per second. The format must
// take a float and then an int, in that order. For example, 1000000 iterations in 50 ms give
// 0.00000005 s per call, shown as 0.050 us and about 20000000/s.
CWidget* CProfileDebugMenu::AddSpeedRow(CWidget& to, const char* format, s64 ticks, int iterations)
{
    const float milliseconds = (float)ticks * 1000.0f * (float)g_sOneOverTimerTicksPerSecond;
    // In seconds, hence the factor 0.001. An iteration count of zero or less gives 0 instead of a
    // division by zero.
    const float perCall      = iterations > 0 ? milliseconds * 0.001f / (float)iterations : 0.0f;
    // A per-call time of zero is replaced by one second to avoid dividing by zero, so such a row
    // reads 0.000 us and 1/s.
    const float perSecond    = 1.0f / (perCall == 0.0f ? 1.0f : perCall);
    // A call too fast to convert stays at the largest count.
    const int calls = perSecond >= (float)INT_MAX ? INT_MAX : (int)perSecond;
    CWidget*  row   = TextWidget(ENTRY_FLAGS, "", nullptr);
    // Checked before the text is formatted into the row, which is created empty because the
    // figures need x_format.
    if (!row)
        return nullptr;
    row->m_Text.x_format(format, perCall * 1000000.0f, calls);
    return AddRow(to, row);
}

void CProfileDebugMenu::CreateFunctionSpeedsSubmenu(CWidget& to)
{
    // One local copy serves both the loops and AddSpeedRow; the per-call figure is right only if
    // both use the same count.
    const int n = m_MathTestIterations;
    AddRow(to, TextWidget(ENTRY_FLAGS, " ", nullptr));
    s64 ticks = TimeSpeedTest("sqrt",
                              [n]
                              {
                                  float sum = 0.0f, x = 0.0f;
                                  for (int i = 0; i < n; ++i, x += 0.01f)
                                      sum += x_sqrt(x);
                                  return sum;
                              });
    AddSpeedRow(to, "x_sqrt: %5.3f us or %i/s", ticks, n);
    ticks = TimeSpeedTest("sin",
                          [n]
                          {
                              // With the default 1000000 iterations the argument runs from about
                              // -2 pi to +2 pi, two full periods. Another count changes the range
                              // covered, because the step is fixed.
                              float sum = 0.0f, x = -6.2831855f;
                              for (int i = 0; i < n; ++i, x += 1.2566371e-05f)
                                  sum += x_sin(x);
                              return sum;
                          });
    AddSpeedRow(to, "x_sin: %5.3f us or %i/s", ticks, n);
    ticks = TimeSpeedTest("cos",
                          [n]
                          {
                              float sum = 0.0f, x = -6.2831855f;
                              for (int i = 0; i < n; ++i, x += 1.2566371e-05f)
                                  sum += x_cos(x);
                              return sum;
                          });
    AddSpeedRow(to, "x_cos: %5.3f us or %i/s", ticks, n);
    ticks = TimeSpeedTest("Simple vector distance check",
                          [n]
                          {
                              float              sum = 0.0f;
                              CDistanceTestState s;
                              for (int i = 0; i < n; ++i, s.Step())
                              {
                                  const float dx = s.ax - s.bx, dy = s.ay - s.by, dz = s.az - s.bz;
                                  sum += dx * dx + dy * dy + dz * dz <= s.t ? 1.0f : 0.0f;
                              }
                              return sum;
                          });
    AddSpeedRow(to, "Vector distance check 1: %5.3f us or %i/s", ticks, n);
    // Unlike the previous test, this one checks axis by axis and gives up as soon as the partial
    // sum exceeds the squared threshold.
    ticks = TimeSpeedTest("Simple vector distance check",
                          [n]
                          {
                              float              sum = 0.0f;
                              CDistanceTestState s;
                              for (int i = 0; i < n; ++i, s.Step())
                              {
                                  const float dx = s.ax - s.bx, dy = s.ay - s.by, dz = s.az - s.bz;
                                  const float t2 = s.t * s.t;
                                  float       d  = dx * dx;
                                  // From about step 500 on, 0.0003 * i exceeds 0.1 + 0.0001 * i,
                                  // so x alone rejects the pair. With a million iterations the
                                  // figure therefore reflects mostly this early exit. The continue
                                  // still runs s.Step(), which sits in the loop header.
                                  if (d > t2)
                                      continue;
                                  d += dz * dz;
                                  if (d > t2)
                                      continue;
                                  d += dy * dy;
                                  sum += d <= t2 ? 1.0f : 0.0f;
                              }
                              return sum;
                          });
    AddSpeedRow(to, "Vector distance check 2: %5.3f us or %i/s", ticks, n);
}

void CProfileDebugMenu::CreateActorFunctionSpeedsSubmenu(CWidget& to)
{
    const int n = m_ActorTestIterations;
    AddRow(to, TextWidget(ENTRY_FLAGS, " ", nullptr));
    CActor* actor = new (std::nothrow) CActor;
    // Without the actor there is nothing to time, and the submenu keeps just its blank row.
    if (!actor)
        return;
    struct CTransformTest
    {
        const char* m_Format;
        bool        m_Rotated;
        // Chooses the call under test: true for GetLocalPosition, which writes to an output
        // argument, false for LocalPosition, which returns the vector.
        bool        m_Writes;
    };
    static const CTransformTest kTests[] = {
        {"v3 LocalPosition(): %5.3f us or %i/s", true, false},
        {"v3 LocalPosition() [trans. only]: %5.3f us or %i/s", false, false},
        {"v3 GetLocalPosition(): %5.3f us or %i/s", true, true},
        {"v3 GetLocalPosition() [trans.]: %5.3f us or %i/s", false, true},
    };
    for (const CTransformTest& test : kTests)
    {
        // The pose is set again for each test because the table alternates between rotated and
        // plain.
        PlaceSpeedTestActor(*actor, test.m_Rotated);
        const CActor& a     = *actor;
        // The two loops differ only in the call, so their rows can be compared. Capturing the
        // actor by reference is fine because TimeSpeedTest runs the loop before it returns.
        const s64     ticks = test.m_Writes ? TimeSpeedTest("vector3 LocalPosition()",
                                                            [n, &a]
                                                            {
                                                            float   sum = 0.0f;
                                                            vector3 p(1.1f, 2.2f, 3.3f), out;
                                                            for (int i = 0; i < n; ++i, p.x += 0.001f)
                                                            {
                                                                a.GetLocalPosition(out, p);
                                                                sum += out.x;
                                                            }
                                                            return sum;
                                                        })
                                            : TimeSpeedTest("vector3 LocalPosition()",
                                                            [n, &a]
                                                            {
                                                            float   sum = 0.0f;
                                                            vector3 p(1.1f, 2.2f, 3.3f);
                                                            for (int i = 0; i < n; ++i, p.x += 0.001f)
                                                                sum += a.LocalPosition(p).x;
                                                            return sum;
                                                        });
        AddSpeedRow(to, test.m_Format, ticks, n);
    }
    // The actor serves these measurements only; the rows hold formatted text and do not refer to
    // it.
    delete actor;
}
