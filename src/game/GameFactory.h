// Makes and unmakes the game object; the game rules layer defines them, so
// the entry reaches the game's own object through this header alone.
#pragma once

class CGame;

CGame* MakeGame();
CGame* UnmakeGame();
