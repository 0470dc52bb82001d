/*
 * Turns the pose of an actor into compact byte records and back. A snapshot takes position, angles
 * and mode from an actor and can be put back or blended. AddSynchronization writes full floats,
 * and AddSample writes rounded steps measured from m_Previous, which both of them update.
 * GetSnapShot applies one record to a running snapshot, so records must be decoded in the order
 * they were written. The step sizes are not stored in the records: reader and writer must use the
 * same ones.
 */
#include "game/cinema/PerformanceStream.h"

#include "actors/Actor.h"
#include "actors/ActorMode.h"
#include "base/CSchizoRotation.h"
#include "data/TextFile.h"
#include "data/TextFileParser.h"

#include <cmath>
#include <cstring>

namespace
{
const float kDegreesPerRadian = 57.29578f;
const float kRadiansPerDegree = 0.017453292f;

// Rounds to the nearest whole step, halves away from zero (2.5 gives 3, -2.5 gives -3), and limits
// the result to what a signed byte holds. The limit is tested on the float because converting an
// out-of-range float to int is undefined: 300 gives 127.
int Quantise(float d)
{
    if (d != d) // a step of 0 makes no number: no change
        return 0;
    if (d < 0.0f)
    {
        const float q = std::trunc(d - 0.5f);
        return q < -128.0f ? -128 : int(q);
    }
    const float q = std::trunc(d + 0.5f);
    return q > 127.0f ? 127 : int(q);
}

// How many value bytes follow a record's command.
int PayloadBytes(u8 op, u8 mask, u8 mask2)
{
    // Only the fields widen to four bytes in a synchronisation; the mode is one byte in both
    // kinds. X, yaw, roll and mode take 3 * 4 + 1 = 13 bytes there and 3 + 1 = 4 in a sample. The
    // second mask byte is not counted, since GetCommand has already read it.
    const int width = op == PerformanceStreamOp::SYNCHRONIZATION ? 4 : 1;
    int       n     = 0;
    for (u8 bit : {CPerformanceSnapShot::MASK_X, CPerformanceSnapShot::MASK_Y, CPerformanceSnapShot::MASK_Z,
                   CPerformanceSnapShot::MASK_PITCH, CPerformanceSnapShot::MASK_YAW})
        if (mask & bit)
            n += width;
    if (mask2 & CPerformanceSnapShot::MASK2_ROLL)
        n += width;
    if (mask2 & CPerformanceSnapShot::MASK2_MODE)
        n += 1;
    return n;
}
} // namespace

// ---- CPerformanceSnapShot ----------------------------------------------------------------

void CPerformanceSnapShot::Get(const CActor& actor)
{
    // The stream stores angles, so a quaternion rotation is converted first. An actor without a
    // mode gives 0, and the mode id is cut to one byte.
    m_Position  = actor.m_Position;
    m_Rotations = actor.m_Rotation.m_UsesQuaternion ? CSchizoRotation::BuildAngles(actor.m_Rotation.m_Quaternion)
                                                    : actor.m_Rotation.m_Angles;
    m_Mode      = u8(actor.m_pMode ? actor.m_pMode->m_CurrentId : 0);
}

void CPerformanceSnapShot::Put(CActor& actor) const
{
    actor.SetPosition(m_Position);
    actor.SetRotations(m_Rotations);
    actor.SetMode(int(m_Mode));
}

// OTHER is both the target and the result. From x = 2 with OTHER at 6, t = 0.25 leaves OTHER at 3.
// The mode is not blended: OTHER keeps its own.
void CPerformanceSnapShot::Blend(CPerformanceSnapShot& other, float t) const
{
    for (int i = 0; i < 3; ++i)
    {
        const float d = other.m_Position[i] - m_Position[i];
        if (d != 0.0f)
            other.m_Position[i] = m_Position[i] + d * t;
    }
    float*      to[3]   = {&other.m_Rotations.pitch, &other.m_Rotations.yaw, &other.m_Rotations.roll};
    const float from[3] = {m_Rotations.pitch, m_Rotations.yaw, m_Rotations.roll};
    for (int i = 0; i < 3; ++i)
    {
        // Goes through the angle difference and not a plain subtraction, so that a turn across the
        // wrap point does not run the long way round. The result is not wrapped back into a fixed
        // range.
        const float d = x_MinAngleDiff(*to[i], from[i]);
        if (d != 0.0f)
            *to[i] = from[i] + d * t;
    }
}

