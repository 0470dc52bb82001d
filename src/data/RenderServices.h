// The material and render managers' services that the data layer calls
// upward (the fonts load, release and draw with their materials). The data
// layer includes this header only, never the managers' own.
#pragma once

namespace RenderServices
{
// The material of an image file (a data-file name) loaded by the material
// manager and counted in the material profiler's font group; the default
// material when the image cannot be loaded, -1 without a material manager.
int LoadFontMaterial(const char* fileName);
// Releases one reference on a material; -1 and unknown slots do nothing.
void DeleteMaterial(int material);
// Makes a material current for the immediate-mode drawing that follows.
void ActivateMaterial(int material, float time);
// Turns the fog off before screen text is drawn.
void DeactivateFog();
} // namespace RenderServices
