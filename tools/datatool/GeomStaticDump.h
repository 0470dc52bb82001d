// The parts of "datatool geom dump" kept in their own files.
#pragma once

class Iff;
class CMeshResource;

// Prints a static mesh form (the reader inside it, after TYPE).
void GeomDumpStatic(Iff& iff, bool packets);
// Prints a mesh's materials through the installed material manager.
void GeomDumpMaterials(const CMeshResource& mesh);
