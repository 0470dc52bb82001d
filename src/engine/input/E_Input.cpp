/*
 * Drives two controller ports through libpad and turns what they report into queued input events.
 * INPUT_CheckDevices scans each port: ScanPS2Pad takes it a set-up step further or reads it, and
 * ProcessDeltas queues an event for each change since the previous sample. INPUT_GetNextEvent
 * takes events off the queue and copies them into the state the INPUT_Get calls read, so those
 * calls answer from consumed events, not from the hardware. A controller number works once its
 * connect event has been taken. Rumble and mode setters leave requests in PS2Pad that the next
 * INPUT_CheckDevices acts on.
 */
#include "engine/input/E_Input.h"

#include "base/x_printf.h"
#include "base/x_time.h"
#include "host/pad.h"

#include <cstring>

// Indexed by port. Each record holds raw samples written by the scan and, apart from them, the
// state written as events are consumed.
ps2pad_slot PS2Pad[2];

// Event codes in the order of the pressure bytes. They must stay consecutive, because
// INPUT_GetNextEvent gets the index back by subtracting INPUT_CODE_PRESSURE0.
const s32 PressureIDMap[12] = {368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378, 379};

namespace
{
// Controller number to PS2Pad index, -1 while unmapped. Consuming a connect event fills an entry
// and consuming a disconnect event clears it.
s32 IDToSlotMap[2] = {-1, -1};
// Number of events queued so far; it stamps each event, across both ports.
s32 Cycle          = 0;
f32 StickDeadzone  = 0.2f;
f32 PressDeadzone  = 0.1f;
f32 Saturation     = 1.0f;
s32 Initialized    = 0;

const u8 kActAlign[6] = {0, 1, 255, 255, 255, 255};

// The steps of a port's set-up, one taken per scan (ps2pad_slot::phase).
enum ScanPhase
{
    // The numbers matter beyond their order: the alignment steps store kPhaseIdentify (1) and
    // kPhaseDigitalMotors (2) in the pad's kind, which picks the value of the connect event.
    kPhaseIdle = 0,
    kPhaseIdentify,         // pad found: read its modes and kind
    kPhaseDigitalMotors,    // digital pad: does it have motors?
    kPhaseSetAnalog,        // ask for analog mode
    kPhaseWaitAnalog,       // ... and wait for the answer
    kPhaseAlignDigital,     // align the motors of a digital pad
    kPhaseWaitAlignDigital, // ... and wait
    kPhaseAlignAnalog,      // align the motors of an analog pad
    kPhaseWaitAlignAnalog,  // ... and wait
    kPhaseCheckPressure,    // ask for pressure mode where the pad has it
    kPhaseWaitPressure,     // ... and wait
    kPhaseAnnounce,         // send the connect event once the pad is stable
    kPhaseRead,             // set up: read every scan
};

// Answers of scePadGetReqState and scePadInfoMode used by the set-up.
enum
{
    kReqDone       = 0,
    kReqFailed     = 1,
    kInfoModeId    = 1, // the current mode's id
    kInfoModeExtId = 2, // the extended id, 0 when none
    kInfoModeTable = 4, // the mode table (index -1: its length)
    kIdDigital     = 4,
    kIdAnalog      = 7,
};

// Either state means that the pad can be read. The motor alignment step is stricter and waits for
// the stable state.
inline bool Ready(int state) { return state == scePadStateStable || state == scePadStateFindCTP1; }

// The record of a controller number, or null when the number is not mapped.
ps2pad_slot* Lookup(int controller)
{
    if (controller < 0 || controller > 1 || IDToSlotMap[controller] < 0)
        return nullptr;
    return &PS2Pad[IDToSlotMap[controller]];
}

void Queue(input_event& e)
{
    // The event is stamped just before it is queued, so sequence numbers follow queue order.
    e.device_type = 4;
    e.sequence    = Cycle;
    INPUTQ_EnQueue(e);
    ++Cycle;
}

input_event Fresh(int controller, int code, int type)
{
    input_event e;
    // Zeroed so that fields an event type does not use hold 0 and not stack contents.
    std::memset(&e, 0, sizeof(e));
    e.device     = (s16)controller;
    e.code       = (s16)code;
    e.event_type = (u8)type;
    return e;
}

void Event_Button(int controller, int bit, int pressed)
{
    if (PS2Pad[controller].flags & PADFLAG_DISCONNECTED)
        return;
    input_event e = Fresh(controller, INPUT_CODE_BUTTON0 + bit, 1);
    e.value       = (s16)(pressed ? 1 : 0);
    Queue(e);
}

void Event_Stick(int controller, int code, float x, float y)
{
    if (PS2Pad[controller].flags & PADFLAG_DISCONNECTED)
        return;
    input_event e = Fresh(controller, code, 3);
    e.x           = x;
    // Flips the axis: a raw byte of 0 reads as -1 and leaves here as +1.
    e.y           = -y;
    Queue(e);
}

void Event_Pressure(int controller, int code, float value)
{
    if (PS2Pad[controller].flags & PADFLAG_DISCONNECTED)
        return;
    input_event e = Fresh(controller, code, 2);
    e.x           = value;
    Queue(e);
}

void Event_Connect(int controller, int kind)
{
    static const s16 kValues[6] = {341, 343, 345, 342, 344, 346};
    input_event      e          = Fresh(controller, INPUT_CODE_CONNECT, 0);
    // The kind set by ScanPS2Pad picks the value, for example 4 gives 344. A kind outside 1 to 5
    // falls back to 341.
    e.value                     = (kind >= 1 && kind <= 5) ? kValues[kind] : 341;
    Queue(e);
    PS2Pad[controller].connect_sent = 1;
}

void Event_Disconnect(int controller)
{
    ps2pad_slot& p = PS2Pad[controller];
    // A disconnect is sent only for a pad whose connect event went out and which has reached
    // reading, so listeners never get one without a connect before it.
    if ((p.flags & PADFLAG_DISCONNECTED) || !p.connect_sent || !(p.flags & PADFLAG_READING))
        return;
    p.flags |= PADFLAG_DISCONNECTED;
    input_event e = Fresh(controller, INPUT_CODE_DISCONNECT, 0);
    Queue(e);
    p.connect_sent = 0;
}

void ResetPad(ps2pad_slot& p)
{
    p.buttons       = 0;
    p.debounce      = 0;
    p.left_stick[0] = p.left_stick[1] = 0.0f;
    p.right_stick[0] = p.right_stick[1] = 0.0f;
    for (f32& v : p.pressure)
        v = 0.0f;
    p.kind            = 0;
    p.flags           = 0;
    p.rumble_strength = 0;
    p.rumble_paused   = 0;
    p.motor_on        = 0;
    p.connected       = 0;
    p.connect_sent    = 0;
    p.found           = 0;
    // No controller number until the next connect event is consumed. Port, slot, the library's
    // buffer and the raw samples are kept, so the port stays open and can be identified again.
    p.id              = -1;
    p.phase           = kPhaseIdentify;
}

int BindPad(int port, int slot, ps2pad_slot& p)
{
    // The record must be cleared before the port is opened: libpad writes pad data into p.buffer
    // from then on, so the record must also stay where it is.
    std::memset((void*)&p, 0, sizeof(p));
    if (!scePadPortOpen(port, slot, p.buffer))
        return 0;
    p.port  = port;
    p.slot  = slot;
    p.phase = kPhaseIdentify;
    // Copied after the clear, ready for the alignment step of the set-up.
    std::memcpy(p.act_align, kActAlign, sizeof(kActAlign));
    return 1;
}

int ReadPad(ps2pad_slot& p)
{
    u8 data[32];
    if (!scePadRead(p.port, p.slot, data) || data[0] != 0)
        return 0;
    // The pad sends 0 for a held button, hence the complement. Bytes 0xFF and 0xBF join to 0xFFBF
    // and become 0x0040, bit 6 alone.
    p.current.buttons   = (u16) ~(data[2] * 256 + data[3]);
    // Centres the byte range on zero: 0 gives -1, 128 gives 0 and 255 gives about 0.99. Bytes 6
    // and 7 are the left stick, 4 and 5 the right.
    p.current.sticks[0] = (data[6] - 128) / 128.0f;
    p.current.sticks[1] = (data[7] - 128) / 128.0f;
    p.current.sticks[2] = (data[4] - 128) / 128.0f;
    p.current.sticks[3] = (data[5] - 128) / 128.0f;
    for (int i = 0; i < 12; ++i)
        p.current.pressure[i] = data[8 + i] / 255.0f;
    p.terminal_id = data[1];
    // The high half of the byte is the pad's current mode. When a pad that can do analog is in
    // another mode, for example 0x41 with mode 4, its stick bytes are not used and the sticks read
    // as centred.
    int mode      = data[1] >> 4;
    if ((p.flags & PADFLAG_ANALOG) && mode != 7 && mode != 5)
        for (f32& s : p.current.sticks)
            s = 0.0f;
    return data[1];
}

void ProcessDeltas(ps2pad_slot& p)
{
    const int c       = p.port;
    // The exclusive or leaves a 1 for each button that differs from the previous sample, so a held
    // button queues one event and not one per scan.
    u16       changed = p.current.buttons ^ p.previous.buttons;
    for (int b = 0; b < 16; ++b)
        if (changed & (1u << b))
            Event_Button(c, b, (p.current.buttons >> b) & 1);

    if (p.flags & PADFLAG_ANALOG)
    {
        for (f32& s : p.current.sticks)
            s = ClampStickRange(s);
        if (p.current.sticks[0] != p.previous.sticks[0] || p.current.sticks[1] != p.previous.sticks[1])
            Event_Stick(c, INPUT_CODE_LSTICK, p.current.sticks[0], p.current.sticks[1]);
        if (p.current.sticks[2] != p.previous.sticks[2] || p.current.sticks[3] != p.previous.sticks[3])
            Event_Stick(c, INPUT_CODE_RSTICK, p.current.sticks[2], p.current.sticks[3]);
    }
    if (p.flags & PADFLAG_PRESSURE)
    {
        for (int i = 0; i < 12; ++i)
        {
            p.current.pressure[i] = ClampPressRange(p.current.pressure[i]);
            if (p.current.pressure[i] != p.previous.pressure[i])
                Event_Pressure(c, PressureIDMap[i], p.current.pressure[i]);
        }
    }
}

void ReadPhase(ps2pad_slot& p, int state)
{
    // Set even when this read fails; Event_Disconnect needs it to report the pad as gone.
    p.flags |= PADFLAG_READING;
    if (Ready(state))
    {
        int r = ReadPad(p);
        // ReadPad returns the pad's id byte, or 0 on failure. A failed read leaves the previous
        // sample standing and queues nothing.
        if (r > 0)
        {
            p.read_result = r;
            ProcessDeltas(p);
        }
    }
}

// One port's set-up state machine and read.
void ScanPS2Pad(ps2pad_slot& p)
{
    const int state = scePadGetState(p.port, p.slot);
    if (state == scePadStateDiscon)
    {
        // A kind other than 0 means set-up got far enough to classify the pad, so its loss may
        // need an event. A pad lost earlier is just reset.
        if (p.kind != 0)
        {
            u64 start = x_GetTimerTicks();
            Event_Disconnect(p.port + p.slot);
            x_printf("DISCON: %8.7f\n", (double)(x_GetTimerTicks() - start) * g_sOneOverTimerTicksPerSecond * 1000.0);
        }
        else if (p.found)
            ResetPad(p);
        p.kind  = 0;
        // Cleared after Event_Disconnect, which tests these flags.
        p.flags = 0;
        p.phase = kPhaseIdentify;
    }

    const bool ready = Ready(state);
    // Copied after the disconnect block, so a lost pad goes on from the identify step. The switch
    // changes the copy, and the last line stores it.
    int        phase = p.phase;
    switch (phase)
    {
    case kPhaseIdle:
        break;
    case kPhaseIdentify:
    {
        if (!ready)
            break;
        p.kind    = 0;
        p.found   = 1;
        int modes = scePadInfoMode(p.port, p.slot, kInfoModeTable, -1);
        // Limits the number of library queries made in one scan.
        if (modes > 16)
            modes = 16;
        for (int i = 0; i < modes; ++i)
            if (scePadInfoMode(p.port, p.slot, kInfoModeTable, i) == kIdAnalog)
                p.flags |= PADFLAG_ANALOG;
        int id = scePadInfoMode(p.port, p.slot, kInfoModeId, 0);
        // No mode id yet: the phase is unchanged, so the next scan tries again.
        if (id == 0)
            break;
        int ext = scePadInfoMode(p.port, p.slot, kInfoModeExtId, 0);
        if (ext > 0)
            id = ext;
        // An extended id, when present, has replaced the plain one. Ids other than 7 and 4 go
        // straight to reading with kind 0, so no connect event is sent for them.
        phase = id == kIdAnalog ? kPhaseSetAnalog : id == kIdDigital ? kPhaseDigitalMotors : kPhaseRead;
        break;
    }
    case kPhaseDigitalMotors:
    {
        int ext = scePadInfoMode(p.port, p.slot, kInfoModeExtId, 0);
        if (ext == 0)
        {
            p.kind = 1;
            phase  = kPhaseAnnounce;
        }
        else
        {
            p.flags |= PADFLAG_MOTORS;
            p.kind = 5;
            phase  = kPhaseSetAnalog;
        }
        break;
    }
    case kPhaseSetAnalog:
        // A return of 1 means the request was accepted, not finished. The next phase polls for the
        // outcome over later scans, so the scan never blocks.
        if (scePadSetMainMode(p.port, p.slot, 1, 0) == 1)
            phase = kPhaseWaitAnalog;
        else
        {
            // Keeps a kind chosen by an earlier step; 1 is the fallback.
            if (p.kind == 0)
                p.kind = 1;
            phase = kPhaseAlignDigital;
        }
        break;
    case kPhaseWaitAnalog:
    {
        int r = scePadGetReqState(p.port, p.slot);
        // While the request is still busy neither branch runs, and the same phase polls again on
        // the next scan.
        if (r == kReqDone)
        {
            p.flags |= PADFLAG_ANALOG;
            phase = kPhaseAlignAnalog;
        }
        else if (r == kReqFailed)
        {
            if (p.kind == 0)
                p.kind = 1;
            phase = kPhaseAnnounce;
        }
        break;
    }
    case kPhaseAlignDigital:
    case kPhaseAlignAnalog:
        if (state != scePadStateStable)
            break;
        // An actuator count of 0, or a refused request, ends the motor set-up: the pad is
        // announced as kind 1 on the digital path or 2 on the analog one, without PADFLAG_MOTORS.
        if (scePadInfoAct(p.port, p.slot, -1, 0) == 0 || !scePadSetActAlign(p.port, p.slot, p.act_align))
        {
            p.kind = phase == kPhaseAlignDigital ? kPhaseIdentify : kPhaseDigitalMotors;
            phase  = kPhaseAnnounce;
        }
        else
            phase = phase == kPhaseAlignDigital ? kPhaseWaitAlignDigital : kPhaseWaitAlignAnalog;
        break;
    case kPhaseWaitAlignDigital:
    case kPhaseWaitAlignAnalog:
    {
        int r = scePadGetReqState(p.port, p.slot);
        if (r == kReqDone)
        {
            // Raised only after the alignment is done, because SetActuators sends nothing without
            // it.
            p.flags |= PADFLAG_MOTORS;
            phase = phase == kPhaseWaitAlignDigital ? kPhaseAnnounce : kPhaseCheckPressure;
        }
        else if (r == kReqFailed)
        {
            p.kind = phase == kPhaseWaitAlignDigital ? kPhaseIdentify : kPhaseDigitalMotors;
            phase  = kPhaseAnnounce;
        }
        break;
    }
    case kPhaseCheckPressure:
        if (state != scePadStateStable)
            break;
        if (scePadInfoPressMode(p.port, p.slot) == 1)
            phase = kPhaseWaitPressure;
        else
        {
            p.kind = 3;
            phase  = kPhaseAnnounce;
        }
        break;
    case kPhaseWaitPressure:
    {
        int r = scePadGetReqState(p.port, p.slot);
        if (r == kReqDone)
        {
            p.kind = 4;
            p.flags |= PADFLAG_PRESSURE;
            phase = kPhaseAnnounce;
        }
        else if (r == kReqFailed)
        {
            p.kind = 3;
            phase  = kPhaseAnnounce;
        }
        break;
    }
    case kPhaseAnnounce:
    {
        // Asked again rather than reusing the state from the top of the scan, as the steps in
        // between may have changed it. The connect event waits until the pad is ready.
        int now = scePadGetState(p.port, p.slot);
        if (Ready(now))
        {
            Event_Connect(p.port + p.slot, p.kind);
            phase = kPhaseRead;
        }
        else
            ReadPhase(p, state);
        break;
    }
    case kPhaseRead:
        ReadPhase(p, state);
        break;
    default:
        break;
    }
    p.phase = phase;
}

void SetActuators(int index, int small, int speed)
{
    ps2pad_slot& p = PS2Pad[index];
    // Pads without aligned motors are skipped here, so callers need not check.
    if (!(p.flags & PADFLAG_MOTORS))
        return;
    p.act_direct[0] = small > 0 ? 1 : 0;
    p.act_direct[1] = (u8)speed;
    scePadSetActDirect(p.port, p.slot, p.act_direct);
}

void MotorControl(int index, s64 now)
{
    ps2pad_slot& p    = PS2Pad[index];
    bool         stop = false;
    if (p.rumble_strength != 0)
    {
        if (p.rumble_paused)
            stop = true;
        else if (p.motor_on == 0)
        {
            // The motor speed reaches its maximum early: strength 63 gives 252, and 64 or more
            // gives 255. From 129 up the small motor, which is just on or off, joins in.
            int speed = 4 * p.rumble_strength;
            SetActuators(index, p.rumble_strength >= 129 ? 1 : 0, speed < 255 ? speed : 255);
            p.motor_on   = 1;
            // The end time is set when the motors start, so the wait for the next scan does not
            // shorten the rumble.
            p.rumble_end = now + p.rumble_ticks;
        }
        if (p.rumble_end < now)
        {
            p.rumble_paused   = 0;
            p.rumble_strength = 0;
            stop              = true;
        }
    }
    // Strength 0 with motor_on set is how INPUT_RumbleStop and a zero INPUT_RumblePlay ask for the
    // stop command; it is sent once, as motor_on is then cleared.
    if (p.rumble_strength == 0 && p.motor_on)
        stop = true;
    if (stop)
    {
        SetActuators(index, 0, 0);
        p.motor_on = 0;
    }
}

void ModeRequests(ps2pad_slot& p)
{
    if (p.flags & PADFLAG_ANALOG_REQ)
    {
        bool on = (p.flags & PADFLAG_ANALOG_REQ_ON) != 0;
        // The request flags drop only when the library accepts the call, so a refused request is
        // repeated on the next scan. One request is made per scan, analog before pressure.
        if (scePadSetMainMode(p.port, p.slot, on ? 1 : 0, on ? 0 : 2) == 1)
            p.flags &= ~(PADFLAG_ANALOG_REQ | PADFLAG_ANALOG_REQ_ON);
    }
    else if ((p.flags & PADFLAG_PRESS_REQ) && (p.flags & PADFLAG_PRESS_REQ_ON))
    {
        if (scePadEnterPressMode(p.port, p.slot) == 1)
        {
            p.flags &= ~(PADFLAG_PRESS_REQ | PADFLAG_PRESS_REQ_ON);
            p.flags |= PADFLAG_PRESS_ON;
        }
    }
    else if (p.flags & PADFLAG_PRESS_REQ)
    {
        if (scePadExitPressMode(p.port, p.slot) == 1)
            p.flags &= ~(PADFLAG_PRESS_REQ | PADFLAG_PRESS_REQ_ON | PADFLAG_PRESS_ON);
    }
}

float Clamp(float v, float d)
{
    if (v >= -d && v <= d)
        return 0.0f;
    if (v >= Saturation)
        return 1.0f;
    if (v <= -Saturation)
        return -1.0f;
    // What lies beyond the dead zone is stretched over the full range, so output starts from 0
    // without a jump. With dead zone 0.2, an input of 0.6 gives 0.4 / 0.8 = 0.5. Clamping that
    // again would give 0.375, so apply this once per sample.
    float m = ((v < 0 ? -v : v) - d) / (Saturation - d);
    return v < 0 ? -m : m;
}
} // namespace

