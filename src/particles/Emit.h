// An emitter: a particle that owns other particles. With an emitter
// definition it emits the definition's effect over time (rates, random
// variation, first delay, total and living limits, camera distances, view
// culling), each emission placed through the emission frame and the
// definition's shape; without one it is the container of a root particle or
// of a multi-item effect. An emitter spawned for an actor may follow it (or
// one of its hot points) every frame; it dies by its own rules after Kill,
// at once on Remove.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_math.h"
#include "base/x_types.h"
#include "data/text/StringHash.h"
#include "particles/Particle.h"
#include "particles/SpawnParticleVars.h"

class CActor;
class CEmitDef;
class CParticleContainer;
struct ShapeCursor;

class CEmit : public CParticle
{
public:
    enum : u32
    {
        FLAG_STAYS_DETACHED   = 0x400,
        FLAG_FOLLOWING        = 0x800,
        FLAG_STAYS_WHEN_FREED = 0x1000,
    };
    enum : u32
    {
        EMIT_FINISHED = 1u << 0,
    };

    // An emitter of the particle system's pool.
    CEmit();
    // A link event's emitter the container keeps itself.
    CEmit(CParticleContainer& container, const char* name, const matrix4& placement);
    virtual ~CEmit();
    CEmit(const CEmit&)            = delete;
    CEmit& operator=(const CEmit&) = delete;

    // Fades out by its own rules: gone at the container's next update.
    void Kill() override
    {
        CParticle::Kill();
        m_Dying = 1;
    }
    // Goes at once; a following emitter tells its actor. A pool emitter
    // marks its whole tree for deletion.
    void Remove() override;
    void Spawn(const CSpawnParticle& record) override;
    void Advance() override;
    void Delete() override;
    int  KillAllOfType(const CStringHash& type) override;
    int  DePro_GetTypeOfParticle() const override { return 2; }
    // Itself and its subtree into the definitions and the system's counts.
    void DePro_UpdateDebugAndProfileInfo() override;
    // Itself and every particle below it; each failure is warned about.
    bool Validate() const override;
    void SetGameSpecificData(unsigned int data) override;
    void SetRenderDisabled(int disabled) override;
    void Place(const vector3& position, const radian3& orientation, float scale) override;
    void AddVelocity(const vector3& v) override;

    // The parent's actor, or the spawn's for a root.
    CActor* GetActorFromRoot() const override;
    CActor* GetActor() const override { return m_SpawnVars.m_Spawner; }
    int     IsFollowingActor() const override { return m_SpawnVars.m_Follow; }

    // The child goes at the head of the list.
    void AddChild(CParticle* child);
    int  GetChildCount() const override { return m_ChildCount; }
    int  GetEmittedCount() const override { return m_EmittedCount; }
    // No backlog builds up while the emitter is not updated.
    void DelayEmission(float time);
    void CheckEmit(float now);
    void EmitSome(int count, float interval, float now);
    // False when the effect spawned nothing.
    virtual bool EmitOne(float time, int useMatrix, matrix4& m);
    bool         CameraDistanceAcceptable() const;
    // This frame's fade-out factor, computed once a frame.
    float UpdateAlphaFadeOut();
    // Whether a sphere lies outside any of the system's culling planes.
    bool OutsidePlanes(const vector3& centre, float radius) const;

    // The emission frame and shapes.
    void SetEmitAngle(matrix4& m);
    bool GetPosFromShape(matrix4& m);
    void ShapeLine(matrix4& m);
    void ShapeRect(matrix4& m);
    void ShapeRectEdge(matrix4& m);
    void ShapeTri(matrix4& m);
    void ShapeTriEdge(matrix4& m);
    void ShapeTriCenter(matrix4& m);
    void ShapeCircle(matrix4& m);
    void ShapeCylinder(matrix4& m);
    void ShapeCone(matrix4& m);
    void ShapeConic(matrix4& m);
    void ShapeEnagon(matrix4& m);
    void ShapePyramid(matrix4& m);
    void ShapeBox(matrix4& m);
    void ShapeBoxEdge(matrix4& m);
    bool ShapeSphere(matrix4& m);
    bool ShapeSphereEdge(matrix4& m);

    CSpawnParticleVars m_SpawnVars;              // the spawn's follow settings and tracking id
    CEmitDef*          m_pEmitDef     = nullptr; // not owned; null for a container emitter
    float              m_AlphaFadeOut = -1.0f;
    float              m_LastEmitTime = 0.0f;
    int                m_ChildCount   = 0;
    int                m_EmittedCount = 0;
    int                m_LivingCount  = 0;
    float              m_UpdateRadius = 0.0f;
    u32                m_EmitState    = 0;
    CParticle*         m_pFirstChild  = nullptr;
    ShapeCursor*       m_pShapeData   = nullptr;
    float              m_EmitInterval = 0.0f; // the first delay until the first emission

    safe_ptr<CActor>    m_Follow;                   // the actor whose owned particles it is among
    matrix4*            m_pFollowedFrame = nullptr; // owned: the frame its followed actor gave it last
    CStringHash         m_DefinitionName;           // the particle definition's name
    CStringHash         m_EffectName;               // the effect it belongs to, 0 for none
    matrix4             m_Placement;                // relative to the followed actor, else world
    int                 m_RenderDisabled = 0;
    int                 m_Dying          = 0;
    CParticleContainer* m_pContainer     = nullptr; // set for a link event's stand-in emitter
};
