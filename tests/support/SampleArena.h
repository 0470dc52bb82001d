// The sample's readable sources as the arena rigs read them, without a disc,
// and a test game that makes the game's own actors, path nodes and links.
#pragma once

#include "assembly/CorvaneActorFactory.h"
#include "rules/GameNavLink.h"
#include "rules/GamePathNode.h"
#include "support/ArenaSources.h"
#include "support/TestGame.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

inline std::string SampleSourcePath(const std::string& path) { return ArenaSourcePath(path); }

inline std::string SampleSourceText(const std::string& path)
{
    std::ifstream     in(SampleSourcePath(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << path;
    return s.str();
}

// The rigs leave the figures' meshes out: they test behaviour, not drawing.
inline std::string WithoutMeshes(const std::string& text) { return WithoutLinesHolding(text, {"Actor_Mesh"}); }

inline std::string SampleSourceTextWithoutMeshes(const std::string& path)
{
    return WithoutMeshes(SampleSourceText(path));
}

class CorvaneRigGame : public CTestGame
{
public:
    CActor*    CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
    CPathNode* CreatePathNode() override { return new CGamePathNode; }
    CNavLink*  CreateNavigationLink() override { return new CGameNavLink; }
};
