// Link events under test: events made from their property text, services
// that record narration and stand in for actor modes, timers and meshes, and
// an actor that records what events ask of it.
#pragma once

#include "LinkTestSupport.h"

#include <set>

// The actor framework's answers as the events see them.
class EventServices : public TestServices
{
public:
    void Narrate(const CActor* actor, const char* text) override { narrations.push_back({actor, text}); }
    bool HasMode(const CActor& a, const char* name) override
    {
        for (const std::string& m : modeTable[&a])
            if (x_stricmp(m.c_str(), name) == 0)
                return true;
        return false;
    }
    bool SetMode(CActor& a, const char* name) override
    {
        setModes.push_back({&a, name});
        if (!HasMode(a, name) || locked.count(&a))
            return false;
        modes[&a] = name;
        return true;
    }
    void  PlayAnyModeAnimation(CActor& a) override { replayed.push_back(&a); }
    bool  ModeLocked(const CActor& a) override { return locked.count(&a) != 0; }
    float GeneralTimer(CActor& a) override { return timers[&a]; }
    void  SetGeneralTimer(CActor& a, float t) override { timers[&a] = t; }
    void  LoadGeometry(CActor& a, const char* name, int wait) override
    {
        geometries.push_back({&a, std::string(name) + "/" + std::to_string(wait)});
    }

    std::vector<std::pair<const CActor*, std::string>> narrations;
    std::map<const CActor*, std::vector<std::string>>  modeTable;
    std::vector<std::pair<const CActor*, std::string>> setModes;
    std::vector<const CActor*>                         replayed;
    std::set<const CActor*>                            locked;
    std::map<const CActor*, float>                     timers;
    std::vector<std::pair<const CActor*, std::string>> geometries;
};

// Records the virtual calls that events make on it.
class RecordingActor : public CActor
{
public:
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
    void End() override { ended++; }
    void Reset() override { resets++; }

    std::vector<Cause>                         causes;
    std::vector<std::pair<const CActor*, int>> messages;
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