float ClampStickRange(float v) { return Clamp(v, StickDeadzone); }
float ClampPressRange(float v) { return Clamp(v, PressDeadzone); }

int INPUT_InitModule()
{
    Initialized   = 1;
    StickDeadzone = 0.2f;
    PressDeadzone = 0.1f;
    Saturation    = 1.0f;
    INPUTQ_InitModule();
    std::memset((void*)PS2Pad, 0, sizeof(PS2Pad));
    // Must come before the ports are opened in BindPad.
    scePadInit(0);
    for (int port = 0; port < 2; ++port)
    {
        // The first port that cannot be opened ends the set-up with 0, and later ports are not
        // tried.
        if (!BindPad(port, 0, PS2Pad[port]))
            return 0;
        IDToSlotMap[port] = -1;
        PS2Pad[port].id   = -1;
    }
    return 1;
}

void INPUT_KillModule()
{
    Initialized = 0;
    INPUTQ_KillModule();
}

void INPUT_CheckDevices()
{
    ScanPS2Pad(PS2Pad[0]);
    ScanPS2Pad(PS2Pad[1]);
    const s64 now = (s64)x_GetTimerTicks();
    for (int i = 0; i < 2; ++i)
    {
        ps2pad_slot& p = PS2Pad[i];
        // Must follow the scan, which compares current with previous. Copying first would make
        // them equal and lose the changes.
        p.previous     = p.current;
        // Kind 0 means the pad is not yet classified, so motor and mode requests wait in the
        // record.
        if (p.kind != 0)
        {
            MotorControl(i, now);
            ModeRequests(p);
        }
    }
}

