// Particle formulas: short arithmetic texts over a particle's age and a few
// per-particle values that drive a definition's formula channels. Known texts
// run as precompiled functions found once by their text; the rest go through
// the interpreter on every evaluation.
#pragma once

class CParticle;

using ParticleFormulaFunction = float (*)();

struct ParticleFormulaRow
{
    const char*             text;
    ParticleFormulaFunction function;
};

// The precompiled texts (without blanks), ended by {"FormulaTable END", null}.
extern const ParticleFormulaRow ParticleFormulaTable[29];

class CParticleFormulaHandler
{
public:
    // The function of the text (its spaces removed; tabs stay), or null.
    static ParticleFormulaFunction GetFunctionAddress(const char* text);
    // The text's value for the current particle; *error (when given) is 0, or
    // 1 for a faulty text, whose value is 0.
    static float Evaluate(const char* text, int* error);

    // The particle being evaluated and its time since spawn before its time
    // scale; set by the particle before it evaluates its channels.
    static CParticle* m_pParticle;
    static float      ActualTime;
};
