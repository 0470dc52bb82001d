// A material flash attached to an actor.
#pragma once

#include <memory>

class CActor;

class CActorFlasher
{
public:
    CActorFlasher() {}
    // Colour type, the times in and out in seconds, the count, the mesh's
    // type and the material index (-1 for all).
    CActorFlasher(int colorType, float in, float out, int count, int meshType, int material)
        : m_ColorType(colorType), m_In(in), m_Out(out), m_Count(count), m_MeshType(meshType), m_Material(material)
    {
    }

    // Stand-in until the game's actor flashing: a flasher only notes that it
    // was taken off.
    void Remove() { m_Removed = 1; }

    // Stand-in until the game's actor flashing: the flash added last is kept
    // with its actor (the previous one deleted), and nothing flashes.
    static void                 AddFlash(CActor& actor, CActorFlasher* flasher);
    static const CActorFlasher* LastAdded() { return s_Last.get(); }
    static CActor*              LastActor() { return s_LastActor; }
    static void                 ForgetAdded();

    int   m_Removed   = 0;
    int   m_ColorType = 0;
    float m_In = 0.0f, m_Out = 0.0f; // seconds
    int   m_Count    = 0;
    int   m_MeshType = 0;
    int   m_Material = -1;

private:
    static std::unique_ptr<CActorFlasher> s_Last;
    static CActor*                        s_LastActor;
};
