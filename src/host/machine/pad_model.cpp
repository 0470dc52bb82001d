// Per-port pad device model behind the pad library calls.

#include "host/frame.h"
#include "host/outfiles.h"
#include "host/pad.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Plugging or unplugging replaces the whole struct except OPEN, so mode, requests and scripted
// input do not survive it. Live input is held apart in s_Live and does.
struct PadDevice
{
    bool         open       = false;
    bool         plugged    = false;
    HostPadKind  kind       = HOST_PAD_DUALSHOCK2;
    int          findPolls  = 0; // polls left before a new pad is found
    int          busyPolls  = 0; // polls left before the running request completes
    bool         requesting = false;
    bool         stalled    = false;
    bool         analog     = false; // running in analog mode (identifier 7)
    bool         pressure   = false; // pressure mode on
    HostPadInput input;
};

PadDevice                      s_Pads[2];
HostPadInput                   s_Live[2];
// Polls that finding a pad or running a request takes.
int                            s_Latency = 2;
host::vector<HostPadVibration> s_Vibration;

bool ValidPort(int port, int slot) { return port >= 0 && port < 2 && slot == 0; }

// Requests and reads are refused until scePadGetState has counted findPolls down to 0.
bool Ready(const PadDevice& p) { return p.open && p.plugged && p.findPolls == 0; }

bool HasMotors(const PadDevice& p) { return p.kind != HOST_PAD_DIGITAL; }

// The script's input with the live one over it.
HostPadInput ReadInput(int port)
{
    // Buttons add up and the higher pressure wins. A live stick axis counts only when off its
    // centre of 128: with 200 scripted, a live 128 leaves 200 and a live 50 gives 50.
    HostPadInput        in   = s_Pads[port].input;
    const HostPadInput& live = s_Live[port];
    in.buttons |= live.buttons;
    for (int i = 0; i < 4; ++i)
        if (live.sticks[i] != 128)
            in.sticks[i] = live.sticks[i];
    for (int i = 0; i < 12; ++i)
        in.pressures[i] = std::max(in.pressures[i], live.pressures[i]);
    return in;
}

// Starts a set-up request; answers whether it was accepted.
int StartRequest(PadDevice& p)
{
    // One request at a time: a second is refused until polling has ended the first.
    if (!Ready(p) || p.requesting)
        return 0;
    p.requesting = true;
    p.busyPolls  = s_Latency;
    return 1;
}

// The high digit, 4 or 7, matches the current identifier that scePadInfoMode reports.
unsigned char IdentifierByte(const PadDevice& p)
{
    if (!p.analog)
        return 0x41;
    return p.pressure ? 0x79 : 0x73;
}
} // namespace

int scePadInit(int) { return 1; }

int scePadPortOpen(int port, int slot, void* buffer)
{
    if (!ValidPort(port, slot) || !buffer)
        return 0;
    s_Pads[port].open = true;
    return 1;
}

int scePadGetState(int port, int slot)
{
    // The script advances here and not in scePadRead, so a scripted change shows in reads only
    // after a state poll.
    HOST_PadApplyScript();
    if (!ValidPort(port, slot))
        return scePadStateDiscon;
    PadDevice& p = s_Pads[port];
    if (!p.open || !p.plugged)
        return scePadStateDiscon;
    // With a latency of 2, two polls answer FindPad and the third can answer Stable.
    if (p.findPolls > 0)
    {
        --p.findPolls;
        return scePadStateFindPad;
    }
    // A request runs for a number of polls whether or not anyone asks for
    // its state.
    if (p.requesting && !p.stalled)
    {
        // This countdown is shared with scePadGetReqState, so polls of either kind use it up. With
        // a latency of 2, two polls here answer ExecCmd, and the next poll of either kind ends the
        // request.
        if (p.busyPolls > 0)
            --p.busyPolls;
        else
            p.requesting = false;
    }
    return p.requesting ? scePadStateExecCmd : scePadStateStable;
}

int scePadInfoMode(int port, int slot, int term, int index)
{
    if (!ValidPort(port, slot) || !Ready(s_Pads[port]))
        return 0;
    const PadDevice& p = s_Pads[port];
    switch (term)
    {
    case 1:
        return p.analog ? 7 : 4; // current identifier
    case 2:
        return HasMotors(p) ? 7 : 0; // extended identifier
    case 4:
        // Index -1 asks how many modes there are; other indexes ask for the identifier at that
        // place. Pads with motors list 4 and 7, a digital pad only 4.
        if (index == -1)
            return HasMotors(p) ? 2 : 1;
        if (index == 0)
            return 4;
        return (index == 1 && HasMotors(p)) ? 7 : 0;
    default:
        return 0;
    }
}

int scePadSetMainMode(int port, int slot, int mode, int)
{
    if (!ValidPort(port, slot))
        return 0;
    PadDevice& p = s_Pads[port];
    // Checked before StartRequest, so a refused mode leaves no request running.
    if (mode == 1 && !HasMotors(p))
        return 0;
    if (!StartRequest(p))
        return 0;
    // The mode changes as soon as the request is accepted, so reads show it while the request
    // still runs.
    p.analog = mode == 1;
    // Pressure mode exists only on top of analog mode and is not restored when analog returns.
    if (!p.analog)
        p.pressure = false;
    return 1;
}

// Answers 0 when nothing is running, 2 while a request runs and 1 for a bad port.
int scePadGetReqState(int port, int slot)
{
    if (!ValidPort(port, slot))
        return 1;
    PadDevice& p = s_Pads[port];
    if (!p.requesting)
        return 0;
    if (p.stalled)
        return 2;
    if (p.busyPolls > 0)
    {
        --p.busyPolls;
        return 2;
    }
    p.requesting = false;
    return 0;
}

