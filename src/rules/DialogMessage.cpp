/*
 * Runs one dialog box: it wraps text into lines, pages and button pictures, opens with an
 * animation, reveals the text character by character and closes. Requests are copied, Build fixes
 * the box's look and size, and LayOutText fills the m_Segments table that Render draws. Update
 * steps through the states from scrolling on to finished, but a waiting appended request puts the
 * box back on instead of closing it. Update and Render work in turn: one advances m_Revealed and
 * m_FirstLine, the other sets m_PageComplete, which decides what a button press does.
 */
#include "rules/DialogMessage.h"

#include "actors/engine/Widget.h"
#include "data/CauseTypes.h"
#include "data/GameServices.h"
#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "data/text/TextGroups.h"
#include "engine/PS2_Engine.h"
#include "engine/gfx/view.h"
#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/level/Level.h"
#include "links/events/SoundEvent.h"
#include "render/ScreenSprite.h"
#include "rules/DialogMessageManager.h"

#include <cstring>

CScreenSprite* CDialogMessage::m_bitmaps        = nullptr;
CScreenSprite* CDialogMessage::m_pAdvanceIcon   = nullptr;
bool           CDialogMessage::m_PicturesLoaded = false;

namespace
{
const vector2 n_TextOffset(90.0f, 5.0f);
const vector2 n_NoPortraitTextOffset(10.0f, 5.0f);
const vector2 n_PortraitScale(1.3125f, 1.3125f);
const vector2 n_PortraitPosition(0.24766f, 0.7875f);
const vector2 n_OverallScale(1.001f, 1.0f);

const char* const DialogDefaultFrame = "$\\Data\\Textures\\OnScreenGraphics\\Dialog\\DBFrame02_nm.tga";
const char* const DialogAdvanceFile  = "$\\Data\\Textures\\OnScreenGraphics\\Dialog\\AdvanceButton.atl";

float DialogClamp01(float t) { return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t; }

void DialogPictureSize(int picture, float& w, float& h)
{
    w = h                  = 1.0f;
    const CScreenSprite* s = CDialogMessage::m_bitmaps;
    if (s && picture > 0 && picture < (int)s->m_Textures.size() && s->m_Textures[(size_t)picture].m_Width > 0 &&
        s->m_Textures[(size_t)picture].m_Height > 0)
    {
        w = (float)s->m_Textures[(size_t)picture].m_Width;
        h = (float)s->m_Textures[(size_t)picture].m_Height;
    }
}

// Sizes that are not positive become 640 by 448, because callers divide by the result.
void DialogScreen(float& w, float& h)
{
    CWidget::ScreenPixels(w, h);
    if (w <= 0.0f)
        w = 640.0f;
    if (h <= 0.0f)
        h = 448.0f;
}
} // namespace

// ---- Shared graphics ---------------------------------------------------------------

void CDialogMessage::Install()
{
    // The pictures load with the first box: loading them at the start
    // would shift the texture memory of games that show no dialog.
    if (!m_bitmaps)
        m_bitmaps = new (std::nothrow) CScreenSprite(BUTTON_PICTURES);
    if (!m_pAdvanceIcon)
        m_pAdvanceIcon = new (std::nothrow) CScreenSprite(1);
    m_PicturesLoaded = false;
}

void CDialogMessage::LoadSharedPictures()
{
    if (m_PicturesLoaded)
        return;
    // Set before the loading, so a failed load is not tried again for each new box. Install and
    // Remove clear it.
    m_PicturesLoaded = true;
    if (m_bitmaps)
    {
        for (int i = 1; i < BUTTON_PICTURES; ++i)
        {
            char name[96];
            std::snprintf(name, sizeof name, "$\\Data\\Textures\\OnScreenGraphics\\Buttons\\Button%d.atl", i);
            m_bitmaps->Load(i, name);
        }
        m_bitmaps->SetScale(n_OverallScale.x, n_OverallScale.y);
    }
    if (m_pAdvanceIcon)
    {
        m_pAdvanceIcon->Load(0, DialogAdvanceFile);
        m_pAdvanceIcon->m_HotPoint = CScreenSprite::BOTTOM_RIGHT;
        m_pAdvanceIcon->SetScale(n_OverallScale.x, n_OverallScale.y);
    }
}

void CDialogMessage::Remove()
{
    delete m_bitmaps;
    m_bitmaps = nullptr;
    delete m_pAdvanceIcon;
    m_pAdvanceIcon   = nullptr;
    m_PicturesLoaded = false;
}

// ---- Requests ----------------------------------------------------------------------

