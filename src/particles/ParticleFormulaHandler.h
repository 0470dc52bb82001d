// Particle formulas: texts of the calculator's language evaluated for a
// particle definition (the alpha formula of simple emitters).
#pragma once

class CParticleFormulaHandler
{
public:
    // The formula's value; *ok (when given) is 0 for a text that is not a
    // formula, which evaluates as 0.
    static float Evaluate(const char* text, int* ok);
};
