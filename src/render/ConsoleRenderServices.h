// What render's shared classes ask of the console's renderer above them: the
// fog manager and the mesh loader, which make the console's own kinds.
// Render includes this header only; ps2render answers it
// (ps2render/ConsoleRenderServices.cpp).
#pragma once

class CMesh;
class CMeshResource;

namespace ConsoleRenderServices
{
// Whether fog drawing is on; false without a fog manager.
bool FogActive();
// Fog drawing on and off again; nothing without a fog manager.
void ActivateFog();
void DeactivateFog();
// The console's mesh for a resource (CMeshLoader::CreateFromResource), and
// a mesh it made unloaded.
CMesh* CreateMesh(CMeshResource* resource, int option);
void   UnloadMesh(CMesh* mesh);
} // namespace ConsoleRenderServices