int INPUT_GetNextEvent(input_event& event)
{
    if (!INPUTQ_DeQueue(event))
        return 0;
    // Events for devices other than the two pads are handed on and change no state here.
    if (event.device < 0 || event.device > 1)
        return 1;
    ps2pad_slot& p = PS2Pad[event.device];
    switch (event.event_type)
    {
    case 1:
    {
        int bit = event.code - INPUT_CODE_BUTTON0;
        if (bit < 0 || bit > 15)
            break;
        u16 b = (u16)(1u << bit);
        if (event.value == 1)
        {
            p.buttons |= b;
            // Collects presses until INPUT_ClearDebounce; a release does not remove the bit. A
            // press and release consumed together leave buttons clear but the press still visible
            // here.
            p.debounce |= b;
        }
        else
            p.buttons &= (u16)~b;
        break;
    }
    case 3:
        if (event.code == INPUT_CODE_LSTICK)
        {
            p.left_stick[0] = event.x;
            p.left_stick[1] = event.y;
        }
        else if (event.code == INPUT_CODE_RSTICK)
        {
            p.right_stick[0] = event.x;
            p.right_stick[1] = event.y;
        }
        break;
    case 2:
    {
        int i = event.code - INPUT_CODE_PRESSURE0;
        if (i >= 0 && i < 12)
            p.pressure[i] = event.x;
        break;
    }
    case 0:
        if (event.code == INPUT_CODE_DISCONNECT)
        {
            x_printf("__DISCONNECT      %ld [%ld]\n", (long)event.device, (long)p.id);
            // The map entry is cleared first, since ResetPad sets the id to -1. ResetPad also
            // sends the port back to the identify step.
            if (p.id >= 0 && p.id < 2)
                IDToSlotMap[p.id] = -1;
            ResetPad(p);
        }
        else if (event.code == INPUT_CODE_CONNECT)
        {
            p.id                      = event.device;
            // From here on Lookup finds the pad, and the INPUT_Get calls answer for this number.
            IDToSlotMap[event.device] = event.device;
            x_printf("__CONNECT         %ld [%ld]\n", (long)event.device, (long)p.id);
            p.connected = 1;
        }
        break;
    default:
        break;
    }
    return 1;
}

