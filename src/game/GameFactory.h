// Makes and unmakes the game object.
// Stand-in until the game's own classes: the game is a plain CGame that
// requests the first level once begun.
#pragma once

class CGame;

CGame* MakeGame();
CGame* UnmakeGame();