std::shared_ptr<CDialogMessage::CRequest> CDialogMessage::CopyRequest(const CInformation& info)
{
    // The request holds its own copy of the sound, so an open box or a waiting message does not
    // depend on the caller's event staying alive.
    auto request    = std::make_shared<CRequest>();
    request->m_Info = info;
    if (const CLinkEventToPlaySound* from = info.m_pPlaySound)
    {
        auto sound = std::make_shared<CLinkEventToPlaySound>();
        // The event's own settings; the link fields of the base do not apply
        // to a sound the box plays on itself.
        sound->m_Placement    = from->m_Placement;
        sound->m_Actions      = from->m_Actions;
        sound->m_Channel      = from->m_Channel;
        sound->m_List         = from->m_List;
        sound->m_FadeIn       = from->m_FadeIn;
        sound->m_FadeOut      = from->m_FadeOut;
        sound->m_Volume       = from->m_Volume;
        sound->m_Pitch        = from->m_Pitch;
        sound->m_Pan          = from->m_Pan;
        sound->m_VolumeType   = from->m_VolumeType;
        sound->m_PitchType    = from->m_PitchType;
        sound->m_PanType      = from->m_PanType;
        sound->m_HotPointName = from->m_HotPointName;
        sound->m_Offset       = from->m_Offset;
        sound->m_Distance     = from->m_Distance;
        sound->m_Sound        = from->m_Sound;
        request->m_pSound     = sound;
    }
    request->m_Info.m_pPlaySound = request->m_pSound.get();
    return request;
}

// ---- Construction ------------------------------------------------------------------

CDialogMessage::CDialogMessage(const CInformation& info, CCamera* camera) : m_pCamera(camera)
{
    Build(CopyRequest(info));
}

CDialogMessage::CDialogMessage(std::shared_ptr<CRequest> request, CCamera* camera) : m_pCamera(camera)
{
    Build(request ? std::move(request) : CopyRequest(CInformation()));
}

CDialogMessage::~CDialogMessage()
{
    delete m_pPortrait;
    delete m_pBackground;
}

// The steps rely on their order. SetText wraps by the line width, scale and font number,
// SetBackgroundBitmap needs the box position, and ComputeGeometry needs both the text offset
// chosen by SetPortraitBitmap and the size of the background picture.
void CDialogMessage::Build(std::shared_ptr<CRequest> request)
{
    LoadSharedPictures();
    const CInformation& info = request->m_Info;
    m_Flags                  = info.m_Type;
    m_Name                   = info.m_N;
    m_TextColor              = info.m_FontColor;
    m_HistoryItem.SetHistoryItem((u32)info.m_HistoryItem);
    m_LineWidth    = info.m_Life;
    m_TextScaleX   = info.m_ScaleX;
    m_TextScaleY   = info.m_ScaleY;
    // A page holds at least one line; with none, turning the page would not move m_FirstLine on.
    m_LinesPerPage = info.m_Height > 0 ? info.m_Height : 1;
    float sw = 0.0f, sh = 0.0f;
    DialogScreen(sw, sh);
    m_BoxX   = info.m_X / sw;
    m_BoxY   = info.m_Y / sh;
    m_FontId = info.m_Font ? info.m_Font : 1;
    CTextId id;
    id.SetTextId((u32)info.m_TextId);
    // The value of the history item picks another text of the same group: group 3, number 5 and a
    // value of 2 give 0x00030007. The mask keeps a number that overflows from spilling into the
    // group.
    if (info.m_HistoryItem)
    {
        const int value = g_Game && g_Game->m_pHistories ? g_Game->m_pHistories->Value((u32)info.m_HistoryItem) : 0;
        id.SetTextId((u32)(u16)id.m_Group << 16 | ((u32)(id.m_Number + value) & 0xFFFF));
    }
    SetPortraitBitmap(info.m_P.c_str());
    SetBackgroundBitmap(info.m_B.c_str());
    SetText(id);
    SetRenderOrderModifier(info.m_RO);
    SetState(STATE_SCROLLING_ON);
    m_pRequest   = std::move(request);
    m_TimeSource = m_pRequest->m_Info.m_SourceDisplayLayer;
    SetFontColours();
    ComputeGeometry();
}

void CDialogMessage::Begin()
{
    CActor::Begin();
    m_pDeity = m_pLevel ? (CActor*)m_pLevel->m_pDeity : nullptr;
}

float CDialogMessage::LineHeight() const
{
    if (!m_pFont)
        return 20.0f;
    float w = 0.0f, h = 0.0f;
    m_pFont->GetSize("", w, h);
    return h;
}

