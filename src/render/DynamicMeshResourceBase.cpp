/*
 * Deletes the morph targets here, where their class is fully defined.
 */
#include "render/DynamicMeshResourceBase.h"

#include "animation/MorphTargets.h"

CDynamicMeshResourceBase::~CDynamicMeshResourceBase() { delete m_pMorphTargets; }
