// Parameter blocks of audio objects, read from the record that follows an
// object description's 24-byte header. Every class keeps the words as they
// lie on disc; the getters read them by the meaning the record gives them.
#pragma once

#include "base/x_types.h"

// The 13 words of the 3D block that follows a sample or stream record.
class SL_3DParms
{
public:
    // Copies 52 bytes, so WORDS must have that many to read.
    explicit SL_3DParms(const void* words);
    virtual ~SL_3DParms() {}
    virtual int ParmSize() const { return 52; }
    // An index outside the block gives 0 instead of reading past the array.
    float       Word(int i) const { return (i >= 0 && i < 13) ? m_Words[i] : 0.0f; }

    float m_Words[13];
};

// The 15 floats of a listener object: words 12 to 26 of the listener record.
class SL_ParmsMic
{
public:
    // Copies from WORDS itself, so the caller passes the address of the first of the 15 floats,
    // not the start of the record.
    explicit SL_ParmsMic(const void* words);
    virtual ~SL_ParmsMic() {}
    virtual int ParmSize() const { return 60; }

    float m_Words[15];
};

// The 13 common words: 0 and 9 carried, 1 volume, 2 volume variance, 3 pitch
// (cents), 4 pitch range, 5 pitch step, 6 pan, 7 pan variance, 8 the
// surround axis, 10 and 11 parameters 11 and 12, 12 the loop count.
class SL_Parms
{
public:
    // Takes over THREED, which may be null and otherwise must come from new, as the destructor
    // deletes it.
    SL_Parms(const void* words, SL_3DParms* threeD);
    virtual ~SL_Parms() { delete m_p3D; }
    // A copy would share m_p3D, and both destructors would delete it.
    SL_Parms(const SL_Parms&)            = delete;
    SL_Parms& operator=(const SL_Parms&) = delete;

    // Counts bytes of the record, not of the object: 13 words of 4 make 52.
    virtual int          ParmSize() const { return 52; }
    virtual int          LoopCount() const { return (int)m_Loop; }
    virtual void         LoopCount(int count) { m_Loop = count; }
    // From here on, a value that a class lacks reads as 0 and ignores being set, so a caller can
    // use a block through SL_Parms without knowing its kind.
    virtual unsigned int LoopStart() const { return 0; }
    virtual void         LoopStart(unsigned int) {}
    virtual unsigned int LoopEnd() const { return 0; }
    virtual void         LoopEnd(unsigned int) {}
    virtual unsigned int Frequency() const { return 0; }
    virtual void         Frequency(unsigned int) {}
    virtual float        PlayChance() const { return 0.0f; }
    virtual void         PlayChance(float) {}
    virtual float        TimeValue() const { return 0.0f; }
    virtual void         TimeValue(float) {}
    virtual float        TimeVariance() const { return 0.0f; }
    virtual void         TimeVariance(float) {}
    virtual unsigned int Polyphony() const { return 0; }
    virtual void         Polyphony(unsigned int) {}
    virtual unsigned int PolyValue() const { return 0; }
    virtual unsigned int MaxPlayCount() const { return 0; }
    virtual void         MaxPlayCount(unsigned int) {}
    virtual unsigned int NumItems() const { return 0; }
    virtual void         NumItems(unsigned int) {}
    virtual unsigned int NumVars() const { return 0; }
    virtual void         NumVars(unsigned int) {}
    virtual u16          BlockAlign() const { return 0; }
    virtual void         BlockAlign(u16) {}
    virtual int          SampleFmt() const { return 0; }

    float Word(int i) const;
    float Volume() const { return Word(1); }
    float Pitch() const { return Word(3); }
    float Pan() const { return Word(6); }

    // Kept as raw bits, not read as a float.
    u32         m_Carried0;
    float       m_Common[11]; // words 1 to 11
    s32         m_Loop;       // word 12
    // Owned; null for an object without a 3D block.
    SL_3DParms* m_p3D;
};