// Finds the scales that make the frame picture fit a full page. With a line width of 300, a text
// offset of 10 and a picture 128 pixels wide, the box is 320 wide and the scale 2.5. Each line
// gets one pixel more than the scaled font height. A picture without a size counts as 1 by 1,
// which avoids a division by zero.
void CDialogMessage::ComputeGeometry()
{
    const float line = 1.0f + m_TextScaleY * (m_pFont ? LineHeight() : 20.0f);
    const float boxW = m_LineWidth + 2.0f * m_TextOffsetX;
    const float boxH = 2.0f * m_TextOffsetY + (float)m_LinesPerPage * line;
    float       picW = 1.0f, picH = 1.0f;
    if (m_pBackground && !m_pBackground->m_Textures.empty() && m_pBackground->m_Textures[0].m_Width > 0 &&
        m_pBackground->m_Textures[0].m_Height > 0)
    {
        picW = (float)m_pBackground->m_Textures[0].m_Width;
        picH = (float)m_pBackground->m_Textures[0].m_Height;
    }
    m_BoxScaleX = boxW / picW;
    m_BoxScaleY = boxH / picH;
    float sw = 0.0f, sh = 0.0f;
    DialogScreen(sw, sh);
    m_AdvanceOffsetX = boxW / sw;
    m_AdvanceOffsetY = boxH / sh;
}

void CDialogMessage::SetFontColours() const
{
    if (CFont* font = const_cast<CFont*>(m_pFont))
    {
        font->m_Color       = m_TextColor;
        font->m_SecondColor = m_TextColor;
    }
}

// ---- Pictures ----------------------------------------------------------------------

void CDialogMessage::SetPortraitBitmap(const char* name)
{
    if (name && *name)
    {
        if (!m_pPortrait)
            m_pPortrait = new (std::nothrow) CScreenSprite(1);
        if (m_pPortrait)
        {
            m_pPortrait->Load(0, name);
            m_pPortrait->m_TextureIndex = 0;
            m_pPortrait->SetScale(n_OverallScale.x * n_PortraitScale.x, n_OverallScale.y * n_PortraitScale.y);
            m_pPortrait->SetPosition(n_PortraitPosition.x, n_PortraitPosition.y);
            m_pPortrait->m_HotPoint = CScreenSprite::CENTER;
        }
    }
    // Depends on whether a portrait exists, not on the name given: an empty name keeps an earlier
    // portrait and its wider offset.
    const vector2& offset = m_pPortrait ? n_TextOffset : n_NoPortraitTextOffset;
    m_TextOffsetX         = offset.x;
    m_TextOffsetY         = offset.y;
}

void CDialogMessage::SetBackgroundBitmap(const char* name)
{
    if (!name || !*name)
        name = DialogDefaultFrame;
    if (!m_pBackground)
        m_pBackground = new (std::nothrow) CScreenSprite(1);
    if (!m_pBackground)
        return;
    m_pBackground->Load(0, name);
    m_pBackground->m_TextureIndex = 0;
    m_pBackground->SetScale(0.01f, 0.01f);
    m_pBackground->SetPosition(m_BoxX, m_BoxY);
}

void CDialogMessage::SetRenderOrderModifier(int modifier)
{
    m_RenderOrderModifier = modifier;
    SetRenderOrder((signed char)(BASE_RENDER_ORDER + modifier));
}

// ---- Text layout -------------------------------------------------------------------

void CDialogMessage::SetText(const CTextId& id)
{
    m_TextId = id;
    if (!m_pFont && g_Game && g_Game->m_pFonts)
        m_pFont = g_Game->m_pFonts->Font(m_FontId);
    const CTextGroups* groups = g_Game ? g_Game->m_pTextGroups : nullptr;
    if (groups)
        LayOutText(groups->Text(id.m_Id), groups->TextRoom(id.m_Id));
    else
        LayOutText("", 1);
}

float CDialogMessage::CharacterWidth(u16 code) const
{
    if (!m_pFont || code == 0)
        return 0.0f;
    if (m_Wide)
    {
        const u16 one[2] = {code, 0};
        return m_TextScaleX * m_pFont->Width(one, 1);
    }
    const char one[2] = {(char)code, 0};
    return m_TextScaleX * m_pFont->Width(one, 1);
}

