// Link events under test: events made from their property text, services
// that record narration and stand in for actor modes, timers and meshes, and
// an actor that records what events ask of it.
#pragma once

#include "LinkTestSupport.h"
#include "actors/ActorMode.h"
#include "support/ScopedGlobals.h"

// Records narration.
class EventServices : public TestServices
{
public:
    void Narrate(const CActor* actor, const char* text) override { narrations.push_back({actor, text}); }

    std::vector<std::pair<const CActor*, std::string>> narrations;
};

// Records the virtual calls that events make on it; its modes are the rows
// of the table it is given.
class RecordingActor : public CActor
{
public:
    explicit RecordingActor(const CActorModeInfo* modes = nullptr) : m_pModes(modes) {}
    using CActor::SetMode;
    const CActorModeInfo* ModeTable() const override { return m_pModes ? m_pModes : CActor::ModeTable(); }
    int                   SetMode(const char* name, int checkPriority) override
    {
        setModes.push_back(name);
        return CActor::SetMode(name, checkPriority);
    }
    int PlayAnyModeAnimation() override
    {
        replays++;
        return 1;
    }
    void LoadGeometry(const char* fileName, int wait) override
    {
        geometries.push_back(std::string(fileName) + "/" + std::to_string(wait));
    }
    struct Cause
    {
        short         cause;
        const CActor* other;
        std::string   text;
    };
    void HandleCause(short cause, CActor* other, const void* data) override
    {
        causes.push_back({cause, other, cause == 6 && data ? static_cast<const char*>(data) : ""});
        CActor::HandleCause(cause, other, data);
    }
    int HandleMessage(CActor* from, int message, const void* a, const void* b) override
    {
        messages.push_back({from, message});
        nullData = nullData && !a && !b;
        return 0;
    }
    void                  End() override { ended++; }
    void                  Reset() override { resets++; }
    const CActorModeInfo* m_pModes;

    std::vector<Cause>                         causes;
    std::vector<std::pair<const CActor*, int>> messages;
    std::vector<std::string>                   setModes;
    std::vector<std::string>                   geometries;
    int                                        replays  = 0;
    bool                                       nullData = true;
    int                                        ended    = 0;
    int                                        resets   = 0;
};

// Vectors compared within the reach of the engine's sine and cosine.
inline void ExpectNear(const vector3& a, const vector3& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 2e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 2e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 2e-3f) << what;
}

class EventTest : public LinkTest
{
protected:
    // One event from "*Event = "tag" { keys }", plain or compiled, read as
    // the event of a link.
    std::unique_ptr<CLinkEvent> Make(const std::string& tag, const std::string& keys, bool compiled = false)
    {
        CLinks links;
        EXPECT_TRUE(
            Read(links, "*Link = \"L\" { *Cause = \"c_c\" *Event = \"" + tag + "\" { " + keys + " } }", compiled))
            << tag << " " << keys;
        CLinkEvent* e = links.m_pHead ? links.m_pHead->m_Events.m_pHead : nullptr;
        if (e)
        {
            links.m_pHead->m_Events.m_pHead = e->m_pNext;
            e->m_pNext                      = nullptr;
        }
        return std::unique_ptr<CLinkEvent>(e);
    }
    // The narration texts so far, then forgets them.
    std::vector<std::string> Narrations()
    {
        std::vector<std::string> texts;
        for (auto& n : recorder.narrations)
            texts.push_back(n.second);
        recorder.narrations.clear();
        return texts;
    }

    EventServices      recorder;
    ScopedLinkServices installedRecorder{&recorder};
};
