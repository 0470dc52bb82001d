// The extras page's manager: the concept-art pictures of the current page,
// locked or not, the selected picture's description, and the viewer it
// opens.
#pragma once

#include "actors/Actor.h"

#include <new>

class CWidget;

class CExtrasMenuManager : public CActor
{
public:
    enum
    {
        MAX_SLOTS = 25,
    };

    CExtrasMenuManager() {}
    ~CExtrasMenuManager() override {}

    static CActor* Make() { return new (std::nothrow) CExtrasMenuManager; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    bool ParseProperty(CTextFileParser& parser) override { return CActor::ParseProperty(parser); }
    void Begin() override;
    void Update(float dt) override;
    void HandleCause(short cause, CActor* other, const void* data) override;

    void HandleArtUpdate();
    void HandleArtPage();
    void HandleConceptArtSelected();

    // Slots on the page: item 16, at most 25.
    int  SlotCount() const;
    bool Unlocked(int picture) const;

    CWidget* m_pDescription         = nullptr; // "artdesc"
    CWidget* m_pPictures[MAX_SLOTS] = {};      // "art1" on
    int      m_Slots                = 0;
    int      m_LastSelection        = -1;

    static const char* const kExtras;
    static const char* const kConceptArt;
    static const char* const kViewerLevel;
    static const char* const kLockedPicture;
};
