// datatool geom OUT.mtf --obj A.obj [--obj B.obj ...] [--planes PLANES.txt]
//   [--coll] [--rig RIG.txt [--morphs MORPHS.txt] [--weights WEIGHTS.txt]
//   [--hair HAIR.txt]] [--world] [--pack zip|fuha|lzw]:
//   a geometry file with one static mesh per OBJ file (materials from its
//   material library, OBJ groups as subspaces), the collision mesh of their
//   faces with --coll, and the named splitting planes of a plane list (see
//   lib/GeomWriter.h). With a rig every mesh is skinned
//   (lib/DynamicGeomWriter.h): a skeleton of the rig's bones, each vertex on
//   the bone its OBJ group names or weighed by the weight list, morph
//   targets from the list, hair and cloth from the hair description
//   (lib/HairWriter.h).
// datatool geom dump [--packets] FILE [--skin POSE.txt]: reads the file
//   through the engine's loaders and
//   prints its meshes with their materials, textures, triangles and
//   subspaces (skinned meshes: bones, parents, bind matrices, detail levels,
//   chunks, palettes, skin ops and morph targets; with a pose of "r BONE QX
//   QY QZ QW" and "t BONE X Y Z" lines, the corners skinned through the
//   pipeline; hair: its settings, collision shapes and the hair's own
//   dump), the collision mesh's counts and the splitting planes.

#include "animation/Skeleton.h"
#include "base/Iff.h"
#include "base/x_printf.h"
#include "collision/octree/CollisionOctree.h"
#include "data/resources/ResourceCacheManager.h"
#include "datatool/Command.h"
#include "datatool/GeomStaticDump.h"
#include "lib/DynamicGeomWriter.h"
#include "lib/GeomWriter.h"
#include "lib/SkinnedReader.h"
#include "lib/ToolsCommon.h"
#include "ps2render/GameEngineResources.h"
#include "ps2render/PS2Material.h"
#include "ps2render/PS2MaterialManager.h"
#include "ps2render/ResourceManagers.h"
#include "ps2render/cloth/PS2HairExtension.h"
#include "ps2render/meshes/DynamicMesh.h"
#include "ps2render/meshes/DynamicMeshResource.h"
#include "ps2render/meshes/MorphTargets.h"
#include "ps2render/meshes/StaticMeshResource.h"
#include "render/SplittingPlanes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

// Turns text sources into one geometry file, or reads such a file back and prints it. GeomBuild
// collects its input in one TOOLS_GeomSources and hands that to TOOLS_WriteGeometry in a single
// call. GeomDump walks the forms of a file and passes the same Iff reader to the printer for each
// mesh kind; the reader's position is shared, so a form that was entered must be left before the
// next search. Loading also depends on global engine managers, which GeomDump sets up first and
// puts back at the end. The declaration stands here because Geom calls the function ahead of its
// definition.
int GeomDump(const std::vector<std::string>& args);

