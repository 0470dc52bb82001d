// The game's link events under test: events read from plain or compiled
// property text through the game's link services, and a game level of
// actors for them to act on.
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
#include <regex>
#include <string>
#include <vector>

class GameEventTest : public RulesTest
{
protected:
    ~GameEventTest() override
    {
        m_Level.m_Players.clear();
        m_Level.m_pAttackMediator = nullptr;
    }

    // The event of "*Event = "code" { keys }", read as a link's, plain or
    // compiled; each "Key =" of KEYS gets the property star.
    std::unique_ptr<CLinkEvent> Make(const std::string& code, std::string keys = "", bool compiled = false)
    {
        keys                   = std::regex_replace(keys, std::regex("([A-Za-z_:]+) ="), "*$1 =");
        const std::string text = "*Link = \"L\" { *Cause = \"c_c\" *Event = \"" + code + "\" { " + keys + " } }";
        std::unique_ptr<CTextFileParser> parser;
        std::vector<unsigned char>       bytes;
        if (compiled)
        {
            std::string error;
            EXPECT_TRUE(PROP_Compile(text, "ati", bytes, error)) << error;
            auto c = std::make_unique<CCompiledTextFileParser>();
            c->OpenStream(bytes.data() + 4, int(bytes.size()) - 4, "test");
            parser = std::move(c);
        }
        else
        {
            auto p = std::make_unique<CPlainTextFileParser>();
            p->Load(text.data(), int(text.size()));
            parser = std::move(p);
        }
        parser->GetNext();
        CLinks links;
        EXPECT_TRUE(links.ParseAndAddLinks(*parser, CLink::CONTEXT_ACTOR_INSTANCE)) << code << " " << keys;
        CLinkEvent* e = links.m_pHead ? links.m_pHead->m_Events.m_pHead : nullptr;
        if (e)
        {
            links.m_pHead->m_Events.m_pHead = e->m_pNext;
            e->m_pNext                      = nullptr;
        }
        EXPECT_NE(e, nullptr) << code;
        return std::unique_ptr<CLinkEvent>(e);
    }
    template <class T>
    std::unique_ptr<T> MakeAs(const std::string& code, const std::string& keys = "", bool compiled = false)
    {
        std::unique_ptr<CLinkEvent> e = Make(code, keys, compiled);
        T*                          t = dynamic_cast<T*>(e.get());
        EXPECT_NE(t, nullptr) << code;
        if (t)
            e.release();
        return std::unique_ptr<T>(t);
    }
    // An actor of the level, deleted with it.
    template <class T> T* Add(const char* name = nullptr)
    {
        T* a = new T;
        m_Level.AddActor(a, nullptr);
        if (name)
            a->SetRunTimeName(name);
        return a;
    }

    CCorvaneLinkServices m_Services;
    ScopedLinkServices   m_InstalledServices{&m_Services};
    CCorvaneLevel        m_Level;
};
