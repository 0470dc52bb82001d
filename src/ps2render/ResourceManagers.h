// The resource layer as a whole: the cache with the resource memory and
// every typed manager, from the data layer's textures up to the geometry
// bundles and the console's mesh loader, installed in one order.
#pragma once

// The resource layer in its order: the cache (disabled) with the resource
// memory, animations, morphs, textures, geometry, texture animations, then
// the mesh loader.
void InstallResourceManagers();
// Takes it all down again, last first (for tools and tests; the game never
// removes it).
void RemoveResourceManagers();