namespace
{
int GeomBuild(const std::vector<std::string>& args)
{
    const char* usage =
        "geom OUT.mtf --obj A.obj [--obj B.obj ...] [--planes PLANES.txt] [--coll] [--rig RIG.txt "
        "[--morphs MORPHS.txt] [--weights WEIGHTS.txt] [--hair HAIR.txt]] [--world] [--pack zip|fuha|lzw]";
    // An empty string means the option was not given, which is also how the loop below refuses a
    // second --planes, --rig or output name.
    std::string              out, planes, rig, morphs, weights, hair;
    TOOLS_GeomSources        sources;
    std::vector<std::string> objs;
    for (size_t i = 0; i < args.size(); ++i)
    {
        // An option that takes a value consumes it with ++i. Without a value it drops through the
        // chain and, because it starts with "--", ends in the usage message. The --pack test
        // parses the next word right in its condition, and a method that parses as stored is
        // refused like an unknown one.
        if (args[i] == "--obj" && i + 1 < args.size())
            objs.push_back(args[++i]);
        else if (args[i] == "--planes" && i + 1 < args.size() && planes.empty())
            planes = args[++i];
        else if (args[i] == "--coll")
            sources.collision = true;
        else if (args[i] == "--rig" && i + 1 < args.size() && rig.empty())
            rig = args[++i];
        else if (args[i] == "--morphs" && i + 1 < args.size() && morphs.empty())
            morphs = args[++i];
        else if (args[i] == "--weights" && i + 1 < args.size() && weights.empty())
            weights = args[++i];
        else if (args[i] == "--hair" && i + 1 < args.size() && hair.empty())
            hair = args[++i];
        else if (args[i] == "--world")
            sources.staticOptions.world = true;
        else if (args[i] == "--pack" && i + 1 < args.size() &&
                 TOOLS_ParseCompressMethod(args[i + 1], sources.staticOptions.pack) &&
                 sources.staticOptions.pack != TOOLS_COMPRESS_STORED)
            ++i;
        else if (out.empty() && !args[i].starts_with("--"))
            out = args[i];
        else
            return DatatoolUsage("%s", usage);
    }
    // Morphs, weights and hair are parsed into sources.rig, so they have no meaning without a rig.
    if (out.empty() || objs.empty() || ((!morphs.empty() || !weights.empty() || !hair.empty()) && rig.empty()))
        return DatatoolUsage("%s", usage);
    // The rig has to come first, because TOOLS_ParseWeightList is given sources.rig to work with.
    // The loop compares the addresses of the strings, not their text, so the same path given to
    // two options still reaches both parsers.
    for (const std::string* file : {&rig, &morphs, &weights, &hair})
    {
        if (file->empty())
            continue;
        std::vector<u8> text;
        std::string     error;
        if (!TOOLS_ReadFile(*file, text))
            return DatatoolError("cannot read %s", file->c_str());
        const std::string source(text.begin(), text.end());
        // Each branch is negated, so a true result means that the chosen parser failed; the last
        // branch is the weight list.
        if (file == &rig      ? !TOOLS_ParseRig(source, sources.rig, error)
            : file == &morphs ? !TOOLS_ParseMorphList(source, sources.rig.targets, error)
            : file == &hair   ? !TOOLS_ParseHairText(source, sources.rig.hair, error)
                              : !TOOLS_ParseWeightList(source, sources.rig, sources.rig.weights, error))
            return DatatoolError("%s: %s", file->c_str(), error.c_str());
    }
    // Set from the option and not from what the rig contains, so a rig file that parses to very
    // little still selects skinning.
    sources.hasRig = !rig.empty();
    for (const std::string& obj : objs)
    {
        std::vector<u8> text;
        if (!TOOLS_ReadFile(obj, text))
            return DatatoolError("cannot read %s", obj.c_str());
        TOOLS_DrawMesh mesh;
        std::string    error;
        // The parser receives the text alone, so the folder goes along separately: "models" for
        // models/a.obj, an empty string for a bare a.obj.
        if (!TOOLS_ParseDrawObj(std::string(text.begin(), text.end()),
                                std::filesystem::path(obj).parent_path().string(), mesh, error))
            return DatatoolError("%s: %s", obj.c_str(), error.c_str());
        // Meshes keep the order of the --obj options.
        sources.meshes.push_back(std::move(mesh));
    }
    if (!planes.empty())
    {
        std::vector<u8> text;
        std::string     error;
        if (!TOOLS_ReadFile(planes, text))
            return DatatoolError("cannot read %s", planes.c_str());
        if (!TOOLS_ParsePlaneList(std::string(text.begin(), text.end()), sources.planes, error))
            return DatatoolError("%s: %s", planes.c_str(), error.c_str());
        // Kept apart from the list itself, so that a plane file without planes differs from no
        // plane file.
        sources.hasPlanes = true;
    }
    std::vector<u8> bytes;
    std::string     error;
    // The whole file is built in memory first, so an error here leaves an existing output file
    // untouched.
    if (!TOOLS_WriteGeometry(sources, bytes, error))
        return DatatoolError("%s: %s", out.c_str(), error.c_str());
    if (!TOOLS_WriteFile(out, bytes.data(), bytes.size()))
        return DatatoolError("cannot write %s", out.c_str());
    // Counted from the sources, with three indices to a triangle: a group of 36 indices adds 12.
    size_t triangles = 0;
    for (const TOOLS_DrawMesh& m : sources.meshes)
        for (const TOOLS_DrawGroup& g : m.groups)
            triangles += g.indices.size() / 3;
    std::printf("%s: %zu meshes, %zu triangles, %zu planes, %zu bytes\n", out.c_str(), sources.meshes.size(), triangles,
                sources.planes.size(), bytes.size());
    return 0;
}

int Geom(const std::vector<std::string>& args)
{
    // The word "dump" counts in first place alone and is cut off before GeomDump sees the rest.
    // With geom --obj a.obj dump, the file written is called dump.
    if (!args.empty() && args[0] == "dump")
        return GeomDump(std::vector<std::string>(args.begin() + 1, args.end()));
    return GeomBuild(args);
}

DatatoolCommand
    s_Geom("geom",
           "OUT.mtf --obj A.obj [--obj B.obj ...] [--planes PLANES.txt] [--coll] [--rig RIG.txt "
           "[--morphs MORPHS.txt] [--weights WEIGHTS.txt] [--hair HAIR.txt]] [--world] [--pack zip|fuha|lzw] | dump "
           "[--packets] FILE [--skin POSE.txt]    "
           "geometry files",
           Geom,
           "geom OUT --obj A.obj            write a geometry file: one static mesh an OBJ (--obj may repeat)\n"
           "  --planes PLANES.txt           add the splitting planes\n"
           "  --coll                        add the collision mesh of all faces\n"
           "  --world                       world geometry: prelit colours\n"
           "  --pack zip|fuha|lzw           compress the packets\n"
           "  --rig RIG.txt                 skin every mesh on this rig's bones\n"
           "  --morphs MORPHS.txt           morph targets (with --rig)\n"
           "  --weights WEIGHTS.txt         per-vertex bone weights (with --rig)\n"
           "  --hair HAIR.txt               make an OBJ group cloth (with --rig)\n"
           "geom dump FILE                  print a geometry file through the engine's loaders\n"
           "  --packets                     also each chunk's VIF programs and what they kick\n"
           "  --skin POSE.txt               also the corners skinned in this pose\n");
} // namespace

