// The level's queue of lip-sync records, spawned into each playable level.
#pragma once

#include "actors/Actor.h"
#include "audio/Sounds.h"
#include "base/x_string.h"

#include <new>
#include <vector>

class CLipSyncManager : public CActor
{
public:
    struct CLipSyncInfo
    {
        safe_ptr<CActor> m_Actor;
        x_std::string    m_ModeName;
        CSoundInfo       m_Sound;
        int              m_Count = 0; // the link's count plus one
        int              m_Word  = 0;
        u8               m_Byte  = 0;
    };

    CLipSyncManager() {}

    static CActor* Make() { return new (std::nothrow) CLipSyncManager; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Stand-in until the game's lip sync plays them: the records are kept in
    // order and none plays.
    void AddLipSyncInfo(const CLipSyncInfo& info) { m_Queue.push_back(info); }

    std::vector<CLipSyncInfo> m_Queue;
};
