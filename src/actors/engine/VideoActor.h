// Plays a streamed video while its level runs, optionally on its own mesh
// (the mesh's first material shows the video), a given number of times, and
// can end itself afterwards.
#pragma once

#include "actors/Actor.h"
#include "base/x_string.h"

#include <new>

class CVideoActor : public CActor
{
public:
    CVideoActor() { Initialize(); }
    ~CVideoActor() override;

    static CActor* Make() { return new (std::nothrow) CVideoActor; }

    void Initialize();
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    void Begin() override;
    void Render() override;

    // The manager's end-of-stream callback, with the actor as its data.
    static void HandleEndOfVideoStream(void* actor);
    // The stream ended (stop 0) or must stop (non-zero): another run, or
    // the end of playing.
    void HandleEndOfVideoStream(int stop);
    bool IsMyMoviePlaying() const;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    int           m_RenderOrderValue = 0; // "v_ro"
    x_std::string m_FileName;             // "v_fn", a data file name
    int           m_RepeatCount     = 0;  // "v_rc": n more runs, -1 for ever
    int           m_EndAfterPlaying = 0;  // "v_da"

    static const CProperty m_MemberProperties[];

private:
    bool StartPlaying();
};
