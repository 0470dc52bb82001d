// Link events under test: events made from their property text, services
// that record narration and stand in for actor modes, timers and meshes, and
// an actor that records what events ask of it.
#pragma once

#include "LinkTestSupport.h"
#include "actors/ActorMode.h"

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

class EventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_World = World();
        SetLinkServices(&services);
    }
    void TearDown() override { SetLinkServices(nullptr); }

    // One event from "*Event = "tag" { keys }", plain or compiled.
    std::unique_ptr<CLinkEvent> Make(const std::string& tag, const std::string& keys, bool compiled = false)
    {
        std::string text = "*Event = \"" + tag + "\" { " + keys + " }";
        if (compiled)
        {
            std::string error;
            bytes.clear();
            EXPECT_TRUE(PROP_Compile(text, "ati", bytes, error)) << error;
            auto c = std::make_unique<CCompiledTextFileParser>();
            c->OpenStream(bytes.data() + 4, int(bytes.size()) - 4, "test");
            parser = std::move(c);
        }
        else
        {
            plain  = text;
            auto p = std::make_unique<CPlainTextFileParser>();
            p->Load(plain.data(), int(plain.size()));
            parser = std::move(p);
        }
        parser->GetNext();
        return std::unique_ptr<CLinkEvent>(CLinkEvent::ParseAndCreateEvent(*parser));
    }
    template <class T> std::unique_ptr<T> MakeAs(const std::string& tag, const std::string& keys, bool compiled = false)
    {
        std::unique_ptr<CLinkEvent> e = Make(tag, keys, compiled);
        T*                          t = dynamic_cast<T*>(e.get());
        EXPECT_NE(t, nullptr) << tag;
        if (t)
            e.release();
        return std::unique_ptr<T>(t);
    }
    // The narration texts so far, then forgets them.
    std::vector<std::string> Narrations()
    {
        std::vector<std::string> texts;
        for (auto& n : services.narrations)
            texts.push_back(n.second);
        services.narrations.clear();
        return texts;
    }

    EventServices                    services;
    CLevel                           level;
    std::string                      plain;
    std::vector<unsigned char>       bytes;
    std::unique_ptr<CTextFileParser> parser;
};
