// The windowed run (`--window`): a window stands for the TV, showing the
// picture of each frame flip scaled to it at 4:3, the keyboard and game
// controllers for the pads (livepad.h) and the sound device for the speakers
// (sounddevice.h). Headless runs never open it, nor start the window
// system.
#pragma once

#include "host/allocator.h"

// Opens the window (WIDTH x HEIGHT, resizable), the game controllers, and
// the sound device unless HOST_Config().mute. False with ERROR when there is
// no display to open it on.
bool HOST_WindowOpen(host::string& error, int width = 960, int height = 720);
// Closes all of it; nothing when it is not open.
void HOST_WindowClose();
bool HOST_WindowIsOpen();

// At each frame flip: takes the window's events (closing it asks the run to
// end as SIGINT does; keys and controllers go to the pads; the screenshot
// key writes OUT/window_NNNNN.png), shows the picture and, in fixed-step
// runs, waits for the frame's 60th of a second of real time.
void HOST_WindowFrame();

// The level on top of the game's stack, named in the window's title.
void                HOST_WindowSetLevel(const char* name);
const host::string& HOST_WindowTitle();

// Test side. What the window shows now, as RGB rows top down.
bool HOST_WindowReadPixels(host::vector<unsigned char>& rgb, int& width, int& height);
// Events put into the window system's queue as its own would arrive: a key
// by name, a press of a controller's button ("a", "dpup", "start": the
// window system's names) or an axis ("leftx", "righttrigger"), the window's
// close button.
bool HOST_WindowPushKey(const char* name, bool down);
bool HOST_WindowPushControllerButton(int id, const char* button, bool down);
bool HOST_WindowPushControllerAxis(int id, const char* axis, int value);
void HOST_WindowPushClose();
// A virtual game controller plugged in and pulled out: its id, -1 when it
// could not be made.
int  HOST_WindowPlugTestController();
void HOST_WindowPullTestController(int id);
