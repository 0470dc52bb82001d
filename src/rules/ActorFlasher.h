// A behaviour that makes an actor flash: it swaps the actor's mesh material
// (all of it or one material) for a white or red flash material and back, a
// given number of times. The flash materials are the first materials of
// shared flash models, one per mesh type and colour, kept until Remove.
#pragma once

#include "actors/ActorBehaviour.h"
#include "base/x_types.h"
#include "render/Mesh.h"

class CActor;
class CGeometry;

class CActorFlasher : public CActorBehaviour
{
public:
    enum ColorType : int
    {
        COLOR_WHITE = 0,
        COLOR_RED   = 1,
        COLOR_COUNT = 2,
    };

    // The flash link event's record: times in frames.
    struct CFlashInfo
    {
        u8  m_ColorType = 0;
        u8  m_OnFrames  = 0;
        u8  m_OffFrames = 0;
        int m_Count     = 0;
    };

    struct FlashMaterialIndex
    {
        enum
        {
            NOT_LOADED = -2,
        };
        // True when the model is there and its mesh gave a material.
        bool TakeMaterialIndexFromModelFile(const char* file);

        CGeometry* m_pModel        = nullptr;
        int        m_MaterialIndex = NOT_LOADED;
    };

    static const char  m_IdPlaceholder;
    static const void* m_Id;

    // Colour, on and off times in seconds, count (-1 for ever), the actor's
    // mesh type and the global material to replace (-1 for all). A bad colour
    // or a flash model that cannot be had warns and ends the behaviour.
    CActorFlasher(ColorType color, float onTime, float offTime, int count, CMesh::MeshType meshType, int material);
    ~CActorFlasher() override {}

    void  Update(CActor& actor, float dt) override;
    char* Summarize(char* buffer, int size) const override;

    static CActorFlasher* AddFlash(CActor& actor, CActorFlasher* flasher);
    // Deletes the loaded flash models; every entry back to not loaded.
    static void Remove();
    // Null for a mesh type other than static and dynamic.
    static const char* GetFlashMaterialFilename(CMesh::MeshType meshType, ColorType color);

    static FlashMaterialIndex m_FlashStaticMaterial[COLOR_COUNT];
    static FlashMaterialIndex m_FlashDynamicMaterial[COLOR_COUNT];

    ColorType m_Color    = COLOR_WHITE;
    float     m_OnTime   = 0.0f;
    float     m_OffTime  = 0.0f;
    int       m_Count    = 0;
    int       m_Material = -1;
    float     m_Timer    = 0.0f;
    int       m_On       = 0;

private:
    static FlashMaterialIndex* Table(int meshType);
    void                       ApplyMaterial(CActor& actor) const;
};

// A file that resolves or opens with a length above 0.
bool FileExistsAndIsNotEmpty(const char* name);
