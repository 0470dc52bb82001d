// A connection that sets one channel of a driven actor from a formula of up
// to two channels of its source (S1, S2), two of the driven actor (T1, T2),
// the level calculator's memories and wave functions, every frame.
#pragma once

#include "base/math/CCalculator.h"
#include "base/safe_ptr.h"
#include "base/x_types.h"

class CActor;
class CTextFileParser;
struct CProperty;

class CChannelConnection
{
public:
    // How an input channel is read.
    enum InputKind : s32
    {
        INPUT_VALUE             = 0,
        INPUT_CHANGE_SINCE_LAST = 1, // since the previous update of this connection
        INPUT_CHANGE_SINCE_MADE = 2, // since the connection was made
    };
    enum Application : s32
    {
        APPLY_SET          = 0,
        APPLY_ADD          = 1,
        APPLY_SET_RELATIVE = 2, // the result plus the target's value when connected
    };

    // The settings, shared by every connection made from them; they outlive
    // their connections.
    class CConnectionInfo
    {
    public:
        CConnectionInfo() {}
        bool ParseProperty(CTextFileParser& parser);

        u16                               m_TargetChannel = 0; // "T"
        u8                                m_Application   = 0; // "A"
        u8                                m_WaveCount     = 0;
        float                             m_Time          = 0.0f; // "Tm"; 0 or less: unlimited
        u16                               m_S1Channel = 0, m_S2Channel = 0, m_T1Channel = 0, m_T2Channel = 0;
        u8                                m_S1Kind = 0, m_S2Kind = 0, m_T1Kind = 0, m_T2Kind = 0;
        CCalculator::CCompiledCalculation m_Formula; // "F"

        static const CProperty m_MemberProperties[];
    };

    CChannelConnection(CActor* source, CActor* driven, const CConnectionInfo* info);
    ~CChannelConnection();
    CChannelConnection(const CChannelConnection&)            = delete;
    CChannelConnection& operator=(const CChannelConnection&) = delete;

    // Makes a connection and hands it to the source.
    static void ConnectChannels(CActor& source, CActor& driven, const CConnectionInfo* info);
    void        UpdateAndApply(float dt);

    float                  m_References[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // S1, S2, T1, T2
    float                  m_TimeLeft;                                 // -1 once expired
    float                  m_TargetStartValue = 0.0f;
    bool                   m_Paused           = false;
    const CConnectionInfo* m_pSettings;
    safe_ptr<CActor>       m_Source;
    safe_ptr<CActor>       m_Driven;
    float*                 m_pWavePhases = nullptr;
};

// The calculator's callbacks while a formula is compiled or evaluated.
namespace FormulaHelpers
{
extern CChannelConnection*                  Connection;
extern CChannelConnection::CConnectionInfo* ConnectionInfo;
extern float                                Next_S1_Reference, Next_S2_Reference, Next_T1_Reference, Next_T2_Reference;

CCalculator::CUserFunctionInfo FunctionResolver(const char* name, int length);
float                          Evaluate_S1();
float                          Evaluate_S2();
float                          Evaluate_T1();
float                          Evaluate_T2();
float                          Evaluate_sinwave(u32 index, float period);
float                          Evaluate_coswave(u32 index, float period);
} // namespace FormulaHelpers
