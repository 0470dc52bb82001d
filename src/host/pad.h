// The controller pad library, over a per-port device model. In headless runs
// the devices are driven by an input script (HOST_PadLoadScript); tests can
// drive them directly. Vibration commands are recorded per frame.
#pragma once

#include "host/allocator.h"

#include <string_view>

// Pad library.
int scePadInit(int mode);
int scePadPortOpen(int port, int slot, void* buffer);
int scePadGetState(int port, int slot);
int scePadInfoMode(int port, int slot, int term, int index);
int scePadSetMainMode(int port, int slot, int mode, int lock);
int scePadGetReqState(int port, int slot);
int scePadInfoAct(int port, int slot, int actuator, int term);
int scePadSetActAlign(int port, int slot, const unsigned char* align);
int scePadInfoPressMode(int port, int slot);
int scePadEnterPressMode(int port, int slot);
int scePadExitPressMode(int port, int slot);
int scePadRead(int port, int slot, unsigned char* data);
int scePadSetActDirect(int port, int slot, const unsigned char* motors);

enum
{
    scePadStateDiscon   = 0,
    scePadStateFindPad  = 1,
    scePadStateFindCTP1 = 2,
    scePadStateExecCmd  = 5,
    scePadStateStable   = 6,
};

// Device model.
enum HostPadKind
{
    HOST_PAD_DIGITAL,    // identifier 4, no motors
    HOST_PAD_ANALOG,     // switches to identifier 7, two motors, no pressures
    HOST_PAD_DUALSHOCK2, // switches to identifier 7, two motors, pressures
};

// Buttons as the pad library reports them: bit n of the 16-bit word, set
// while pressed (the library sends the complement).
enum HostPadButton
{
    HOST_PAD_L2       = 1 << 0,
    HOST_PAD_R2       = 1 << 1,
    HOST_PAD_L1       = 1 << 2,
    HOST_PAD_R1       = 1 << 3,
    HOST_PAD_TRIANGLE = 1 << 4,
    HOST_PAD_CIRCLE   = 1 << 5,
    HOST_PAD_CROSS    = 1 << 6,
    HOST_PAD_SQUARE   = 1 << 7,
    HOST_PAD_SELECT   = 1 << 8,
    HOST_PAD_L3       = 1 << 9,
    HOST_PAD_R3       = 1 << 10,
    HOST_PAD_START    = 1 << 11,
    HOST_PAD_UP       = 1 << 12,
    HOST_PAD_RIGHT    = 1 << 13,
    HOST_PAD_DOWN     = 1 << 14,
    HOST_PAD_LEFT     = 1 << 15,
};

struct HostPadInput
{
    unsigned      buttons       = 0;                    // HostPadButton bits
    unsigned char sticks[4]     = {128, 128, 128, 128}; // left x, left y, right x, right y (y down = larger)
    unsigned char pressures[12] = {};                   // by pressure index
};

void HOST_PadReset(); // both ports empty, no script, no log
void HOST_PadPlug(int port, HostPadKind kind);
void HOST_PadUnplug(int port);
void HOST_PadSetInput(int port, const HostPadInput& input);
bool HOST_PadPlugged(int port);
// Input from the player's keyboard and controllers (the windowed run), read
// together with the script's: buttons of either, the stick that is deflected
// (the live one when both are), the larger pressure.
void HOST_PadSetLiveInput(int port, const HostPadInput& input);
// Number of polls that a set-up request stays busy, and that a newly plugged
// pad takes to be found (default 2 each). 0 answers at once.
void HOST_PadSetLatency(int polls);
// A pad that never completes its set-up requests (they stay busy).
void HOST_PadSetStalled(int port, bool stalled);

// Input script: lines "frame port command" applied when the host frame
// counter reaches the frame. Returns false and sets error on a bad file.
bool HOST_PadLoadScript(std::string_view path, host::string& error);
bool HOST_PadParseScript(std::string_view text, host::string& error);
void HOST_PadClearScript();
// Applies the script lines due at the current host frame (called by the pad
// library's scan).
void HOST_PadApplyScript();

struct HostPadVibration
{
    int           frame;
    int           port;
    unsigned char small; // small motor on (1) or off (0)
    unsigned char large; // large motor speed
};
const host::vector<HostPadVibration>& HOST_PadVibrationLog();
// Writes the log as text lines "frame port small large"; false on failure.
bool HOST_PadWriteVibrationLog(std::string_view path);