float INPUT_GetLocatorX(short controller, short code)
{
    const ps2pad_slot* p = Lookup(controller);
    if (!p)
        return 0.0f;
    if (code == INPUT_CODE_LSTICK)
        return p->left_stick[0];
    if (code == INPUT_CODE_RSTICK)
        return p->right_stick[0];
    // Pressure has a single value and is reported through X; INPUT_GetLocatorY gives 0 for those
    // codes.
    if (code >= INPUT_CODE_PRESSURE0 && code < INPUT_CODE_PRESSURE0 + 12)
        return p->pressure[code - INPUT_CODE_PRESSURE0];
    return 0.0f;
}

float INPUT_GetLocatorY(short controller, short code)
{
    const ps2pad_slot* p = Lookup(controller);
    if (!p)
        return 0.0f;
    if (code == INPUT_CODE_LSTICK)
        return p->left_stick[1];
    if (code == INPUT_CODE_RSTICK)
        return p->right_stick[1];
    return 0.0f;
}

int INPUT_GetButton(short controller, short code)
{
    const ps2pad_slot* p   = Lookup(controller);
    int                bit = code - INPUT_CODE_BUTTON0;
    if (!p || bit < 0 || bit > 15)
        return 0;
    return (p->buttons >> bit) & 1;
}

