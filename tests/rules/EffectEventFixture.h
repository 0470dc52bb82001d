// The game's link events under test: events made by the game's services from
// link blocks in plain or compiled property text, with the narration they
// give and a level on the game's stack for the actors they act on.
#pragma once

#include "RulesFixture.h"
#include "assembly/CorvaneLinkServices.h"
#include "data/CompiledTextFileParser.h"
#include "data/PlainTextFileParser.h"
#include "game/level/Level.h"
#include "lib/PropCompiler.h"
#include "links/Link.h"
#include "rules/CorvaneLevel.h"

#include <memory>
#include <string>
#include <vector>

class EffectNarratingServices : public CCorvaneLinkServices
{
public:
    void Narrate(const CActor*, const char* text) override { narrations.push_back(text); }

    std::vector<std::string> narrations;
};

class EffectEventTest : public RulesTest
{
protected:
    EffectEventTest() { m_Game.m_LevelStack.push_back(&m_Level); }
    ~EffectEventTest() override
    {
        m_Game.m_LevelStack.clear();
        m_Level.DeleteActors();
    }

    // The event of "*Event = "tag" { keys }" in a link, read plain or
    // compiled through the game's services.
    std::unique_ptr<CLinkEvent> Make(const std::string& tag, const std::string& keys, bool compiled = false)
    {
        const std::string text = "*Link = \"L\" { *Cause = \"c_c\" *Event = \"" + tag + "\" { " + keys + " } }";
        std::unique_ptr<CTextFileParser> parser;
        if (compiled)
        {
            std::string error;
            m_Bytes.clear();
            EXPECT_TRUE(PROP_Compile(text, "ati", m_Bytes, error)) << error;
            auto c = std::make_unique<CCompiledTextFileParser>();
            c->OpenStream(m_Bytes.data() + 4, int(m_Bytes.size()) - 4, "test");
            parser = std::move(c);
        }
        else
        {
            m_Plain = text;
            auto p  = std::make_unique<CPlainTextFileParser>();
            p->Load(m_Plain.data(), int(m_Plain.size()));
            parser = std::move(p);
        }
        parser->GetNext();
        CLinks links;
        EXPECT_TRUE(links.ParseAndAddLinks(*parser, CLink::CONTEXT_ACTOR_INSTANCE)) << tag << " " << keys;
        CLinkEvent* e = links.m_pHead ? links.m_pHead->m_Events.m_pHead : nullptr;
        if (e)
        {
            links.m_pHead->m_Events.m_pHead = e->m_pNext;
            e->m_pNext                      = nullptr;
        }
        return std::unique_ptr<CLinkEvent>(e);
    }
    // Made plain and compiled; each must be of class T.
    template <class T> std::vector<std::unique_ptr<CLinkEvent>> Both(const std::string& tag, const std::string& keys)
    {
        std::vector<std::unique_ptr<CLinkEvent>> both;
        for (bool compiled : {false, true})
        {
            both.push_back(Make(tag, keys, compiled));
            EXPECT_NE(dynamic_cast<T*>(both.back().get()), nullptr) << tag << (compiled ? " compiled" : " plain");
        }
        return both;
    }
    template <class T> T* Add(const char* name = nullptr)
    {
        T* a = new T;
        m_Level.AddActor(a, nullptr);
        if (name)
            a->m_DebugName = name;
        return a;
    }
    std::vector<std::string> Narrations()
    {
        std::vector<std::string> n = m_Services.narrations;
        m_Services.narrations.clear();
        return n;
    }

    EffectNarratingServices    m_Services;
    ScopedLinkServices         m_InstalledServices{&m_Services};
    CCorvaneLevel              m_Level;
    std::string                m_Plain;
    std::vector<unsigned char> m_Bytes;
};