int scePadInfoAct(int port, int slot, int actuator, int)
{
    if (!ValidPort(port, slot) || !Ready(s_Pads[port]) || !HasMotors(s_Pads[port]))
        return 0;
    // Actuator -1 asks for the number of motors.
    return actuator == -1 ? 2 : 1;
}

// The alignment table is not looked at; only the request's timing is modelled.
int scePadSetActAlign(int port, int slot, const unsigned char*)
{
    if (!ValidPort(port, slot) || !HasMotors(s_Pads[port]))
        return 0;
    return StartRequest(s_Pads[port]);
}

int scePadInfoPressMode(int port, int slot)
{
    return ValidPort(port, slot) && Ready(s_Pads[port]) && s_Pads[port].kind == HOST_PAD_DUALSHOCK2;
}

int scePadEnterPressMode(int port, int slot)
{
    // Analog mode has to be set first; leaving pressure mode has no such condition.
    if (!ValidPort(port, slot) || s_Pads[port].kind != HOST_PAD_DUALSHOCK2 || !s_Pads[port].analog)
        return 0;
    if (!StartRequest(s_Pads[port]))
        return 0;
    s_Pads[port].pressure = true;
    return 1;
}

int scePadExitPressMode(int port, int slot)
{
    if (!ValidPort(port, slot) || s_Pads[port].kind != HOST_PAD_DUALSHOCK2)
        return 0;
    if (!StartRequest(s_Pads[port]))
        return 0;
    s_Pads[port].pressure = false;
    return 1;
}

int scePadRead(int port, int slot, unsigned char* data)
{
    if (!ValidPort(port, slot) || !data)
        return 0;
    const PadDevice& p = s_Pads[port];
    if (!Ready(p))
        return 0;
    const HostPadInput input = ReadInput(port);
    // The caller's buffer must hold 32 bytes; those not filled below stay 0, pressures included
    // when pressure mode is off.
    std::memset(data, 0, 32);
    data[0]           = 0;
    data[1]           = IdentifierByte(p);
    // A pressed button reads as a 0 bit, high byte first. With only bit 0x0040 pressed, the two
    // bytes are 0xFF and 0xBF.
    unsigned released = ~input.buttons & 0xFFFF;
    data[2]           = (unsigned char)(released >> 8);
    data[3]           = (unsigned char)released;
    if (!p.analog)
    {
        // Outside analog mode the sticks read centred, whatever the input holds.
        std::memset(data + 4, 0x80, 4);
        return 1;
    }
    // The right stick goes out before the left, the reverse of the order in HostPadInput.
    data[4] = input.sticks[2];
    data[5] = input.sticks[3];
    data[6] = input.sticks[0];
    data[7] = input.sticks[1];
    if (p.pressure)
        std::memcpy(data + 8, input.pressures, 12);
    return 1;
}

int scePadSetActDirect(int port, int slot, const unsigned char* motors)
{
    if (!ValidPort(port, slot) || !motors || !Ready(s_Pads[port]))
        return 0;
    // Motors are only logged, one entry per accepted call, until HOST_PadReset clears the log.
    s_Vibration.push_back({HOST_FrameNumber(), port, motors[0], motors[1]});
    return 1;
}

//------------------------------------------------------------------------------
// Device control

void HOST_PadReset()
{
    // Ports end up closed as well as unplugged, so they must be opened again.
    for (PadDevice& p : s_Pads)
        p = PadDevice();
    for (HostPadInput& in : s_Live)
        in = HostPadInput();
    s_Latency = 2;
    s_Vibration.clear();
    HOST_PadClearScript();
}

void HOST_PadPlug(int port, HostPadKind kind)
{
    if (port < 0 || port > 1)
        return;
    PadDevice& p    = s_Pads[port];
    // The game's open port outlives the swap, while the new pad starts in digital mode and has to
    // be found again.
    bool       open = p.open;
    p               = PadDevice();
    p.open          = open;
    p.plugged       = true;
    p.kind          = kind;
    p.findPolls     = s_Latency;
}

void HOST_PadUnplug(int port)
{
    if (port < 0 || port > 1)
        return;
    bool open         = s_Pads[port].open;
    s_Pads[port]      = PadDevice();
    s_Pads[port].open = open;
}

void HOST_PadSetInput(int port, const HostPadInput& input)
{
    if (port >= 0 && port < 2)
        s_Pads[port].input = input;
}

bool HOST_PadPlugged(int port) { return port >= 0 && port < 2 && s_Pads[port].plugged; }

void HOST_PadSetLiveInput(int port, const HostPadInput& input)
{
    if (port >= 0 && port < 2)
        s_Live[port] = input;
}

// Applies to later plugs and requests; countdowns already running keep their value.
void HOST_PadSetLatency(int polls) { s_Latency = polls < 0 ? 0 : polls; }

void HOST_PadSetStalled(int port, bool stalled)
{
    // Stalling freezes a running request; clearing it lets the countdown go on where it stopped.
    if (port >= 0 && port < 2)
        s_Pads[port].stalled = stalled;
}

const host::vector<HostPadVibration>& HOST_PadVibrationLog() { return s_Vibration; }

bool HOST_PadWriteVibrationLog(std::string_view path)
{
    // A string_view need not end in a 0, which fopen needs.
    const host::string name(path);
    FILE*              f = std::fopen(name.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "# frame port small large\n");
    for (const HostPadVibration& v : s_Vibration)
        std::fprintf(f, "%d %d %d %d\n", v.frame, v.port, v.small, v.large);
    HOST_NoteFileWritten(path);
    // Closing flushes the buffered lines, so a failed flush is reported here.
    return std::fclose(f) == 0;
}
