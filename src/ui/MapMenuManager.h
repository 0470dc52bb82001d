// The objectives page's manager: the map picture of the current scene and
// its primary and secondary objectives, each with the picture of its state.
#pragma once

#include "actors/Actor.h"
#include "base/x_string.h"

#include <new>

class CMapMenuManager : public CActor
{
public:
    enum
    {
        OBJECTIVES = 8,
    };

    // The act, the scene and the map picture a game level's deity names;
    // false for a deity that names none. The game installs it.
    typedef bool (*SceneOfDeity)(const CActor& deity, int& act, int& scene, x_std::string& map);
    static SceneOfDeity m_pSceneOfDeity;

    CMapMenuManager() {}
    ~CMapMenuManager() override {}

    static CActor* Make() { return new (std::nothrow) CMapMenuManager; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    bool ParseProperty(CTextFileParser& parser) override { return CActor::ParseProperty(parser); }
    void Begin() override;

    static const char* const kObjectiveBox;
    static const char* const kObjectiveSuccess;
    static const char* const kObjectiveFail;

private:
    void ShowObjectives(const char* textName, const char* boxName, int first, const char* history, const char* group);
};