// Turns the text into m_Codes, ended by 0, then walks it and writes one segment for each run of
// text or button picture, with its line and its place in pixels. Wrapping puts a newline into
// m_Codes and resumes the walk there, so wrapped and written line ends take the same path. Once
// the table is full, the rest of the text is left out.
void CDialogMessage::LayOutText(const char* text, size_t bytes)
{
    // The text is copied: wrapping writes newlines into it, and the same
    // message may be shown at another width. A text that runs to the end of
    // its file without its terminator ends there.
    m_Codes.clear();
    if (!text)
        bytes = 0;
    const u8* p   = (const u8*)text;
    const u8* end = p + bytes;
    // A first byte of 0xFF marks 16-bit text, low byte first: the bytes FF 41 00 00 00 give the
    // single code 0x41.
    m_Wide        = bytes >= 1 && p[0] == 0xFF;
    if (m_Wide)
    {
        for (++p; end - p >= 2 && (p[0] || p[1]); p += 2)
            m_Codes.push_back((u16)(p[0] | p[1] << 8));
    }
    else
    {
        // A 0xFF byte would turn a printed piece into 16-bit text.
        for (; p < end && *p; ++p)
            m_Codes.push_back(*p == 0xFF ? (u16)'?' : *p);
    }
    m_Codes.push_back(0);

    // Counts newlines, so it ends as the index of the last line: 0 for a single line.
    m_LineCount = 0;
    for (CSegment& s : m_Segments)
        s = CSegment();

    // Cut to whole pixels: a height of 22 at scale 0.75 gives 16, not 16.5. Render computes the
    // same step, and its shift from page to page relies on the two being equal.
    const float lineStep = (float)(int)(m_TextScaleY * LineHeight());
    // The last record stays free: the table always ends.
    const int room           = MAX_SEGMENTS - 1;
    int       count          = 0;
    int       line           = 0;
    float     y              = 0.0f;
    float     segX           = 0.0f; // where the open text segment starts
    int       segStart       = 0;
    float     lineWidth      = 0.0f;
    float     tagWidth       = 0.0f; // the line width when the open tag began
    int       tagStart       = -1;
    int       segStartOfLine = 0; // the first character of the line
    // Where the last break point was seen, to resume from there.
    struct
    {
        int   at = -1;
        int   count;
        int   segStart;
        float segX;
    } brk;

    // Records the characters from segStart up to, but not including, end, and moves segX past them
    // for whatever follows on the line. An empty run succeeds without a record; false means that
    // the table is full.
    auto closeText = [&](int end) -> bool
    {
        if (end <= segStart)
            return true;
        if (count >= room)
            return false;
        CSegment& s = m_Segments[count++];
        s.m_Picture = 0;
        s.m_X       = (s16)segX;
        s.m_Y       = (s16)y;
        s.m_Count   = (s16)(end - segStart);
        s.m_Start   = segStart;
        s.m_Line    = (s16)line;
        for (int k = segStart; k < end; ++k)
            segX += CharacterWidth(m_Codes[(size_t)k]);
        return true;
    };

    for (int i = 0; count < room; ++i)
    {
        const u16 c = m_Codes[(size_t)i];
        // The width does not yet include the space itself, so a space that starts inside the line
        // but overflows it can still become the line's end.
        if (c == ' ' && lineWidth < m_LineWidth)
        {
            brk.at       = i;
            brk.count    = count;
            brk.segStart = segStart;
            brk.segX     = segX;
        }
        // A tag's characters are added to the line width as they are read; tagWidth lets a real
        // tag take them back.
        if (c == '<')
        {
            tagStart = i;
            tagWidth = lineWidth;
        }
        else if (c == '>' && tagStart >= 0)
        {
            const int length = i - tagStart + 1;
            int       n      = 0;
            // One or two digits in angle brackets name a picture: 7 makes a tag of 3 characters,
            // 12 one of 4. Other bracketed text stays as it is.
            bool      digits = length == 3 || length == 4;
            for (int k = tagStart + 1; digits && k < i; ++k)
            {
                const u16 d = m_Codes[(size_t)k];
                digits      = d >= '0' && d <= '9';
                n           = n * 10 + (d - '0');
            }
            if (digits && n >= 1 && n < BUTTON_PICTURES)
            {
                if (!closeText(tagStart) || count >= room)
                    break;
                float pw = 0.0f, ph = 0.0f;
                DialogPictureSize(n, pw, ph);
                CSegment& s = m_Segments[count++];
                s.m_Picture = (u16)n;
                s.m_X       = (s16)segX;
                // Raised by a quarter of its height: a picture 32 high on the line at 40 goes to
                // 32.
                s.m_Y       = (s16)(y - ph / 4.0f);
                // The count of 0 keeps the picture out of the reveal count; the start of -1 says
                // it has no characters.
                s.m_Count   = 0;
                s.m_Start   = -1;
                s.m_Line    = (s16)line;
                segX += pw;
                segStart  = i + 1;
                lineWidth = tagWidth + pw;
                tagStart  = -1;
                continue;
            }
            tagStart = -1;
        }
        if (c == '\n' || c == 0)
        {
            if (!closeText(i))
                break;
            if (c == 0)
                break;
            y += lineStep;
            segX           = 0.0f;
            segStart       = i + 1;
            segStartOfLine = i + 1;
            lineWidth      = 0.0f;
            tagStart       = -1;
            brk.at         = -1;
            ++line;
            ++m_LineCount;
            continue;
        }
        lineWidth += CharacterWidth(c);
        // At 10 pixels a character and a width of 40, AB CD reaches 40 at C, so the space becomes
        // the line's end and CD moves down.
        if (lineWidth >= m_LineWidth)
        {
            if (brk.at >= 0)
            {
                // Back to the last space, which becomes the line's end.
                m_Codes[(size_t)brk.at] = '\n';
                count                   = brk.count;
                segStart                = brk.segStart;
                segX                    = brk.segX;
                for (int k = count; k < room; ++k)
                    m_Segments[k] = CSegment();
                // The loop's increment lands on the new newline, which closes the text and resets
                // the widths.
                i        = brk.at - 1;
                brk.at   = -1;
                tagStart = -1;
                continue;
            }
            // A word longer than the line is broken at the width: before
            // the character that passes it, or after it when it is the
            // line's first.
            if (lineWidth > m_LineWidth && i > segStartOfLine)
            {
                // At 10 pixels a character and a width of 40, ABCDE exactly fills the line at D
                // and goes on; E makes it 50, so the newline goes in before E.
                m_Codes.insert(m_Codes.begin() + i, (u16)'\n');
                --i;
                lineWidth = 0.0f; // the newline resets it
                tagStart  = -1;
                continue;
            }
            // A first character wider than the line stays on it, so each wrapped line takes at
            // least one character and the walk moves on. No newline is added where the line ends
            // anyway or a space follows.
            const u16 next = m_Codes[(size_t)i + 1];
            if (next != 0 && next != '\n' && next != ' ' && lineWidth > m_LineWidth)
                m_Codes.insert(m_Codes.begin() + i + 1, (u16)'\n');
        }
    }
}

