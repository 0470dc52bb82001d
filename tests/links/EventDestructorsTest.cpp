// Every predefined event read with its keys gives back all it took when its
// links are destroyed: the live counts return and the heap is as before.
#include "LinkTestSupport.h"
#include "lib/ToolsCommon.h"
#include "links/LinkConditional.h"
#include "links/events/SoundEvent.h"
#include "links/events/TextureEvents.h"

#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <set>

namespace
{
// The link texts the fuzzer starts from: between them they name every event
// tag with its keys.
struct LinkSource
{
    std::string                name;
    std::string                plain;
    std::vector<unsigned char> compiled; // empty when the compiler refused it
};

std::vector<LinkSource> ReadSeeds()
{
    std::vector<LinkSource> sources;
    const char*             root = std::getenv("CORVANE_SOURCE_DIR");
    if (!root)
        return sources;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(root) + "/fuzz/seeds/links"))
    {
        std::vector<u8> bytes;
        if (!TOOLS_ReadFile(entry.path().string(), bytes))
            continue;
        LinkSource  s{entry.path().filename().string(), std::string(bytes.begin(), bytes.end()), {}};
        std::string error;
        if (!PROP_Compile(s.plain, "ati", s.compiled, error))
            s.compiled.clear();
        sources.push_back(std::move(s));
    }
    return sources;
}

void ReadLinks(CLinks& links, CTextFileParser& p)
{
    p.GetNext();
    while (!p.IsDone())
    {
        if (p == "Link")
            links.ParseAndAddLinks(p, CLink::CONTEXT_ACTOR_INSTANCE);
        else
            p.GetNext();
    }
}

// Reads every source in both forms, notes the event types read, and
// destroys it all again.
void ReadAndDestroy(const std::vector<LinkSource>& sources, std::set<int>* types)
{
    for (const LinkSource& s : sources)
        for (bool compiled : {false, true})
        {
            if (compiled && s.compiled.empty())
                continue;
            CLinks                           links;
            std::unique_ptr<CTextFileParser> parser;
            if (compiled)
            {
                auto c = std::make_unique<CCompiledTextFileParser>();
                c->OpenStream(s.compiled.data() + 4, int(s.compiled.size()) - 4, s.name.c_str());
                parser = std::move(c);
            }
            else
            {
                auto t = std::make_unique<CPlainTextFileParser>();
                t->Load(s.plain.data(), int(s.plain.size()));
                parser = std::move(t);
            }
            ReadLinks(links, *parser);
            if (types)
                for (const CLink* l = links.m_pHead; l; l = l->m_pNext)
                    for (const CLinkEvent* e = l->m_Events.m_pHead; e; e = e->m_pNext)
                        types->insert(e->m_EventType);
        }
}

struct LiveCounts
{
    s32  links, causes, conditionals, events, sounds;
    bool operator==(const LiveCounts&) const = default;
};

LiveCounts Live()
{
    return {CLink::m_TotalCount.m_Current, CLinkCause::m_TotalCount.m_Current, CLinkConditional::m_TotalCount.m_Current,
            CLinkEvent::m_TotalCount.m_Current, CLinkEventToPlaySound::m_TotalSoundEvents.m_Current};
}
} // namespace

class EventDestructors : public LinkTest
{
};

TEST_F(EventDestructors, EveryEventGivesBackWhatItTook)
{
    const std::vector<LinkSource> sources = ReadSeeds();
    ASSERT_FALSE(sources.empty());

    const LiveCounts before = Live();
    EXPECT_EQ(before, (LiveCounts{0, 0, 0, 0, 0}));
    std::set<int> types;
    ReadAndDestroy(sources, &types);
    for (int i = 0; i < CLinkEvent::PredefinedEventCount; i++)
        EXPECT_TRUE(types.count(int(CLinkEvent::PredefinedEvents[i].type))) << CLinkEvent::PredefinedEvents[i].tag;
    EXPECT_EQ(Live(), before);
    EXPECT_TRUE(CUVAnimationLinkEvent::m_ResetStore.empty());

    // The first reading may have made what lives for the whole run; a second
    // must leave the heap holding exactly what it held before.
    const size_t inUse = mallinfo2().uordblks;
    ReadAndDestroy(sources, nullptr);
    EXPECT_EQ(mallinfo2().uordblks, inUse);
    EXPECT_EQ(Live(), before);
}
