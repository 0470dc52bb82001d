// Events on actor channels: set one or three channels by a value, set a list
// of channels, copy channels from the source, set a channel from a formula
// over source and target channels (at once or over time), connect channels
// through a formula, and cancel or pause connections and timed changes.
#pragma once

#include "actors/channels/ChannelConnection.h"
#include "base/math/CCalculator.h"
#include "links/LinkEvent.h"

#include <vector>

struct CProperty;

class CLinkEventToSetChannel : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    u8  m_Action  = 0;    // "A": set, set 3, add, add 3, multiply, multiply 3, at least, at most
    u16 m_Channel = 0;    // "C"
    f32 m_Value   = 0.0f; // "V"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToSetMultipleChannels : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    u8               m_Action   = 0; // "A": 0 set, 1 add, 2 multiply
    u16              m_RowCount = 0; // rows of "c"
    std::vector<u16> m_Channels;
    std::vector<f32> m_Values;

    static const CProperty m_MemberProperties[];
};

class CLinkEventToCopyChannel : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    u8  m_Action        = 0;    // "A": 0 copy, 1 copy 3, 2 add, 3 add 3
    u16 m_TargetChannel = 0;    // "T": 0 the source's number
    u16 m_SourceChannel = 0;    // "S"
    f32 m_Multiplier    = 1.0f; // "M": 0 in the file is 1

    static const CProperty m_MemberProperties[];
};

class CLinkEventToSetChannelByFormula : public CLinkEvent
{
public:
    void  Apply(CActor* other, CActor* source, CActor* target) const override;
    bool  ParseProperty(CTextFileParser& parser) override;
    float EvaluateFormula(const CActor& source, const CActor& target) const;

    u8                                m_Action        = 0; // "A": 0 set, 1 add, 2 multiply
    u16                               m_TargetChannel = 0; // "T"
    u16                               m_S1 = 0, m_S2 = 0;  // source channels
    u16                               m_T1 = 0, m_T2 = 0;  // target channels
    CCalculator::CCompiledCalculation m_Formula;           // "F"

    static const CProperty m_MemberProperties[];

protected:
    void ApplyValue(CActor& target, float value) const;
};

class CLinkEventToChangeChannel : public CLinkEventToSetChannelByFormula
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    f32 m_Time           = 0.0f; // "Tm"
    s32 m_CurveType      = 0;    // "CT"
    f32 m_CurveParameter = 0.0f; // "CM"

    static const CProperty m_MemberProperties[];
};

class CLinkEventToConnectChannels : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    CChannelConnection::CConnectionInfo m_Settings;
};

class CLinkEventToManageChannelConnections : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;
    void CancelConnections(CActor* source, CActor& target) const;
    void SetConnectionsPaused(bool paused, CActor* source, CActor& target) const;

    s32 m_Action      = 0; // "a": 0 cancel, 1 pause, 2 resume
    s32 m_Connections = 0; // "Co": bits, below
    u16 m_Channel     = 0; // "Ch": 0 every channel

    static const CProperty m_MemberProperties[];
};

class CLinkEventToManageChannelChange : public CLinkEvent
{
public:
    void Apply(CActor* other, CActor* source, CActor* target) const override;
    bool ParseProperty(CTextFileParser& parser) override;

    u16 m_Channel = 0; // "Ch": 0 every channel
    s32 m_Action  = 0; // "a": 0 cancel, 1 pause, 2 resume

    static const CProperty m_MemberProperties[];
};

// The calculator's callbacks for the formula events.
namespace SetChannelByFormulaEventHelpers
{
extern const CLinkEventToSetChannelByFormula* Event; // set only while compiling
extern const CActor*                          SourceActor;
extern const CActor*                          TargetActor;

CCalculator::CUserFunctionInfo FunctionResolver(const char* name, int length);
float                          Evaluate_S1(u32 event);
float                          Evaluate_S2(u32 event);
float                          Evaluate_T1(u32 event);
float                          Evaluate_T2(u32 event);
} // namespace SetChannelByFormulaEventHelpers
