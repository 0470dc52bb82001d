// What the particle system asks of the game and its levels above it: the
// game's global render state, its settings, the level's cameras, post
// effects and sight lines. Particles include this header (and render's
// render/RenderGameServices.h) only, never the game's or the level's class
// headers; the framework answers it (game/ParticleGameServices.cpp). The
// per-particle paths read what a system caches, not these calls.
#pragma once

#include "base/math/Intersection.h"
#include "base/x_math.h"
#include "base/x_types.h"

class CActor;
class CCamera;
class CCollision;
class CLevel;
class CLinks;
class CMicrophone;
class CParticle;
class CPostEffects;
class CTextFileParser;
class view;

namespace ParticleGameServices
{
// The game's global render flags, alpha and colour (the render manager's),
// set as the game sets them. Only while a game and its render manager exist.
unsigned GlobalRenderFlags();
void     SetGlobalRenderFlags(unsigned flags);
float    GlobalAlpha();
void     SetGlobalAlpha(float alpha);
color    GlobalColor();
void     SetGlobalColor(color& c);
// The game settings' default maximum draw distance (the defaults' without a
// game or settings).
float DefaultMaximumDrawDistance();
// Whether the level's collision blocks a particle's centre seen from the
// camera, with the game settings' particle visibility flags and setting.
bool SightBlocked(const CLevel& level, const vector3& camera, const vector3& toPoint);
// A particle's sphere swept through the level's blocking collision: the
// closest hit's record goes to onHit (when given), living until it returns;
// false when nothing blocks it.
using HitHandler = void (*)(void* context, const CCollision& hit);
bool SweepSphere(const CLevel& level, const CActor* ignored, const vector3& start, const vector3& move, float radius,
                 HitHandler onHit, void* context);
// What a particle reads of a collision record.
const Intersection::CContact& HitContact(const CCollision& hit);
const CActor*                 HitTarget(const CCollision& hit);
vector3                       HitSourcePosition(const CCollision& hit);
vector3                       HitUnitTangent(const CCollision& hit);
// The collision whose cause the level is raising, which a particle's
// collision links set around their trigger.
const CCollision*& CurrentCollision(CLevel& level);
// Where the level keeps its current camera: a system reads through it per
// particle without a call. Null without a level.
CCamera* const* CurrentCameraSlot(CLevel* level);
// The level's default camera (null for none) and its post-effect list.
CCamera*      DefaultCamera(CLevel& level);
CPostEffects& PostEffects(CLevel& level);
// A camera's ordered-render view slot (-1 for none).
int CameraViewIndex(const CCamera& camera);
// The level's first microphone, which a particle's sounds hear; null for none.
const CMicrophone* FirstMicrophone(const CLevel& level);
// A particle definition's link list, which the framework makes and frees.
CLinks* NewLinks();
void    DeleteLinks(CLinks* links);
// Reads the link blocks at the reader into the list (in particle context).
bool ParseLinks(CLinks& links, CTextFileParser& parser);
bool LinksHaveCause(const CLinks& links, s16 type);
// Raises the list's links of that cause for the particle; false when the
// list is empty.
bool TriggerLinks(const CLinks& links, s16 type, CLevel& level, CParticle* particle, const void* details);
} // namespace ParticleGameServices
