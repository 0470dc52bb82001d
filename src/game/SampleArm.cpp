/*
 * Adds one helper actor to a level, which on each update finds the arm and lamp by name, times the
 * arm's animation changes and moves the lamp. Nothing is kept of either actor between updates, so
 * both may appear late or go away.
 */
#include "game/SampleArm.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/HotPoints.h"
#include "game/level/Level.h"

namespace
{
// Every few seconds the arm cross-fades into its other animation; its lamp
// follows the hot point "Tip" every frame.
class CSampleArmDriver : public CActor
{
public:
    explicit CSampleArmDriver(CLevel& level) : m_Level(level) {}

    void Update(float dt) override
    {
        CActor* arm = m_Level.FindActor("Arm");
        if (arm && arm->ResourcesAreLoaded())
        {
            // The clock runs only while the arm is loaded, and starts at 0, so the first request
            // comes with the first loaded update.
            m_Clock -= dt;
            if (m_Clock <= 0.0f)
            {
                // The first request starts at once; later ones cross-fade.
                arm->SetAnimation(m_Next, 0.0f, Anim::ePlayMode(0), CMesh::BLEND_LINEAR, kBlendTime, 0);
                // Flips between 0 and 1.
                m_Next  = 1 - m_Next;
                m_Clock = kHoldTime;
            }
            const CHotPoints* points = arm->m_pTypeInfo ? arm->m_pTypeInfo->m_pHotPoints : nullptr;
            const int         tip    = points ? points->FindIndex("Tip") : -1;
            CActor*           lamp   = m_Level.FindActor("ArmLamp");
            if (lamp && tip >= 0)
            {
                matrix4 m;
                arm->GetHotPoint((signed char)tip, m);
                lamp->SetPosition(m.GetTranslation());
            }
        }
        CActor::Update(dt);
    }

    static constexpr float kHoldTime  = 2.5f;
    static constexpr float kBlendTime = 0.75f;

    CLevel& m_Level;
    float   m_Clock = 0.0f;
    int     m_Next  = 0;
};
} // namespace

void SampleArm::Attach(CLevel& level)
{
    // The driver's name marks a level as done, so a second call adds nothing; SetRunTimeName below
    // must keep the same text.
    if (level.FindActor("ArmDriver"))
        return;
    CSampleArmDriver* driver = new CSampleArmDriver(level);
    level.AddActor(driver, nullptr);
    driver->SetRunTimeName("ArmDriver");
    driver->Setup();
    driver->Begin();
}
