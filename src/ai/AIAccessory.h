// An actor that rides on a character (a weapon, a hat, glasses): it sits on
// one of the owner's hot points, copies the owner's activity and visibility,
// is lit with it while it draws, and can be dropped, re-attached and
// unlinked from a dying owner.
#pragma once

#include "actors/Actor.h"
#include "audio/Sounds.h"
#include "data/TextFileParser.h"

#include <new>

class CAIAccessory : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CAIAccessory; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    CAIAccessory();
    ~CAIAccessory() override;
    void Init();

    // ---- Virtual operations added, in slot order ---------------------------
    virtual void UpdatePlacement();
    virtual void Drop();
    virtual void UnlinkFromOwner() { m_Unlinked = 1; }
    virtual void SetOwnerWantsHidden(int hidden) { m_OwnerWantsHidden = (u8)(hidden ? 1 : 0); }

    // ---- Overrides ---------------------------------------------------------
    void  Update(float dt) override;
    void  Render() override;
    void  HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& response) override;
    bool  ParseProperty(CTextFileParser& parser) override;
    void  Setup() override { CActor::Setup(); }
    void  HandleDeath() override;
    char* Summarize(char* buffer, int size, int compact) const override;

    // The owner (or null) and the index of its hot point it sits on.
    void SetOwner(CActor* owner, int hotPoint);
    // Each frame, from its own update and the owner's.
    void SyncSettingsToOwner();
    // Places the key and rim lights for the owner (nonzero) or turns them
    // off (0).
    void UpdateLights(int on);
    void ReAttach();

    bool IsDropped() const { return m_Dropped != 0; }

    static const CProperty MemberProperties[];

    s32              m_Dropped = 0;
    safe_ptr<CActor> m_pOwner;
    CSoundInfo       m_DropSound;
    s8               m_OwnerHotPoint    = -1;
    u8               m_DpHd             = 0; // kept from the file; nothing reads it
    u8               m_DropSoundPending = 0;
    u8               m_OwnerWantsHidden = 0;
    u8               m_ScaleWithOwner   = 0;
    u8               m_Unlinked         = 0;
    u8               m_OwnerYawOnly     = 0;
    u8               m_KeepOwnShadow    = 0;
};