int CDialogMessage::SegmentCount() const
{
    int n = 0;
    while (n < MAX_SEGMENTS && (m_Segments[n].m_Picture || m_Segments[n].m_Start >= 0))
        ++n;
    return n;
}

// Integer division rounds down to the start of a page: m_LineCount 7 with 3 lines a page gives 6.
int CDialogMessage::LastPageFirstLine() const
{
    return m_LinesPerPage > 0 ? m_LineCount / m_LinesPerPage * m_LinesPerPage : 0;
}

// ---- States ------------------------------------------------------------------------

void CDialogMessage::SetState(State state)
{
    // Stored before the switch, because EnterScrollingOff may set m_State back to on for an
    // appended message. After asking for scrolling off, a caller can't assume that the box is
    // leaving.
    m_State = state;
    switch (state)
    {
    case STATE_SCROLLING_ON:
        m_Duration = SCROLL_TIME;
        m_Elapsed  = 0.0f;
        break;
    case STATE_SCROLLING_OFF:
        m_Duration = SCROLL_TIME;
        m_Elapsed  = 0.0f;
        EnterScrollingOff();
        break;
    case STATE_FINISHED:
        End();
        break;
    default:
        break;
    }
}

// Tells the deity the name of the leaving message, then lets a waiting request take over the box.
// The name must go first, as TakeRequest overwrites it.
void CDialogMessage::EnterScrollingOff()
{
    if (!m_Name.empty() && m_pDeity)
        m_pDeity->HandleCause(CAUSE_NAME, this, m_Name.c_str());
    if (m_pAppended)
    {
        std::shared_ptr<CRequest> next = std::move(m_pAppended);
        m_pAppended                    = nullptr;
        TakeRequest(next);
        m_State = STATE_ON;
        ApplySound();
    }
}

void CDialogMessage::ApplySound() const
{
    if (m_pRequest && m_pRequest->m_pSound)
        m_pRequest->m_pSound->Apply(nullptr, nullptr, const_cast<CDialogMessage*>(this));
}