void INPUT_ClearDebounce()
{
    PS2Pad[0].debounce = 0;
    PS2Pad[1].debounce = 0;
}

void PS2_SetAnalogMode(int controller, int on)
{
    ps2pad_slot* p = Lookup(controller);
    if (!p || p->kind == 0 || !(p->flags & PADFLAG_ANALOG))
        return;
    // Only leaves a request; ModeRequests carries it out on a later scan. Pads without analog
    // support were turned away above.
    p->flags |= PADFLAG_ANALOG_REQ;
    if (on)
        p->flags |= PADFLAG_ANALOG_REQ_ON;
}

int PS2_GetAnalogMode(int controller)
{
    ps2pad_slot* p = Lookup(controller);
    if (!p || p->kind == 0 || !(p->flags & PADFLAG_ANALOG))
        return 0;
    int id = scePadInfoMode(p->port, p->slot, 1, -1);
    // Asks the library for the present mode, as the player can change it on the pad.
    return id == 7 || id == 5;
}

void PS2_LockAnalogToggle(int controller, int lock)
{
    ps2pad_slot* p = Lookup(controller);
    if (!p || p->kind == 0 || !(p->flags & PADFLAG_ANALOG))
        return;
    // Keeps the current mode and changes the lock alone. The motors are then aligned again, and
    // pressure mode is requested again if ModeRequests had turned it on.
    scePadSetMainMode(p->port, p->slot, PS2_GetAnalogMode(controller), lock ? 3 : 2);
    scePadSetActAlign(p->port, p->slot, p->act_align);
    if (p->flags & PADFLAG_PRESS_ON)
        PS2_SetPressMode(controller, 1);
}

