// The game's debug aids that are not members of the game object: camera
// updates while the game is held, frame-glitch reports and the pieces of the
// level-stack display.
#pragma once

class CActor;
class CLevel;

// Updates the level's always-updated actors with no time and its shown
// cameras with dt.
void DebugUpdateCameras(CLevel& level, float dt);
void CheckForAndReportGlitches(float dt);
// Writes "[Np Nc,u|nu,d|nd,uo|nuo,do|ndo]" at out, cut before end (one past
// the buffer); returns where the terminator stands.
char* AddLevelStatus(char* out, const char* end, const CLevel& level);
// The last n characters of text, or the whole text when it is not longer.
const char* RightPart(const char* text, int n);
// Quick reload is on and the level's player 0, bound to one controller it
// holds, has that controller's D-pad left just pressed.
bool QuickReloadRequested(const CLevel* level);
// The sample run draws the collision grid's smallest squares around each
// camera (DebugSettings::Grids), and the collision shapes, while its debug
// view shows.
void SwitchOnSampleGridDrawing();
// While on, the collision grid and the collision shapes are drawn in a level
// exactly while its debug view shows; off leaves the shapes switched off.
void DebugFollowTheViewWithGridsAndCollision(bool on);
// The debug text overlays (the frame line, the memory line) show: asked for
// by DebugSettings::Show, or while a level on the game's stack shows its
// debug view, so a player's frames are clean and the debug stretch is not.
bool DebugTextOverlaysShow();
// Called before each level draws.
void DebugPrepareLevelDrawing(const CLevel& level);

// The debug view: in a level without kind bits that places an actor run-time
// named "DebugView", the level's first camera (or, when it has none, one
// added there looking at the world's origin) narrows its field of view from
// 75 to 40 degrees over 2 seconds.
void DebugGiveLevelAView(CLevel& level);
// Draws wire shapes at the actors of a level seen through its debug view.
void DebugRenderLevelView(CLevel& level);
