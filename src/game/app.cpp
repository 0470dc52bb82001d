#include "game/app.h"

#include "base/AUX_Bitmap.h"
#include "base/x_bitmap.h"
#include "base/x_stdio.h"
#include "data/text/Fonts.h"
#include "data/text/TextGroups.h"
#include "debug/DebugSettings.h"
#include "engine/input/InputManager.h"
#include "engine/PS2_Engine.h"
#include "engine/debug/E_Text.h"
#include "engine/gfx/view.h"
#include "host/host.h"
#include "host/picture.h"
#include "rules/CorvaneMemory.h"

void BrenInitialize() { HandleFirstChanceGameInitialization(); }

void DoPs2TvSettingAdjustments()
{
    const DebugSettings::CRenderSettings& r = DebugSettings::Rendering;
    PS2FRAMEBUFF_ChangeTvMode(r.m_ProgressiveScan ? PS2_TV_480P : PS2_TV_NTSC);
    if (r.m_AdjustTvSettings)
    {
        PS2FRAMEBUFF_SetFullscreenAA(r.m_FullScreenAntiAlias);
        PS2FRAMEBUFF_AdjustTvScreen(r.m_HorizontalScale, r.m_VerticalScale, r.m_HorizontalPosition,
                                    r.m_VerticalPosition, r.m_Width, r.m_Height);
    }
    else
    {
        PS2FRAMEBUFF_SetFullscreenAA(1);
        PS2FRAMEBUFF_ResetTvScreen();
    }
}

namespace
{
// The game's screenshot command: the shown frame as BMP and TGA files.
void SaveScreenshot()
{
    x_bitmap shot;
    if (!ENG_Screenshot(shot))
        return;
    // The disc layers serve every name; screenshots go to the development
    // host, so the host defaults are put in front while they are written.
    const x_IOHandlers saved = x_IOHandlers::Current();
    x_IOHandlers{}.Install();
    AUXBMP_SaveBitmap(shot, "screenshot.bmp");
    AUXBMP_SaveBitmap(shot, "screenshot.tga");
    saved.Install();
}

// Until the game object lists its own text groups and fonts and its screens
// print, each frame shows the first message of the sample text group in the
// first listed font, and a line of debug text. A negative frame frees them.
void ShowSampleText(int frame)
{
    static CTextGroups* s_Groups = nullptr;
    static CFonts*      s_Fonts  = nullptr;
    if (frame < 0)
    {
        delete s_Groups;
        delete s_Fonts;
        s_Groups = nullptr;
        s_Fonts  = nullptr;
        return;
    }
    if (!s_Groups)
    {
        s_Groups = new CTextGroups;
        s_Groups->AddListedGroups("$/Data/Text/TextIndex.txt");
        s_Groups->LoadAllGroups();
        s_Fonts = new CFonts;
        s_Fonts->AddListedFonts("$/Data/Fonts/FontIndex.txt");
    }
    if (const CFont* font = s_Fonts->Font(1))
    {
        const color gold(255, 214, 96, 255), rust(200, 90, 40, 255);
        font->PrintString(40.0f, 360.0f, s_Groups->Text(0x10001), gold, 1.0f, 1.0f, 0, 0, 0, 0, &rust);
    }
    char line[64];
    x_sprintf(line, "debug text: frame %d", frame);
    TEXT_PrintStringAt(line, 1, 25);
}
} // namespace

// Until the game object exists the frame loop draws only the sample text and
// quits after the requested number of frames.
int BrenMain(int, char**)
{
    PS2_PrepDListSize(0xE0000);
    PS2_PrepGifListSize(0x40000);
    ENG_Activate(640, 448, 1, 0x20000);

    view baseView;
    baseView.SetZLimits(0.25f, 10000.0f);
    baseView.SetViewport(0, 0, 640, 448);
    CInputManager::Install();
    CFont::Install();

    HOST_RunStart();
    const HostConfig& cfg = HOST_Config();
    for (int frame = 0; cfg.frames < 0 || frame < cfg.frames; ++frame)
    {
        CInputManager::Update();
        ENG_BeginRenderMode();
        DoPs2TvSettingAdjustments();
        ShowSampleText(frame);
        CFont::Render(nullptr, 1);
        ENG_EndRenderMode();
        ENG_SetActiveView(baseView);
        // With pictures asked for, the last frame is also saved the game's way.
        if (cfg.shotEvery > 0 && frame == cfg.frames - 1)
            SaveScreenshot();
        ENG_PageFlip();
    }

    CInputManager::Remove();
    ShowSampleText(-1);
    CFont::Remove();
    ENG_Deactivate();
    return 0;
}