// Puts a new message into the existing box and starts its paging and reveal afresh. Position, line
// width, lines per page, text scale and frame stay as Build set them, and so does a font already
// found, so the new text is wrapped to fit the old box.
void CDialogMessage::TakeRequest(std::shared_ptr<CRequest> request)
{
    if (!request)
        return;
    const CInformation& info = request->m_Info;
    m_PageComplete           = 0;
    m_FirstLine              = 0;
    m_Revealed               = 0;
    m_RevealTimer            = 0.0f;
    m_Flags                  = info.m_Type;
    m_Name                   = info.m_N;
    m_TextColor              = info.m_FontColor;
    m_HistoryItem.SetHistoryItem((u32)info.m_HistoryItem);
    CTextId id;
    id.SetTextId((u32)info.m_TextId);
    if (info.m_HistoryItem)
    {
        const int value = g_Game && g_Game->m_pHistories ? g_Game->m_pHistories->Value((u32)info.m_HistoryItem) : 0;
        id.SetTextId((u32)(u16)id.m_Group << 16 | ((u32)(id.m_Number + value) & 0xFFFF));
    }
    SetText(id);
    SetPortraitBitmap(info.m_P.c_str());
    SetRenderOrderModifier(info.m_RO);
    m_pRequest = std::move(request);
    SetFontColours();
}

void CDialogMessage::AppendMessage(const CInformation& info) { AppendMessage(CopyRequest(info)); }

// There is one place to wait: a second append before the first is shown replaces it.
void CDialogMessage::AppendMessage(std::shared_ptr<CRequest> request) { m_pAppended = std::move(request); }

void CDialogMessage::ReplaceMessage(const CInformation& info) { ReplaceMessage(CopyRequest(info)); }

void CDialogMessage::ReplaceMessage(std::shared_ptr<CRequest> request)
{
    // Other states ignore the request. While the box is still opening, the sound is left to
    // Update, which plays it once the box is fully open.
    if (m_State != STATE_SCROLLING_ON && m_State != STATE_ON)
        return;
    TakeRequest(std::move(request));
    if (m_State == STATE_ON)
        ApplySound();
}

// An immediate call starts scrolling off from any state that is not already leaving. Otherwise a
// box that is on scrolls off, one still opening takes the appended message or turns back, and an
// inactive one is left alone. If a message is appended, the box shows it instead of closing.
void CDialogMessage::DismissMessage(int immediately)
{
    const bool leaving = m_State == STATE_SCROLLING_OFF || m_State == STATE_FINISHED;
    if (immediately && !leaving)
    {
        SetState(STATE_SCROLLING_OFF);
        return;
    }
    if (m_State == STATE_ON)
        SetState(STATE_SCROLLING_OFF);
    else if (m_State == STATE_SCROLLING_ON)
    {
        if (m_pAppended)
        {
            std::shared_ptr<CRequest> next = std::move(m_pAppended);
            m_pAppended                    = nullptr;
            ReplaceMessage(next);
        }
        else
        {
            // Reverses from the point reached.
            const float reached = m_Elapsed;
            m_State             = STATE_SCROLLING_OFF;
            m_Duration          = SCROLL_TIME;
            // Closing lasts as long as opening had: turned back after a quarter of the time, it
            // starts at three quarters.
            m_Elapsed           = m_Duration - reached;
            // This path bypasses SetState to keep m_Elapsed, so it has to tell the deity itself.
            if (!m_Name.empty() && m_pDeity)
                m_pDeity->HandleCause(CAUSE_NAME, this, m_Name.c_str());
        }
    }
}

// ---- Frame -------------------------------------------------------------------------

void CDialogMessage::ReadButtons()
{
    // Merges the fresh presses of all connected, enabled pads into one mask. Without game
    // controllers only pad 0 is read.
    m_Buttons                    = 0;
    const CGameControllers* pads = g_Game ? g_Game->m_pControllers : nullptr;
    for (int n = 0; n < 8; ++n)
    {
        const u32 bit = 1u << n;
        if (pads ? (!(pads->m_connectedMask & bit) || (pads->m_disabledMask & bit)) : n != 0)
            continue;
        m_Buttons |= CInputManager::m_joystick[n].m_buttonsJustDown;
    }
}