void PS2_SetPressMode(int controller, int on)
{
    ps2pad_slot* p = Lookup(controller);
    if (!p || p->kind == 0 || !(p->flags & PADFLAG_PRESSURE))
        return;
    p->flags |= PADFLAG_PRESS_REQ;
    if (on)
        p->flags |= PADFLAG_PRESS_REQ_ON;
}

void INPUT_RumblePlay(int controller, float intensity, float seconds)
{
    ps2pad_slot* p = Lookup(controller);
    if (!p)
        return;
    // Written as a negated test so that a NaN also becomes 1.
    if (!(intensity <= 1.0f))
        intensity = 1.0f;
    if (intensity < 0.0f)
        intensity = 0.0f;
    // An intensity of 0.5 gives 127, which MotorControl turns into full speed with the small motor
    // off.
    p->rumble_strength = (u8)(int)(255.0f * intensity);
    p->rumble_ticks    = (s64)(seconds * (float)g_sTimerTicksPerSecond);
    p->rumble_paused   = 0;
    // Zero makes MotorControl send a start command, while 1 with strength 0 makes it send a stop.
    // A new rumble therefore replaces one already running.
    p->motor_on        = intensity == 0.0f ? 1 : 0;
}

void INPUT_RumbleStop(int controller)
{
    ps2pad_slot* p = Lookup(controller);
    if (!p)
        return;
    p->rumble_strength = 0;
    p->rumble_paused   = 0;
    p->rumble_end      = 0;
    // Marks the motors as running even if they are not, so that the next scan sends the stop
    // command.
    p->motor_on        = 1;
}

void INPUT_RumblePause(int controller)
{
    ps2pad_slot* p = Lookup(controller);
    if (!p || p->rumble_strength == 0)
        return;
    p->rumble_paused = 1;
    p->pause_start   = (s64)x_GetTimerTicks();
    p->motor_on      = 0;
}

void INPUT_RumbleResume(int controller)
{
    ps2pad_slot* p = Lookup(controller);
    if (!p || p->rumble_strength == 0)
        return;
    p->rumble_paused = 0;
    p->rumble_end += (s64)x_GetTimerTicks() - p->pause_start;
    p->motor_on = 0;
}

float INPUT_GetRumbleIntensity(int controller)
{
    const ps2pad_slot* p = Lookup(controller);
    // Returns the stored step and not the exact request: 0.5 comes back as 127 / 255, about 0.498.
    return p ? p->rumble_strength / 255.0f : 0.0f;
}
