// Makes and unmakes the game object. Until the game's own classes exist the
// game is a plain CGame that requests the first level once begun.
#pragma once

class CGame;

CGame* MakeGame();
CGame* UnmakeGame();