// Words 13 to 18 follow the common ones, which makes 19 words or 76 bytes, and 128 with a 3D
// block. The frequency and block alignment are not among them: they start at 0 and hold what their
// setters are given.
class SL_DigitalParms : public SL_Parms
{
public:
    SL_DigitalParms(const void* record, SL_3DParms* threeD);
    int          ParmSize() const override { return 76 + (m_p3D ? m_p3D->ParmSize() : 0); }
    unsigned int LoopStart() const override { return m_LoopStart; }
    void         LoopStart(unsigned int v) override { m_LoopStart = v; }
    unsigned int LoopEnd() const override { return m_LoopEnd; }
    void         LoopEnd(unsigned int v) override { m_LoopEnd = v; }
    unsigned int Frequency() const override { return m_Frequency; }
    void         Frequency(unsigned int v) override { m_Frequency = v; }
    float        PlayChance() const override { return m_PlayChance; }
    void         PlayChance(float v) override { m_PlayChance = v; }
    // The two times override only the getter. Setting one through an SL_Parms pointer reaches the
    // empty base version and changes nothing.
    float        TimeValue() const override { return m_TimeValue; }
    float        TimeVariance() const override { return m_TimeVariance; }
    // m_Poly packs two counts: the low byte is the polyphony, the next the play count. With 0x0304
    // the polyphony is 4 and the play count 3; MaxPlayCount(5) then makes it 0x0504. Each setter
    // keeps the bits outside its own byte.
    unsigned int Polyphony() const override { return m_Poly & 0xFF; }
    // Takes only the low 8 bits, so 256 would store 0.
    void         Polyphony(unsigned int v) override { m_Poly = (m_Poly & ~0xFFu) | (v & 0xFF); }
    unsigned int PolyValue() const override { return m_Poly; }
    unsigned int MaxPlayCount() const override { return (m_Poly >> 8) & 0xFF; }
    void         MaxPlayCount(unsigned int v) override { m_Poly = (m_Poly & ~0xFF00u) | ((v & 0xFF) << 8); }
    u16          BlockAlign() const override { return m_BlockAlign; }
    void         BlockAlign(u16 v) override { m_BlockAlign = v; }

    u32   m_LoopStart, m_LoopEnd;
    float m_PlayChance, m_TimeValue, m_TimeVariance;
    u32   m_Poly;
    u32   m_Frequency  = 0;
    u16   m_BlockAlign = 0;
};

// Words 13 and 14 make a record of 60 bytes, or 112 with a 3D block. Loop points, play chance and
// polyphony fall to the base class and read as 0.
class SL_StreamParms : public SL_Parms
{
public:
    SL_StreamParms(const void* record, SL_3DParms* threeD);
    int          ParmSize() const override { return 60 + (m_p3D ? m_p3D->ParmSize() : 0); }
    unsigned int Frequency() const override { return m_Frequency; }
    void         Frequency(unsigned int v) override { m_Frequency = v; }
    float        TimeValue() const override { return m_TimeValue; }
    float        TimeVariance() const override { return m_TimeVariance; }
    u16          BlockAlign() const override { return m_BlockAlign; }
    void         BlockAlign(u16 v) override { m_BlockAlign = v; }

    float m_TimeValue, m_TimeVariance;
    u32   m_Frequency  = 0;
    u16   m_BlockAlign = 0;
};

// Words 13 to 17 make 72 bytes. The size is fixed, since the constructor passes null for the 3D
// block.
class SL_ListParms : public SL_Parms
{
public:
    explicit SL_ListParms(const void* record);
    int          ParmSize() const override { return 72; }
    float        TimeValue() const override { return m_TimeValue; }
    // Unlike in the sample and stream blocks, both times can be changed here.
    void         TimeValue(float v) override { m_TimeValue = v; }
    float        TimeVariance() const override { return m_TimeVariance; }
    void         TimeVariance(float v) override { m_TimeVariance = v; }
    unsigned int Polyphony() const override { return m_Poly & 0xFF; }
    void         Polyphony(unsigned int v) override { m_Poly = (m_Poly & ~0xFFu) | (v & 0xFF); }
    unsigned int PolyValue() const override { return m_Poly; }
    unsigned int MaxPlayCount() const override { return (m_Poly >> 8) & 0xFF; }
    void         MaxPlayCount(unsigned int v) override { m_Poly = (m_Poly & ~0xFF00u) | ((v & 0xFF) << 8); }
    unsigned int NumItems() const override { return m_NumItems; }
    // Changes the count alone; the block holds no items itself.
    void         NumItems(unsigned int v) override { m_NumItems = v; }
    unsigned int NumVars() const override { return m_NumVars; }
    void         NumVars(unsigned int v) override { m_NumVars = v; }

    u32   m_NumItems, m_NumVars;
    float m_TimeValue, m_TimeVariance;
    u32   m_Poly;
};

// Word copies of FastMemCpy and compares of FastMemCmp: SIZE / 4 words, any
// remainder is left alone. The compare gives 1 on the first difference, 0
// when equal or SIZE < 4.
void FastMemCpy(void* destination, const void* source, unsigned int size);
// Tells only equal from different and gives no order, unlike memcmp.
int  FastMemCmp(const void* a, const void* b, unsigned int size);
