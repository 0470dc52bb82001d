// The sample's readable sources as the arena rigs read them, without a disc,
// checked as they are read.
#pragma once

#include "support/ArenaRig.h"
#include "support/ArenaSources.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

inline std::string SampleSourcePath(const std::string& path) { return ArenaSourcePath(path); }

inline std::string SampleSourceText(const std::string& path)
{
    const std::string text = ArenaSourceText(path);
    EXPECT_FALSE(text.empty()) << path;
    return text;
}

// The rigs leave the figures' meshes out: they test behaviour, not drawing.
inline std::string WithoutMeshes(const std::string& text) { return WithoutLinesHolding(text, {"Actor_Mesh"}); }

inline std::string SampleSourceTextWithoutMeshes(const std::string& path)
{
    return WithoutMeshes(SampleSourceText(path));
}