void CDialogMessage::UpdateOn(float dt)
{
    ReadButtons();
    const bool lastPage = m_FirstLine + m_LinesPerPage > m_LineCount;
    // One press shows the rest of the page and a later one turns it; Render must run in between to
    // set m_PageComplete.
    if (m_Buttons & CPlatformJoystick::BUTTON_CROSS)
    {
        if (m_PageComplete)
        {
            // With FLAG_PUSH_OFF the last page does not turn, so the box stays until it is
            // dismissed from elsewhere.
            if (!(lastPage && (m_Flags & FLAG_PUSH_OFF)))
            {
                m_FirstLine += m_LinesPerPage;
                m_Revealed     = 0;
                m_RevealTimer  = CHARACTER_TIME;
                m_PageComplete = 0;
            }
        }
        else
            m_Revealed = MAX_REVEALED;
    }
    m_RevealTimer -= dt;
    // A long frame reveals several characters, and the time left over stays in the timer.
    while (m_RevealTimer <= 0.0f)
    {
        if (m_Revealed >= MAX_REVEALED)
        {
            m_RevealTimer = CHARACTER_TIME;
            break;
        }
        ++m_Revealed;
        m_RevealTimer += CHARACTER_TIME;
    }
    if (m_FirstLine > m_LineCount)
    {
        // With FLAG_KEEP and more messages queued, the box goes inactive and keeps its last page
        // on screen in full.
        if ((m_Flags & FLAG_KEEP) && m_pManager && m_pManager->QueueLength() > 0)
        {
            m_State     = STATE_INACTIVE;
            m_FirstLine = LastPageFirstLine();
            m_Revealed  = MAX_REVEALED;
        }
        else
            SetState(STATE_SCROLLING_OFF);
    }
}

void CDialogMessage::Update(float dt)
{
    CActor::Update(dt);
    switch (m_State)
    {
    case STATE_SCROLLING_ON:
    {
        m_Elapsed += dt;
        // The frame grows and fades in during the first half, and the portrait unfolds in height
        // during the second. After a quarter of the time t is 0.5, so the frame has 0.1 + 0.45 =
        // 0.55 of its size and an alpha of 0.5.
        const float half = m_Duration / 2.0f;
        const float t    = DialogClamp01(m_Elapsed / half);
        const float t2   = DialogClamp01((m_Elapsed - half) / half);
        const bool  done = m_Elapsed >= m_Duration;
        if (m_pBackground)
        {
            const float grow = done ? 1.0f : 0.1f + 0.9f * t;
            m_pBackground->SetScale(n_OverallScale.x * m_BoxScaleX * grow, n_OverallScale.y * m_BoxScaleY * grow);
            m_pBackground->SetAlpha(done ? 1.0f : t);
        }
        if (m_pPortrait)
        {
            const float down = done ? n_PortraitScale.y : 0.1f + (n_PortraitScale.y - 0.1f) * t2;
            m_pPortrait->SetScale(n_OverallScale.x * n_PortraitScale.x, n_OverallScale.y * down);
            m_pPortrait->SetAlpha(done ? 1.0f : t);
        }
        if (done)
        {
            m_State = STATE_ON;
            ApplySound();
        }
        break;
    }
    case STATE_ON:
        UpdateOn(dt);
        break;
    case STATE_INACTIVE:
        if (m_pManager)
        {
            // An inactive box leaves once the manager has no current message or that message is
            // itself leaving.
            const CDialogMessage* current = m_pManager->Current();
            if (!current || current->m_State == STATE_SCROLLING_OFF || current->m_State == STATE_FINISHED)
                SetState(STATE_SCROLLING_OFF);
        }
        break;
    case STATE_SCROLLING_OFF:
    {
        m_Elapsed += dt;
        const float t = DialogClamp01(m_Elapsed / m_Duration);
        if (m_pBackground)
        {
            m_pBackground->SetScale(n_OverallScale.x * m_BoxScaleX * (1.0f - 0.9f * t),
                                    n_OverallScale.y * m_BoxScaleY * (1.0f - 0.9f * t));
            m_pBackground->SetAlpha(1.0f - t);
        }
        if (m_pPortrait)
            m_pPortrait->SetAlpha(0.0f);
        if (m_Elapsed >= m_Duration)
            SetState(STATE_FINISHED);
        break;
    }
    default:
        break;
    }
}

