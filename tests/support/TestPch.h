// The precompiled header of every test program: the test framework, the
// standard library and the engine headers most tests include.
#pragma once

#include "actors/Actor.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