// ---- CPerformanceStream: reading ---------------------------------------------------------

u8 CPerformanceStream::GetCommand(unsigned char& mask, unsigned char& mask2)
{
    // The top two bits are the operation, the low six the first mask, and bit 0 says that a second
    // mask byte follows. Bytes 0x63 0x40 give operation 0x40, mask 0x23 (X, yaw and the follow
    // bit) and second mask 0x40 (mode).
    const u8 b = GetByte();
    mask       = b & 0x3F;
    mask2      = (b & 0x01) ? GetByte() : 0;
    return b & 0xC0;
}

u8 CPerformanceStream::GetByte()
{
    // Past the end reads 0 rather than beyond the buffer.
    if (!CanRead(1))
        return 0;
    return u8(m_Data[size_t(m_Index++)]);
}

s8 CPerformanceStream::GetS8() { return s8(GetByte()); }

float CPerformanceStream::GetFloat()
{
    // The bytes are stored lowest first, as AddFloat writes them, and are joined by shifts so that
    // the byte order of the machine does not matter.
    u8 b[4];
    for (u8& x : b)
        x = GetByte();
    const u32 bits = u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24;
    float     f;
    std::memcpy(&f, &bits, 4);
    return f;
}

bool CPerformanceStream::GetSnapShot(CPerformanceSnapShot& s, float metresPerStep, float degreesPerStep)
{
    // The start is kept so that a refused record can be handed back whole. GetByte returns 0 for a
    // missing second mask byte, which would look like an empty mask; the test against start + 2
    // catches that case.
    const int start = m_Index;
    if (!CanRead(1))
        return false;
    u8       mask, mask2;
    const u8 op = GetCommand(mask, mask2);
    // A record cut short by the end of the data is not read at all.
    if ((op != PerformanceStreamOp::SAMPLE && op != PerformanceStreamOp::SYNCHRONIZATION) || m_Index > Size() ||
        ((u8(m_Data[size_t(start)]) & 0x01) && start + 2 > Size()) || !CanRead(PayloadBytes(op, mask, mask2)))
    {
        m_Index = start;
        return false;
    }
    float*     fields[6]  = {&s.m_Position.x,      &s.m_Position.y,    &s.m_Position.z,
                             &s.m_Rotations.pitch, &s.m_Rotations.yaw, &s.m_Rotations.roll};
    const bool present[6] = {
        bool(mask & CPerformanceSnapShot::MASK_X),   bool(mask & CPerformanceSnapShot::MASK_Y),
        bool(mask & CPerformanceSnapShot::MASK_Z),   bool(mask & CPerformanceSnapShot::MASK_PITCH),
        bool(mask & CPerformanceSnapShot::MASK_YAW), bool(mask2 & CPerformanceSnapShot::MASK2_ROLL)};
    // The order of the fields here must match the order in which AddSample and AddSynchronization
    // write them. Absent fields keep the value the caller passed in.
    for (int i = 0; i < 6; ++i)
    {
        if (!present[i])
            continue;
        // A synchronisation replaces the field and a sample adds to it. With 0.01 metres per step,
        // byte 0xF6 is -10 and lowers the position by 0.1. Angle steps are in degrees while the
        // snapshot holds radians, hence the extra factor.
        if (op == PerformanceStreamOp::SYNCHRONIZATION)
            *fields[i] = GetFloat();
        else if (i < 3)
            *fields[i] += metresPerStep * float(GetS8());
        else
            *fields[i] += kRadiansPerDegree * degreesPerStep * float(GetS8());
    }
    if (mask2 & CPerformanceSnapShot::MASK2_MODE)
        s.m_Mode = GetByte();
    return true;
}

// ---- CPerformanceStream: writing ---------------------------------------------------------

void CPerformanceStream::Grow(size_t extra)
{
    if (m_Data.capacity() < m_Data.size() + extra)
        m_Data.reserve(m_Data.size() + extra);
}

void CPerformanceStream::AddCommand(PerformanceStreamOp::StreamOperationType op, unsigned char mask,
                                    unsigned char mask2)
{
    // Bit 0 is set here and the second mask written only when it has bits, which saves a byte
    // otherwise. Callers leave bit 0 of the first mask clear.
    if (mask2)
    {
        AddByte(u8(op | mask | 0x01));
        AddByte(mask2);
    }
    else
        AddByte(u8(op | mask));
}

