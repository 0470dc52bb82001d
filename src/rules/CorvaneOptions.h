// The player's options: every option is an item of the options history, so
// options are saved with the game and links and menus can change them. Also
// applies the aspect-ratio option to every camera and player HUD.
#pragma once

class CCamera;
class CHistory;

class CCorvaneOptions
{
public:
    enum
    {
        ITEM_RUMBLE         = 3,
        ITEM_INVERT_NORMAL  = 4,
        ITEM_INVERT_COVER   = 5,
        ITEM_SFX_VOLUME     = 6,
        ITEM_MUSIC_VOLUME   = 7,
        ITEM_LANGUAGE       = 8,
        ITEM_SENSITIVITY    = 9,
        ITEM_ASPECT_RATIO   = 10,
        LANGUAGE_WITH_TYPE  = 2,
        LANGUAGE_TYPE_OF_IT = 4,
    };

    static const char* const kHistory;

    // Looks the history up and applies the stored aspect ratio.
    CCorvaneOptions();
    virtual ~CCorvaneOptions() {}
    CCorvaneOptions(const CCorvaneOptions&)            = delete;
    CCorvaneOptions& operator=(const CCorvaneOptions&) = delete;

    bool IsRumble() const;
    void InvertYNormal(int on);
    bool IsInvertYNormal() const;
    bool IsInvertYCover() const;
    int  IsViolence() const { return 1; }
    int  MusicVolume() const { return Value(ITEM_MUSIC_VOLUME); }
    void MusicVolume(int volume) { Set(ITEM_MUSIC_VOLUME, volume); }
    int  SFXVolume() const { return Value(ITEM_SFX_VOLUME); }
    void SFXVolume(int volume) { Set(ITEM_SFX_VOLUME, volume); }
    int  ControllerSensitivity() const { return Value(ITEM_SENSITIVITY); }
    // True for 16:9.
    bool AspectRatio() const { return Value(ITEM_ASPECT_RATIO) == 1; }
    void SetAspectRatio_4_3();
    void SetAspectRatio_16_9();
    void SetDefaultLanguage(int language);

    void        UpdateAllCamerasAspectRatio();
    static void SetCameraToCurrentAspectRatio(CCamera* camera);
    void        UpdateAllHUDAspectRatio();

    CHistory* m_pHistory = nullptr;

private:
    // Without the history (or the item) reads answer 0 and writes do nothing.
    int  Value(int item) const;
    void Set(int item, int value);
};
