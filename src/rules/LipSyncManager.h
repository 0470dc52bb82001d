// The level's queue of speech: each entry's sound is loaded into its
// speaker's sound set, and once the sound takes a volume change it plays with
// the speaker's lip-sync animation layer. The level makes one; the lip-sync
// link event queues the entries.
#pragma once

#include "actors/Actor.h"
#include "audio/Sounds.h"
#include "base/safe_ptr.h"
#include "base/x_string.h"

#include <new>
#include <vector>

class CLipSyncManager : public CActor
{
public:
    struct CLipSyncInfo
    {
        enum : u8
        {
            STATE_NEW     = 0,
            STATE_LOADING = 1,
            STATE_READY   = 2,
        };
        // Weak: an entry whose speaker is destroyed is dropped.
        safe_ptr<CActor> m_Speaker;
        x_std::string    m_ModeName; // the speaker's mode whose id picks the animation
        CSoundInfo       m_Sound;
        int              m_LoadFlag = 0;       // the index handed to the speaker's LoadSound
        CSounds*         m_pSounds  = nullptr; // the speaker's set, taken on adding
        u8               m_State    = STATE_NEW;
    };

    CLipSyncManager() { m_Entries.reserve(4); }
    ~CLipSyncManager() override {}

    static CActor* Make() { return new (std::nothrow) CLipSyncManager; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void Setup() override { CActor::Setup(); }
    void Begin() override { CActor::Begin(); }

    // An entry without a speaker is ignored.
    void AddLipSyncInfo(const CLipSyncInfo& info);

    std::vector<CLipSyncInfo> m_Entries;

private:
    static void SoundLoadComplete(const CLipSyncInfo& info);
};