namespace
{
// The mesh holds references that are resolved in MANAGER, so this must be the manager that was
// installed while the mesh was loaded.
void PrintMaterials(const CMeshResource& mesh, const CPS2MaterialManager& manager)
{
    for (int m = 0; m < mesh.m_Materials.Size(); ++m)
    {
        // A null material is still listed, with 0 stages. The cast below then gives null as well,
        // which leaves out the console fields and the stage lines.
        const CBaseMaterial* material = manager.GetMaterial(mesh.m_Materials.m_Entries[size_t(m)].m_Material);
        std::printf("  material %d: %s, %d stages", m, mesh.m_Materials.m_Names[m].c_str(),
                    material ? material->GetNTextureStages() : 0);
        // Console materials carry the texel size of the file's PXSZ chunk
        // and a GS pass per stage from its RNST chunk.
        const CPS2Material* ps2 = dynamic_cast<const CPS2Material*>(material);
        if (ps2)
            std::printf(", flags 0x%x, kind %d, texel size %g", unsigned(ps2->m_Flags), int(ps2->m_Kind),
                        double(ps2->m_pixelSize));
        std::printf("\n");
        for (int s = 0; ps2 && s < ps2->GetNTextureStages(); ++s)
        {
            const CBaseTextureStage& st = *ps2->GetStage(s);
            std::printf("    stage %d: texture %d, function %u, alpha %g", s, st.m_TextureIndex,
                        unsigned(st.m_Setting6), double(st.m_Values[0]));
            // m_renderSettings has MAX_STAGES places, so the index is checked before use; a stage
            // past them prints as having no settings.
            if (ps2->m_hasRenderSettings && s < CPS2Material::MAX_STAGES)
            {
                const CPS2Material::RenderSettings& r = ps2->m_renderSettings[s];
                std::printf(", test %u %u %u, blend %u %u %u %u %u, clamp %u %u", r.alphaTestEnable, r.destAlphaTest,
                            r.destAlphaTestMode, r.blendA, r.blendB, r.blendC, r.blendD, r.blendFix, r.clampS,
                            r.clampT);
            }
            else
                std::printf(", no render settings");
            std::printf("\n");
        }
    }
}

// A pose: "r BONE QX QY QZ QW" (the bone's rotation) and "t BONE X Y Z"
// lines, one a line, '#' starting a comment; bones not named keep the
// identity.
bool ParsePose(const std::string& text, int bones, std::vector<Anim::CEvaluatedStream>& pose, std::string& error)
{
    // A negative bone count is turned into 0 before the conversion to size_t, which would
    // otherwise make it huge.
    pose.assign(size_t(bones > 0 ? bones : 0), Anim::CEvaluatedStream());
    std::istringstream in(text);
    std::string        line;
    int                lineNo = 0;
    while (std::getline(in, line))
    {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the file, starting from 1.
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream ls(line);
        std::string        op;
        int                bone = -1;
        if (!(ls >> op))
            continue;
        float      v[4] = {0, 0, 0, 0};
        // The stream stops at the first word that does not fit, which makes ok false. "t 3 0 1 0"
        // sets bone to 3 and v to 0, 1, 0, and leaves v[3] at 0; words after the last number are
        // not looked at.
        const bool ok   = (op == "r" && ls >> bone >> v[0] >> v[1] >> v[2] >> v[3]) ||
                        (op == "t" && ls >> bone >> v[0] >> v[1] >> v[2]);
        // Guards the indexing of pose below: with 10 bones, 0 to 9 are accepted.
        if (!ok || bone < 0 || bone >= bones)
        {
            error =
                "line " + std::to_string(lineNo) + ": expected r BONE QX QY QZ QW or t BONE X Y Z (a bone of the mesh)";
            return false;
        }
        // Rotation and translation are separate fields, so an r and a t line for one bone add up,
        // while a second line of the same kind replaces the first.
        if (op == "r")
        {
            // Typed values need not have length one: 0 0 2 0 becomes 0 0 1 0.
            quaternion q(v[0], v[1], v[2], v[3]);
            q.Normalize();
            pose[size_t(bone)].m_rotation = q;
        }
        else
            pose[size_t(bone)].m_translation = vector4(v[0], v[1], v[2], 0.0f);
    }
    return true;
}

// The skinned corners of MESH in POSE, chunk by chunk at LOD 0, through
// the skin FIFO and the pipeline.
void PrintSkinned(CDynamicMeshResource& mesh, const std::vector<Anim::CEvaluatedStream>& pose)
{
    // Remembers whether the FIFO is installed here, so that one set up elsewhere is neither
    // replaced nor removed at the end.
    const bool fifo = CDynamicMesh::s_pSkinFifo == nullptr;
    if (fifo)
        CDynamicMesh::InstallSkinFifo(1024, 1228800);
    {
        // The inner block ends the life of the instance, and the use of its skinned output, before
        // the FIFO is removed.
        CDynamicMesh instance(&mesh);
        matrix4      root;
        root.Identity();
        // POSE must hold one entry for each bone, which is how ParsePose sizes it. With the
        // identity as root, no further placement is added to the corners.
        mesh.m_Skeleton.EvaluateMatrices(instance.m_pEvaluatedMatrices, pose.data(), nullptr, root);
        u8* out = instance.Skin(instance.m_pEvaluatedMatrices, 0);
        // The level given here has to be the one that Skin was called with, since the output is
        // read back according to it.
        for (const TOOLS_SkinnedChunk& g : TOOLS_ReadSkinned(mesh, out, 0))
        {
            if (!g.Triangles())
                continue;
            std::printf("  skinned chunk, %d triangles:", g.Triangles());
            for (const vector3& p : g.positions)
            {
                // Adding 0.0 turns a negative zero into a plain 0, which keeps the printed text
                // stable.
                std::printf(" (%.4g, %.4g, %.4g)", double(p.x) + 0.0, double(p.y) + 0.0, double(p.z) + 0.0);
            }
            std::printf("\n");
        }
    }
    if (fifo)
        CDynamicMesh::RemoveSkinFifo();
}

// SIMULATED changes the heading alone; the settings and shapes are printed either way.
void DumpHair(PS2CHairExtension& hair, int simulated)
{
    std::printf("  hair%s: chunk %d, %d vertices (%d blended), %d constraints, %d triangles\n",
                simulated ? "" : " (not simulated)", hair.m_ChunkIndex, hair.m_VertexCount, hair.m_FlexibleCount,
                hair.m_ConstraintCount, hair.m_TriangleCount);
    std::printf("    step rate %d, time scale %g, %d relaxation passes, gravity %g, damping %g, %d normal batches, "
                "frame offset %d, weights %g %g\n",
                hair.m_StepRate, double(hair.m_TimeScale), hair.m_RelaxationPasses, double(hair.m_Gravity),
                double(hair.m_Damping), hair.m_NormalBatchCount, hair.m_FrameOffsetBase, double(hair.m_RelaxWeights[0]),
                double(hair.m_RelaxWeights[1]));
    for (int p = 0; p < hair.m_PrimitiveCount; ++p)
    {
        // A null entry fails all three casts and the test in the bone loop, so nothing but its
        // number is printed.
        const CCollisionPrimitive* prim = hair.m_Primitives[size_t(p)];
        std::printf("    primitive %d:", p);
        if (const auto* c = dynamic_cast<const CCollisionCapsule*>(prim))
            std::printf(" capsule centre (%g, %g, %g) half axis (%g, %g, %g) radius %g inflation %g",
                        double(c->m_LocalCentre.x), double(c->m_LocalCentre.y), double(c->m_LocalCentre.z),
                        double(c->m_LocalHalfAxis.x), double(c->m_LocalHalfAxis.y), double(c->m_LocalHalfAxis.z),
                        double(c->m_Radius), double(c->m_Inflation));
        else if (const auto* s = dynamic_cast<const CCollisionSphere*>(prim))
            std::printf(" sphere centre (%g, %g, %g) radius %g inflation %g", double(s->m_LocalCentre.x),
                        double(s->m_LocalCentre.y), double(s->m_LocalCentre.z), double(s->m_Radius),
                        double(s->m_Inflation));
        else if (const auto* l = dynamic_cast<const CCollisionPlane*>(prim))
            std::printf(" plane normal (%g, %g, %g) distance %g", double(l->m_LocalNormal.x),
                        double(l->m_LocalNormal.y), double(l->m_LocalNormal.z), double(l->m_LocalDistance));
        // The first bone brings the label and later ones a comma, as in ", bones 4 x 0.75, 5 x
        // 0.25".
        for (int b = 0; prim && b < prim->m_BoneCount; ++b)
            std::printf("%s%d x %g", b ? ", " : ", bones ", prim->m_BoneIndices[b], double(prim->m_BoneWeights[b]));
        std::printf("\n");
    }
    // The hair's own dump prints through the engine's print.
    x_SetPrintCapture([](const char* text) { std::fputs(text, stdout); });
    hair.Dump();
    // Takes the hook off again, so that it covers the hair's dump and no later engine output.
    x_SetPrintCapture(nullptr);
}

// Expects the reader inside a MESH form whose TYPE chunk has been read, and an output line that
// GeomDump has begun with the mesh number and type. The early returns are fine for the reader,
// because GeomDump leaves the form after the call.
void DumpSkinned(Iff& iff, const CPS2MaterialManager& manager, const std::string& poseText)
{
    CDynamicMeshResource mesh;
    // Set by hand before Load, as GeomDump has already read the type; 2 is the value it tested
    // for.
    mesh.m_MeshType = 2;
    mesh.Load(&iff, 0, 0);
    const Anim::CSkeleton& skeleton = mesh.m_Skeleton;
    std::printf(" (skinned), %d bones, %d materials, %d triangles, %d morph targets%s\n", skeleton.GetNumBones(),
                mesh.m_Materials.Size(), mesh.GetNTriangles(), mesh.GetNumMorphTargets(),
                mesh.IsDrawable() ? "" : ", nothing to draw");
    PrintMaterials(mesh, manager);
    for (int b = 0; b < skeleton.GetNumBones(); ++b)
    {
        const Anim::CBone& bone = skeleton.m_bones[b];
        matrix4            bind;
        skeleton.GetBindMatrix(b, bind);
        std::printf("  bone %d: parent %d, offset (%g, %g, %g)\n", b, bone.m_parent, double(bone.m_offset.x),
                    double(bone.m_offset.y), double(bone.m_offset.z));
        std::printf("    bind matrix");
        for (int r = 0; r < 4; ++r)
            std::printf(" [%g %g %g]", double(bind.m[r][0]) + 0.0, double(bind.m[r][1]) + 0.0,
                        double(bind.m[r][2]) + 0.0); // no "-0"
        std::printf("\n");
    }
    // What follows describes drawing data, so a mesh without it stops here, and a pose is not
    // applied to it either.
    if (!mesh.IsDrawable())
        return;
    std::printf("  %d levels of detail:", mesh.m_lodCount);
    for (int l = 0; l < mesh.m_lodCount; ++l)
        std::printf(" %g (%u output bytes)", double(mesh.m_LodDistances[size_t(l)]), mesh.m_SkinOutputSize[size_t(l)]);
    std::printf("\n  %zu skin ops, %d morph items, %zu control bytes, %s\n", mesh.m_SkinOps.size(),
                mesh.m_morphItemCount, mesh.m_ControlData.size(),
                mesh.m_HasMatrixIndices ? "bone palettes" : "the whole skeleton as the palette");
    for (int c = 0; c < mesh.m_chunkCount; ++c)
    {
        const CDynamicMeshResource::CChunk& chunk   = mesh.m_Chunks[size_t(c)];
        u16                                 packets = 0, first = 0;
        mesh.PacketInfo(c, 0, packets, first);
        std::printf("  chunk %d: material %d, %u packets\n", c, chunk.m_materialIndex, unsigned(packets));
        // A chunk owns a run of neighbouring subchunks: a first of 4 and a count of 3 cover 4, 5
        // and 6.
        for (int s = chunk.m_firstSubchunk; s < chunk.m_firstSubchunk + chunk.m_subchunkCount; ++s)
        {
            const CDynamicMeshResource::CSubchunk& sub = mesh.m_Subchunks[size_t(s)];
            u16                                    ops = 0, op = 0;
            mesh.SkinInfo(s, 0, ops, op);
            std::printf("    subchunk %d: %d bones", s, sub.m_boneCount);
            // The subchunk's bones are a run in the shared m_MatrixIndices table. The list is left
            // out when the mesh has no such table, as the heading above then names the whole
            // skeleton as the palette.
            for (int k = 0; mesh.m_HasMatrixIndices && k < sub.m_boneCount; ++k)
                std::printf("%s%u", k ? "," : " (", unsigned(mesh.m_MatrixIndices[size_t(sub.m_firstMatrixIndex + k)]));
            // The bracket is closed under the same condition that opened it, so a subchunk with 0
            // bones prints none. The second number is one past the end: op 5 with ops 2 prints
            // "ops 5 to 7" and lists 5 and 6.
            std::printf("%s, ops %u to %u\n", mesh.m_HasMatrixIndices && sub.m_boneCount ? ")" : "", unsigned(op),
                        unsigned(op + ops));
            for (int o = op; o < op + ops; ++o)
            {
                const t_SkinOpHdr* h = mesh.SkinOp(o);
                t_SkinBlockHdr     bh;
                // The block header lies directly behind the op header in the byte data. Copying it
                // out avoids any demand on its alignment. The vertex counts printed are those of
                // this first block, while the block count and output size belong to the whole op.
                std::memcpy(&bh, reinterpret_cast<const u8*>(h) + sizeof *h, sizeof bh);
                std::printf("      op %d: %u blocks, %u one-bone and %u three-bone vertices, %u bytes out\n", o,
                            unsigned(h->blockCount), unsigned(bh.oneBoneCount), unsigned(bh.threeBoneCount),
                            unsigned(h->outBytes));
            }
        }
    }
    // Null when the mesh has no morph targets or holds another kind, and the loop then does not
    // run.
    const CMorphTargets* targets = dynamic_cast<const CMorphTargets*>(mesh.m_pMorphTargets);
    for (int t = 0; targets && t < targets->m_numTargets; ++t)
    {
        // A target is found in two steps: GetTargetPtr points to an index into m_ranges, and the
        // range names a run of entries.
        const Morph::CMorphRange& range = targets->m_ranges[size_t(*targets->GetTargetPtr(t))];
        std::printf("  morph target %d: %d blocks", t, range.m_count);
        for (int k = 0; k < range.m_count; ++k)
        {
            // The same index serves m_pEntries and m_itemIndices, which run in parallel.
            const size_t    e     = size_t(range.m_first + k);
            const CMorphOp& entry = targets->m_pEntries[e];
            // Subtracting the start of the delta array prints a position instead of an address: an
            // entry that starts 12 deltas in prints 12, the same on each run.
            std::printf("%s item %u from delta %d", k ? "," : "", unsigned(targets->m_itemIndices[e]),
                        int(entry.m_pFirstDelta - targets->m_pDeltas));
        }
        std::printf("\n");
    }
    // A mesh can carry hair data without the flag that marks it as simulated, so the flag is
    // passed on for the heading.
    if (mesh.m_pHair)
        DumpHair(*mesh.m_pHair, mesh.m_hasHair);
    std::printf("  sphere (%g, %g, %g) radius %g\n", double(mesh.m_SphereCentre.x), double(mesh.m_SphereCentre.y),
                double(mesh.m_SphereCentre.z), double(mesh.m_SphereRadius));
    // Empty text means that no pose was asked for; GeomDump makes sure that an empty pose file
    // does not look like this.
    if (poseText.empty())
        return;
    std::vector<Anim::CEvaluatedStream> pose;
    std::string                         error;
    // Bone numbers are checked against this mesh, so a pose may suit one mesh of the file and not
    // the next. The message therefore becomes part of the dump, and the remaining meshes are still
    // printed.
    if (!ParsePose(poseText, skeleton.GetNumBones(), pose, error))
    {
        std::printf("  pose: %s\n", error.c_str());
        return;
    }
    PrintSkinned(mesh, pose);
}
} // namespace