// Draws only while the box's own camera is the current one. It also works out m_PageComplete for
// the next UpdateOn, so paging depends on it being called.
void CDialogMessage::Render()
{
    if (!m_pLevel || m_pLevel->m_pCurrentCamera != m_pCamera)
        return;
    if (m_pBackground)
        m_pBackground->Render();
    if (m_pPortrait)
        m_pPortrait->Render();
    float sw = 0.0f, sh = 0.0f;
    DialogScreen(sw, sh);
    const float originX  = (m_pBackground ? m_pBackground->m_X : m_BoxX) * sw + n_OverallScale.x * m_TextOffsetX;
    const float originY  = (m_pBackground ? m_pBackground->m_Y : m_BoxY) * sh + m_TextOffsetY;
    const float lineStep = (float)(int)(m_TextScaleY * LineHeight());
    m_PageComplete       = 0;
    if (m_State != STATE_SCROLLING_OFF)
    {
        // Pictures are placed in fractions of the viewport but text in pixels, so the viewport
        // size is needed to convert. The screen size serves when no usable viewport is active.
        float vw = sw, vh = sh;
        if (const view* v = ENG_GetActiveView())
        {
            int l = 0, t = 0, r = 0, b = 0;
            v->GetViewport(l, t, r, b);
            if (r > l && b > t)
            {
                vw = (float)(r - l);
                vh = (float)(b - t);
            }
        }
        int before = 0; // characters of the page before the segment
        for (int k = 0; k < MAX_SEGMENTS; ++k)
        {
            const CSegment& s = m_Segments[k];
            if (!s.m_Picture && s.m_Start < 0)
                break;
            // Segments of other pages are skipped before they are counted, so m_Revealed counts
            // within the page.
            if (s.m_Line < m_FirstLine || s.m_Line >= m_FirstLine + m_LinesPerPage)
                continue;
            const float x = originX + (float)s.m_X;
            // Segments are placed from the top of the whole text; taking off the earlier pages'
            // lines puts this page's first line at originY.
            const float y = originY + (float)s.m_Y - lineStep * (float)m_FirstLine;
            if (s.m_Picture)
            {
                if (m_Revealed >= before && m_bitmaps)
                    m_bitmaps->DrawTexture(x / vw, y / vh, s.m_Picture, 1.0f);
                continue;
            }
            // With 15 revealed, 10 before and 8 in the segment, 5 are shown. A segment not yet
            // reached gives zero or less and is not printed.
            const int shown = m_Revealed - before < s.m_Count ? m_Revealed - before : s.m_Count;
            if (shown > 0 && m_pFont)
            {
                CFont::CPrintParameters p;
                p.flags  = CFont::PRINT_LEVEL | CFont::PRINT_LENGTH | CFont::PRINT_SCALE;
                p.x      = x;
                p.y      = y;
                p.length = shown;
                p.scaleX = m_TextScaleX;
                p.scaleY = m_TextScaleY;
                p.level  = m_pLevel;
                p.color1 = m_pFont->m_Color;
                if (m_Wide)
                {
                    // Printed straight from m_Codes, where the segment has no terminator of its
                    // own; p.length ends it.
                    p.flags |= CFont::PRINT_WIDE;
                    m_pFont->PrintString((const char*)(m_Codes.data() + s.m_Start), p);
                }
                else
                {
                    // The narrow text as bytes again for the font.
                    char      bytes[1024];
                    const int n = shown < (int)sizeof bytes - 1 ? shown : (int)sizeof bytes - 1;
                    for (int j = 0; j < n; ++j)
                        bytes[j] = (char)m_Codes[(size_t)(s.m_Start + j)];
                    bytes[n] = 0;
                    p.length = n;
                    m_pFont->PrintString(bytes, p);
                }
                CFont::Render(m_pLevel, 1);
            }
            before += s.m_Count;
        }
        // Strictly greater: a page of 12 characters is complete at 13, one step after the last
        // appears.
        if (m_Revealed > before)
            m_PageComplete = 1;
    }
    const bool lastPage = m_FirstLine + m_LinesPerPage > m_LineCount;
    // A last page that may not be pushed off has nothing to turn to, so it shows no icon.
    if ((lastPage && (m_Flags & FLAG_PUSH_OFF)) || !m_pAdvanceIcon)
        m_PageComplete = 0;
    if (m_PageComplete && m_State == STATE_ON)
    {
        const float x = m_BoxX + 0.02f + 128.0f * m_BoxScaleX / sw;
        const float y = m_BoxY + m_AdvanceOffsetY + 0.025f;
        m_pAdvanceIcon->DrawTexture(CScreenSprite::BOTTOM_RIGHT, x, y, 0, 1.0f, 2.0f * n_OverallScale.x,
                                    2.0f * n_OverallScale.y, CScreenSprite::MODE_SPRITE);
        if (m_bitmaps)
            m_bitmaps->DrawTexture(CScreenSprite::BOTTOM_RIGHT, x, y, 1, 1.0f, n_OverallScale.x, n_OverallScale.y,
                                   CScreenSprite::MODE_SPRITE);
    }
}
