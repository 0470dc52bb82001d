/*
 * Draws the sky by moving it onto the current camera just before each draw, so that the viewer
 * does not get nearer to it by moving. The offsets and the render setting are properties, tried
 * before the actor's own. Setup turns the setting into a render order, so it has to run after the
 * properties are read.
 */
#include "rules/SkyObject.h"

#include "cameras/Camera.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "render/Geometry.h"
#include "render/Mesh.h"
#include "render/RenderManager.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CSkyObject::MemberProperties[] = {
           {"X", CProperty::TYPE_FLOAT, int(offsetof(CSkyObject, m_X)), nullptr},
           {"Y", CProperty::TYPE_FLOAT, int(offsetof(CSkyObject, m_Y)), nullptr},
           {"Z", CProperty::TYPE_FLOAT, int(offsetof(CSkyObject, m_Z)), nullptr},
           {"SkyR", CProperty::TYPE_INT, int(offsetof(CSkyObject, m_RenderSetting)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CSkyObject::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CActor::ParseProperty(parser);
}

void CSkyObject::Setup()
{
    CActor::Setup();
    // Only the low byte counts: 0 gives -128, 128 gives 0, 255 gives 127, and 256 acts like 0.
    SetRenderOrder((s8)(u8)((u8)m_RenderSetting - 128));
}

void CSkyObject::Render()
{
    if (m_pGeometry && m_pGeometry->m_pMesh)
        m_pGeometry->m_pMesh->SetShadowType(0);
    CLevel* top = g_Game ? g_Game->TopLevel() : nullptr;
    // With no current camera the sky is drawn where it last stood.
    if (top && top->CameraCount() > 0 && top->m_pCurrentCamera)
    {
        const CCamera* camera = top->m_pCurrentCamera;
        // The superficial offset carries any shake as well: the sky moves
        // with the eye either way.
        SetPosition(camera->m_Position + vector3(m_X, m_Y, m_Z) + camera->m_EyeShake);
    }
    if (!g_Game || !g_pRenderManager)
    {
        CActor::Render();
        return;
    }
    const unsigned int before = g_Game->GlobalRenderFlags();
    g_Game->SetGlobalRenderFlags(before | 0x50000);
    CActor::Render();
    // What is drawn next has bits 0x10000 and 0x20000 set, while 0x40000 goes back to its earlier
    // state.
    g_Game->SetGlobalRenderFlags(before | 0x30000);
}