void CPerformanceStream::AddByte(unsigned char b)
{
    Grow(1);
    m_Data += char(b);
}

void CPerformanceStream::AddFloat(float f)
{
    // Lowest byte first: 1.0 has the bits 0x3F800000 and is written as 00 00 80 3F.
    u32 bits;
    std::memcpy(&bits, &f, 4);
    Grow(4);
    for (int i = 0; i < 4; ++i)
        m_Data += char(u8(bits >> (8 * i)));
}

void CPerformanceStream::AddSample(const CPerformanceSnapShot& s, float metresPerStep, float degreesPerStep)
{
    // A reference to m_Previous, not a copy: all differences must be worked out before it is
    // overwritten below. Moving x from 1.00 to 1.05 at 0.01 per step gives q = 5 and the record
    // 0x20 0x05.
    CPerformanceSnapShot& prev = m_Previous;
    const float           d[6] = {
                  (s.m_Position.x - prev.m_Position.x) / metresPerStep,
                  (s.m_Position.y - prev.m_Position.y) / metresPerStep,
                  (s.m_Position.z - prev.m_Position.z) / metresPerStep,
                  kDegreesPerRadian * x_MinAngleDiff(s.m_Rotations.pitch, prev.m_Rotations.pitch) / degreesPerStep,
                  kDegreesPerRadian * x_MinAngleDiff(s.m_Rotations.yaw, prev.m_Rotations.yaw) / degreesPerStep,
                  kDegreesPerRadian * x_MinAngleDiff(s.m_Rotations.roll, prev.m_Rotations.roll) / degreesPerStep,
    };
    int      q[6];
    const u8 bits[5] = {CPerformanceSnapShot::MASK_X, CPerformanceSnapShot::MASK_Y, CPerformanceSnapShot::MASK_Z,
                        CPerformanceSnapShot::MASK_PITCH, CPerformanceSnapShot::MASK_YAW};
    u8       mask = 0, mask2 = 0;
    for (int i = 0; i < 6; ++i)
    {
        q[i] = Quantise(d[i]);
        // The mask follows the rounded step, so a change that rounds to zero takes no byte.
        if (q[i] != 0)
        {
            if (i < 5)
                mask |= bits[i];
            else
                mask2 |= CPerformanceSnapShot::MASK2_ROLL;
        }
    }
    if (s.m_Mode != prev.m_Mode)
        mask2 |= CPerformanceSnapShot::MASK2_MODE;
    // Written even when nothing changed, as the single byte 0x00, so each call adds exactly one
    // record.
    AddCommand(PerformanceStreamOp::SAMPLE, mask, mask2);
    for (int i = 0; i < 6; ++i)
        if (q[i] != 0)
            AddByte(u8(s8(q[i])));
    if (mask2 & CPerformanceSnapShot::MASK2_MODE)
        AddByte(s.m_Mode);

    prev = s;
    // The stored angles are what a reader rebuilds from the rounded steps.
    float* angles[3] = {&prev.m_Rotations.pitch, &prev.m_Rotations.yaw, &prev.m_Rotations.roll};
    // Takes the rounding error out of each angle that was written. From yaw 0 to 2.6 degrees at 1
    // degree per step, q is 3 and the error is -0.4, so 2.6 + 0.4 = 3.0 is stored and the next
    // step starts from there.
    for (int i = 0; i < 3; ++i)
        if (q[3 + i] != 0)
            *angles[i] -= x_MinAngleDiff(kRadiansPerDegree * d[3 + i] * degreesPerStep,
                                         kRadiansPerDegree * float(q[3 + i]) * degreesPerStep);
}

