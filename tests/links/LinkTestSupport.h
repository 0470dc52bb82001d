// A small world for link tests: recording events and conditionals made by
// the factories through installed services, a level of actors known by id,
// players and run-time names, and link blocks read from plain or compiled
// property text.
#pragma once

#include "../actors/ActorTestSupport.h"
#include "base/x_random.h"
#include "base/x_strfuncs.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "lib/PropCompiler.h"
#include "links/Link.h"
#include "links/LinkServices.h"
#include "links/PendingEvent.h"
#include "support/ScopedGlobals.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Application
{
    int           id;
    const CActor* other;
    const CActor* source;
    const CActor* target;
    bool          operator==(const Application&) const = default;
};

// What the recording objects saw, and the state the test conditionals read.
struct World
{
    std::vector<Application> applied;
    std::vector<int>         asked;       // test conditionals evaluated, by "v"
    std::map<int, bool>      flags;       // the answer of conditional "v"
    int                      counter = 0; // raised by "_inc"
    std::function<void()>    onApply;     // run by every application
};
inline World g_World;

// "_rec" records its application; "_inc" also raises the counter.
class RecordingLinkEvent : public CLinkEvent
{
public:
    explicit RecordingLinkEvent(bool raises) : m_Raises(raises) {}
    void Apply(CActor* other, CActor* source, CActor* target) const override
    {
        g_World.applied.push_back({m_Id, other, source, target});
        if (m_Raises)
            g_World.counter++;
        if (g_World.onApply)
            g_World.onApply();
    }
    bool m_Raises;
};

// "d_test": true when flags[v] is set; with "lt", while the counter is below it.
class TestLinkConditional : public CLinkConditional
{
public:
    bool ParseProperty(CTextFileParser& p) override
    {
        return p.Get("v", &m_Value) || p.Get("lt", &m_Below) || CLinkConditional::ParseProperty(p);
    }
    bool IsTrue(CActor&) const override
    {
        g_World.asked.push_back(m_Value);
        return m_Below ? g_World.counter < m_Below : g_World.flags[m_Value];
    }
    int m_Value = 0;
    int m_Below = 0;
};

class TestServices : public CLinkServices
{
public:
    CLinkEvent* CreateLinkEvent(const char* tag) override
    {
        if (x_stricmp(tag, "_rec") == 0 || x_stricmp(tag, "_inc") == 0)
            return new RecordingLinkEvent(x_stricmp(tag, "_inc") == 0);
        return CLinkServices::CreateLinkEvent(tag);
    }
    CLinkConditional* CreateLinkConditional(const char* tag) override
    {
        if (x_stricmp(tag, "d_test") == 0)
            return new TestLinkConditional;
        return CLinkServices::CreateLinkConditional(tag);
    }
    CActor* ActorByInstanceId(CLevel&, u32 id) override { return id < ids.size() ? ids[id] : nullptr; }
    int     PlayerCount(CLevel&) override { return int(players.size()); }
    CActor* Player(CLevel&, int i) override { return i < int(players.size()) ? players[i] : nullptr; }
    CActor* NextByRunTimeName(CLevel&, const char* name, CActor* after) override
    {
        bool past = after == nullptr;
        for (CActor* a : named)
        {
            if (past && x_stricmp(a->m_RunTimeName.c_str(), name) == 0)
                return a;
            past = past || a == after;
        }
        return nullptr;
    }
    const char* ModeName(const CActor& a) override { return modes.count(&a) ? modes[&a].c_str() : ""; }
    int         AnimationLoopNumber(const CActor&) override { return loop; }
    CActor*     LastFingered(const CActor& a) override { return fingered.count(&a) ? fingered[&a] : nullptr; }

    std::vector<CActor*>                 ids; // by instance id
    std::vector<CActor*>                 players;
    std::vector<CActor*>                 named;
    std::map<const CActor*, std::string> modes;
    std::map<const CActor*, CActor*>     fingered;
    int                                  loop = 0;
};

// Installs the services and clears the world around each test.
class LinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_World = World();
        x_srand(1);
        CLinkEvents::m_WarnedEndlessEvent[0] = CLinkEvents::m_WarnedEndlessEvent[1] = false;
    }

    // Reads the text's link blocks into links, as plain text or compiled.
    bool Read(CLinks& links, const std::string& text, bool compiled = false)
    {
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
        return links.ParseAndAddLinks(*parser, CLink::CONTEXT_ACTOR_INSTANCE);
    }

    // Reads one link block "*Link = "L" { block }" for an actor's instance
    // links.
    CActorLinks& Give(CActor& actor, const std::string& block)
    {
        CActorLinks* links = CActorLinks::AddActorLinks(actor);
        Read(links->m_Links, "*Link = \"L\" { " + block + " }");
        return *links;
    }

    void ClearLinks(CActor& actor)
    {
        CLinks& links = actor.m_pLinks->m_Links;
        while (CLink* l = links.m_pHead)
        {
            links.m_pHead = l->m_pNext;
            delete l;
        }
        links.m_TypeMask = 0;
    }

    // The ids of the applications so far, then forgets them.
    std::vector<int> Applied()
    {
        std::vector<int> ids;
        for (const Application& a : g_World.applied)
            ids.push_back(a.id);
        g_World.applied.clear();
        return ids;
    }

    TestServices                     services;
    CLevel                           level;
    std::string                      plain;
    std::vector<unsigned char>       bytes;
    std::unique_ptr<CTextFileParser> parser;
    ScopedLinkServices               installedServices{&services};
};
