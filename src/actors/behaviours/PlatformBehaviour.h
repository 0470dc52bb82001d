// Makes an actor a platform: it can sag under the mass of its passengers,
// spring back, and respond when a player-type passenger steps on or off.
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/x_math.h"

class CActor;
class CTextFileParser;
struct CProperty;

class CPlatformBehaviour : public CActorBehaviour
{
public:
    static const char  m_IdPlaceholder;
    static const void* m_Id;

    enum SagType : s32
    {
        SAG_NONE         = 0,
        SAG_CONSTANT     = 1,
        SAG_ACCELERATING = 2,
    };

    struct CResponseSettings
    {
        s32   m_EmbarkResponse    = 0; // "mr"
        s32   m_DisembarkResponse = 0; // "dr"
        float m_EmbarkDelay       = 0.0f;
        float m_DisembarkDelay    = 0.0f;
        s32   m_EmbarkFlags       = 0; // 1 restart a pending delay, 2 cancel the other pending response
        s32   m_DisembarkFlags    = 0;

        bool                   ParseProperty(CTextFileParser& parser);
        static const CProperty m_MemberProperties[];
    };

    struct CSagInfo
    {
        enum State : s32
        {
            STATE_REST      = 0,
            STATE_LOCKED    = 1,
            STATE_OVERSHOOT = 2,
            STATE_SETTLED   = 3,
            STATE_RETURNING = 4,
            STATE_HOLDING   = 5,
        };
        s32   m_Kind         = 0;
        float m_Amount       = 0.0f;
        float m_Overshoot    = 0.0f;
        float m_FullLoad     = 0.0f;
        float m_SagTime      = 0.0f;
        float m_ReturnTime   = 0.0f;
        float m_HoldTime     = 0.0f;
        float m_ContactSpeed = 0.0f;
        s32   m_State        = 0;
        float m_Current      = 0.0f;
        float m_Speed        = 0.0f;
        float m_Target       = 0.0f;
        float m_HoldTimer    = 0.0f;

        void Update(float load, float dt);
    };

    CPlatformBehaviour() : CActorBehaviour(KIND_UPDATED, m_Id, 0) {}

    // Sets presence bit 0x100.
    static CPlatformBehaviour* AddPlatformBehaviour(CActor& actor);
    // Null unless the presence bit is set.
    static CPlatformBehaviour* Find(const CActor& actor);

    void SetSagKind(SagType kind);
    void SetSagContactSpeed(float speed);
    void SetResponseSettings(const CResponseSettings& settings) { m_Responses = settings; }
    // Remembers where the platform began and whether it was held.
    void Begin(CActor& platform);

    void HandlePassengerEmbarks(CActor& platform, CActor* passenger);
    void HandlePassengerDisembarks(CActor& platform, CActor* passenger);
    void Update(CActor& platform, float dt) override;
    void HandleReset(CActor& platform) override;
    bool SagWasReached() const;
    bool HasReturned() const;

    s32               m_HoldOnReset       = 0;
    s32               m_AddedLooseSetting = 0;
    vector3           m_ResetPosition{0.0f, 0.0f, 0.0f};
    radian3           m_ResetRotation{0.0f, 0.0f, 0.0f};
    vector3           m_BasePosition{0.0f, 0.0f, 0.0f};
    CResponseSettings m_Responses;
    float             m_EmbarkTimer    = 0.0f;
    float             m_DisembarkTimer = 0.0f;
    CSagInfo          m_Sag;

private:
    void Respond(CActor& platform, CActor* passenger, bool embark);
    void EmbarkResponse(CActor& platform);
    void DisembarkResponse(CActor& platform);
    // True when the reset ran; false asks for a retry.
    bool ResetResponse(CActor& platform);
};

// Whether moving the platform back to its initial placement would put it
// into a visible player.
bool PlatformCanBeReset(CActor& platform);