void CPerformanceStream::AddSynchronization(const CPerformanceSnapShot& s, const CPerformanceSnapShot* reference)
{
    const float now[6] = {s.m_Position.x,      s.m_Position.y,    s.m_Position.z,
                          s.m_Rotations.pitch, s.m_Rotations.yaw, s.m_Rotations.roll};
    float       ref[6] = {};
    if (reference)
    {
        const CPerformanceSnapShot& r         = *reference;
        const float                 values[6] = {r.m_Position.x,      r.m_Position.y,    r.m_Position.z,
                                                 r.m_Rotations.pitch, r.m_Rotations.yaw, r.m_Rotations.roll};
        std::memcpy(ref, values, sizeof(ref));
    }
    const u8 bits[5] = {CPerformanceSnapShot::MASK_X, CPerformanceSnapShot::MASK_Y, CPerformanceSnapShot::MASK_Z,
                        CPerformanceSnapShot::MASK_PITCH, CPerformanceSnapShot::MASK_YAW};
    bool     present[6];
    u8       mask = 0, mask2 = 0;
    for (int i = 0; i < 6; ++i)
    {
        // The comparison is exact. With a reference, the reader must already hold its values for
        // the fields left out. Without one, all fields and the mode are written: 2 command bytes,
        // 24 bytes of floats and 1 mode byte, 27 in all.
        present[i] = !reference || now[i] != ref[i];
        if (present[i])
        {
            if (i < 5)
                mask |= bits[i];
            else
                mask2 |= CPerformanceSnapShot::MASK2_ROLL;
        }
    }
    if (!reference || s.m_Mode != reference->m_Mode)
        mask2 |= CPerformanceSnapShot::MASK2_MODE;
    AddCommand(PerformanceStreamOp::SYNCHRONIZATION, mask, mask2);
    for (int i = 0; i < 6; ++i)
        if (present[i])
            AddFloat(now[i]);
    if (mask2 & CPerformanceSnapShot::MASK2_MODE)
        AddByte(s.m_Mode);
    // Floats are stored unrounded, so the next sample can start from the snapshot itself.
    m_Previous = s;
}

void CPerformanceStream::CropBeginning()
{
    // The index is limited to the data first: a negative one removes nothing, and one past the end
    // removes everything.
    const size_t n = size_t(m_Index < 0 ? 0 : m_Index > Size() ? Size() : m_Index);
    m_Data.erase(0, n);
}

void CPerformanceStream::CropEnding()
{
    // Keeps the bytes before the index. An index at or past the end, or a negative one, changes
    // nothing.
    if (m_Index >= 0 && m_Index < Size())
        m_Data.resize(size_t(m_Index));
}

void CPerformanceStream::Read(CTextFileParser& parser)
{
    const void* data   = parser.RawData();
    const int   length = parser.RawDataLength();
    // Cleared before the test, so an empty record leaves an empty stream and not the old bytes.
    m_Data.clear();
    if (data && length > 0)
        m_Data.assign(static_cast<const char*>(data), size_t(length));
}

void CPerformanceStream::Write(CTextFile& file) const
{
    // A const walk: a copy of the reading state.
    CPerformanceStream reader;
    reader.m_Data  = m_Data;
    reader.m_Index = 0;
    while (reader.CanRead(1))
    {
        const int start = reader.m_Index;
        u8        mask, mask2;
        const u8  op = reader.GetCommand(mask, mask2);
        // Must accept the same records as GetSnapShot, or the listing would show records that do
        // not play back, or the reverse.
        if ((op != PerformanceStreamOp::SAMPLE && op != PerformanceStreamOp::SYNCHRONIZATION) ||
            reader.m_Index > reader.Size() || !reader.CanRead(PayloadBytes(op, mask, mask2)) ||
            ((u8(reader.m_Data[size_t(start)]) & 0x01) && start + 2 > reader.Size()))
        {
            // An unknown record, or one cut short: its line is empty and the listing ends.
            file.NewLine();
            break;
        }
        const bool sync = op == PerformanceStreamOp::SYNCHRONIZATION;
        file.Put(sync ? "Y" : "S");
        file.Put(", ");
        file.Put((unsigned int)mask);
        if (mask2)
        {
            if (!sync)
                file.Put(", ");
            file.Put((unsigned int)mask2);
        }
        // The mode byte is taken off before dividing by the width. A synchronisation with X, Y and
        // mode has 9 payload bytes, which leaves 8, or two floats.
        const int values = PayloadBytes(op, mask, mask2) - ((mask2 & CPerformanceSnapShot::MASK2_MODE) ? 1 : 0);
        for (int i = 0; i < values / (sync ? 4 : 1); ++i)
        {
            // Sample steps are listed as unsigned bytes: a step of -1 appears as 255.
            if (sync)
                file.Put(reader.GetFloat());
            else
                file.Put((unsigned int)reader.GetByte());
        }
        if (mask2 & CPerformanceSnapShot::MASK2_MODE)
            file.Put((unsigned int)reader.GetByte());
        file.NewLine();
    }
}
