// Evaluates arbitrary text as a particle formula and looks it up in the
// formula table, for a particle with an age and a life span: whatever the
// text, the interpreter stays inside its buffers and a faulty text is 0.
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleFormulaHandler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPartDef          def;
    CParticle         particle;
    def.m_Lifespan                       = 2.0f;
    particle.m_pPartDef                  = &def;
    particle.m_Age                       = 0.75f;
    CParticleFormulaHandler::m_pParticle = &particle;
    int         error                    = 0;
    const float value                    = CParticleFormulaHandler::Evaluate(text.c_str(), &error);
    if (error == 1 && value != 0.0f)
        std::abort();
    if (ParticleFormulaFunction f = CParticleFormulaHandler::GetFunctionAddress(text.c_str()))
        f();
    CParticleFormulaHandler::m_pParticle = nullptr;
    return 0;
}
