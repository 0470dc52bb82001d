// Causes and conditionals read from one link block, and services that
// answer what the predefined ones ask of the game.
#pragma once

#include "LinkTestSupport.h"
#include "actors/channels/ActorChannels.h"
#include "game/GameControllers.h"

class PredefinedServices : public TestServices
{
public:
    const CGameControllers* Controllers() override { return &controllers; }
    CLevel* FindLevelByFileName(const char* name) override { return levels.count(name) ? levels[name] : nullptr; }
    CLevel* FindStandbyLevelByFileName(const char* name) override
    {
        return standby.count(name) ? standby[name] : nullptr;
    }
    bool        HasPendingLevelChange() override { return levelChange; }
    const char* FingeredLevelFileName() override { return fingered.c_str(); }
    int         InstanceValue(const CActor&) override { return instanceValue; }
    bool        ControllerBinding(const CActor&, int& m, int& i) override
    {
        m = bindingMode;
        i = bindingIndex;
        return bound;
    }
    bool PathState(const CActor&, CPathState& s) override
    {
        s = path;
        return hasPath;
    }
    CActor* CollisionTarget(const CCollision&) override { return hitActor; }
    u32     CollisionMaterial(const CCollision&) override { return material; }
    u32     AdjustMaterialType(u32 m) override { return m << adjustShift; }
    CActor* Camera(CLevel&, int i) override { return i < int(cameras.size()) ? cameras[i] : nullptr; }

    CGameControllers                controllers;
    std::map<std::string, CLevel*>  levels, standby;
    std::vector<CActor*>            cameras;
    bool                            levelChange    = false;
    std::string                     fingered;
    int                             instanceValue  = 0;
    bool                            bound          = false;
    int                             bindingMode = 0, bindingIndex = 8;
    bool                            hasPath = false;
    CPathState                      path;
    CActor*                         hitActor    = nullptr;
    u32                             material    = 0;
    int                             adjustShift = 0;
};

class PredefinedTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        SetLinkServices(&predefined);
        s_State = &state;
        ActorChannels::SetLevelStateSource([](const CLevel*) { return s_State; });
        state.m_Clock = CGeneralClock(60, 60, 24, 1.0f);
    }
    void TearDown() override
    {
        ActorChannels::SetLevelStateSource(nullptr);
        LinkTest::TearDown();
    }

    // The cause of a link block "*Cause = tag { keys }".
    const CLinkCause& Cause(const std::string& tag, const std::string& keys, bool compiled = false)
    {
        holder = std::make_unique<CLinks>();
        EXPECT_TRUE(Read(*holder, "*Link = \"L\" { *Cause = \"" + tag + "\" { " + keys + " } *Event = \"_rec\" }",
                         compiled));
        return *holder->m_pHead->m_pCause;
    }
    // The conditional of a link block "*Event = tag { keys }".
    CLinkConditional& Conditional(const std::string& tag, const std::string& keys, bool compiled = false)
    {
        holder = std::make_unique<CLinks>();
        EXPECT_TRUE(Read(*holder,
                         "*Link = \"L\" { *Cause = \"c_c\" *Event = \"" + tag + "\" { " + keys + " } *Event = \"_rec\" }",
                         compiled));
        return *holder->m_pHead->m_pConditionals->m_pHead;
    }

    PredefinedServices                         predefined;
    ActorChannels::CLevelChannelState          state;
    std::unique_ptr<CLinks>                    holder;
    static inline ActorChannels::CLevelChannelState* s_State = nullptr;
};
