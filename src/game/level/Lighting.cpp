/*
 * Clamps the ambient colour once, at construction; each Apply then copies its current value to the
 * renderer.
 */
#include "game/level/Lighting.h"

#include "render/AmbientVolumeManager.h"
#include "render/MaterialManager.h"

namespace
{
float Unit(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
} // namespace

CLighting::CLighting(const fcolor3& ambient) : m_Ambient(Unit(ambient.r), Unit(ambient.g), Unit(ambient.b)) {}

void CLighting::Apply(CLevel&) const
{
    // The second test reads through the first pointer, so their order matters.
    if (g_pMaterialManager && g_pMaterialManager->m_pAmbientVolumeManager)
        g_pMaterialManager->m_pAmbientVolumeManager->m_AmbientColor = m_Ambient;
}