// Gives code outside this file access to PrintMaterials, which has internal linkage. The
// static_cast is not checked at run time, so this may be called just while the global manager is a
// CPS2MaterialManager, as it is during GeomDump.
void GeomDumpMaterials(const CMeshResource& mesh)
{
    PrintMaterials(mesh, *static_cast<const CPS2MaterialManager*>(g_pMaterialManager));
}

// The dump reads through the engine's own loaders, with a console material
// manager of its own installed for the material chunks.
int GeomDump(const std::vector<std::string>& args)
{
    const char* usage   = "geom dump [--packets] FILE [--skin POSE.txt]";
    bool        packets = false;
    std::string name, posePath;
    for (size_t i = 0; i < args.size(); ++i)
    {
        // A repeated --packets fails this test, starts with "--" and so ends in the usage message.
        if (args[i] == "--packets" && !packets)
            packets = true;
        else if (args[i] == "--skin" && i + 1 < args.size() && posePath.empty())
            posePath = args[++i];
        else if (name.empty() && !args[i].starts_with("--"))
            name = args[i];
        else
            return DatatoolUsage("%s", usage);
    }
    if (name.empty())
        return DatatoolUsage("%s", usage);
    std::string poseText;
    if (!posePath.empty())
    {
        std::vector<u8> text;
        if (!TOOLS_ReadFile(posePath, text))
            return DatatoolError("cannot read %s", posePath.c_str());
        poseText.assign(text.begin(), text.end());
        // A lone comment mark is a pose without lines: the text is no longer empty, so DumpSkinned
        // still skins, with all bones at the identity.
        if (poseText.empty())
            poseText = "#";
    }
    std::vector<u8> file;
    // Iff takes the length as an int, so a size that would not fit is refused before the cast
    // below.
    if (!TOOLS_ReadFile(name, file) || file.size() > 0x7FFFFFFFu)
        return DatatoolError("cannot read %s", name.c_str());
    Iff iff;
    if (!iff.open(name.c_str(), file.data(), int(file.size())) || !iff.seekForm("FILE", 0))
        return DatatoolError("%s: no FILE form", name.c_str());
    // Saved before the global is replaced. The returns above come earlier than this, so they have
    // nothing to put back; the code below must reach the end of the function.
    CMaterialManager* const previous = g_pMaterialManager;
    auto                    manager  = std::make_unique<CPS2MaterialManager>();
    g_pMaterialManager               = manager.get();
    // Morph targets keep their target table in engine resource memory.
    const bool resources = g_pEngineResourceManager == nullptr;
    // Installed if absent, and the flag makes sure that managers set up by someone else are left
    // in place at the end.
    if (resources)
    {
        CGameEngineResources::Install();
        InstallResourceManagers();
    }
    // The form is optional, and without an INFO chunk the count prints as 0. It is for display
    // alone: the loop below finds the meshes by searching for MESH forms.
    if (iff.seekForm("MMSH", 0))
    {
        u32 count = 0;
        if (iff.seekChunk("INFO", 0))
        {
            iff.readMisc(count);
            iff.exitChunk();
        }
        std::printf("mesh count %u\n", count);
        iff.exitForm();
    }
    int index = 0;
    // The index advances in the loop header, so it also counts meshes that end in continue. Each
    // path through the body calls exitForm, because seekNextForm has to search beside the mesh and
    // not inside it.
    for (int more = iff.seekFirstForm("MESH", 0); more; more = iff.seekNextForm("MESH", 0), ++index)
    {
        // Stays -1 if there is no TYPE chunk, and the mesh is then reported as not static and
        // skipped.
        s32 type = -1;
        if (iff.seekChunk("TYPE", 0))
        {
            iff.readMisc(type);
            iff.exitChunk();
        }
        // The line is left open, to be finished by whichever branch handles the type.
        std::printf("mesh %d: type %d", index, type);
        if (type == 2)
        {
            // The loaded mesh is local to this call and is destroyed on return, while the managers
            // that it was loaded with are still installed.
            DumpSkinned(iff, *manager, poseText);
            iff.exitForm();
            continue;
        }
        if (type != 1)
        {
            std::printf(" (not a static mesh)\n");
            iff.exitForm();
            continue;
        }
        GeomDumpStatic(iff, packets);
        iff.exitForm();
    }
    if (iff.seekFirstForm("COLL", 0))
    {
        CCollisionOctree octree;
        // A collision mesh that does not load is noted in the output, and the dump goes on and
        // still returns 0.
        if (octree.Load(iff))
            std::printf("collision: %u vertices, %u faces\n", octree.m_VertexCount, octree.m_FaceCount);
        else
            std::printf("collision: refused\n");
        iff.exitForm();
    }
    if (iff.seekFirstForm("SPLN", 0))
    {
        // The unique_ptr owns the planes that Load returns. They are loaded by now, so the form
        // can be left before they are printed.
        std::unique_ptr<CSplittingPlanes> planes(CSplittingPlanes::Load(&iff));
        iff.exitForm();
        std::printf("%d splitting planes\n", planes->m_Count);
        for (int i = 0; i < planes->m_Count; ++i)
        {
            const CSplittingPlanes::Plane& p = planes->m_pPlanes[i];
            std::printf("  plane %s: (%g, %g, %g) %g, first", p.m_Name.c_str(), p.m_Normal.x, p.m_Normal.y,
                        p.m_Normal.z, p.m_Distance);
            // The two index lists have their own counts, and an empty one prints just its label.
            for (int k = 0; k < p.m_FirstCount; ++k)
                std::printf(" %d", p.m_pFirst[k]);
            std::printf(", second");
            for (int k = 0; k < p.m_SecondCount; ++k)
                std::printf(" %d", p.m_pSecond[k]);
            std::printf("\n");
        }
    }
    if (resources)
    {
        // Taken down in the reverse order of the installation.
        RemoveResourceManagers();
        CGameEngineResources::Remove();
    }
    // Put back before the return destroys manager, so the global does not keep pointing to a
    // deleted object.
    g_pMaterialManager = previous;
    return 0;
}
