/*
 * Checks that particle formulas give the same numbers by two routes: a table of ready-made
 * functions found by their text, and an interpreter that reads the text itself. Both take their
 * variables from a particle held in a global pointer, so a test puts a FormulaParticle in place
 * before it evaluates. Evaluate returns the value and reports through an int: 0 for a good text, 1
 * for a faulty one, whose value is 0. The exception is a bracket after rand, which leaves the int
 * alone.
 */
#include "base/x_math.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleFormulaHandler.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// A particle of the given age and life span as the formulas' current one.
struct FormulaParticle
{
    // The two-second default span is shorter than some ages tested, so formulas are also compared
    // past the particle's end.
    explicit FormulaParticle(float age, float lifespan = 2.0f)
    {
        def.m_Lifespan      = lifespan;
        particle.m_pPartDef = &def;
        particle.m_Age      = age;
    }
    CPartDef                 def;
    CParticle                particle;
    // Declared after the particle so that it is destroyed first, while the particle it points to
    // still exists.
    ScopedGlobal<CParticle*> current{CParticleFormulaHandler::m_pParticle, &particle};
};

float Eval(const char* text, int& error)
{
    // Neither 0 nor 1, so a result of 0 or 1 shows that Evaluate wrote it.
    error = -1;
    return CParticleFormulaHandler::Evaluate(text, &error);
}
} // namespace

TEST(ParticleFormula, TableFunctionsAgreeWithTheInterpreterAtSeveralAges)
{
    int rows = 0;
    // The table ends at the row whose function is null; that row still has a text.
    for (const ParticleFormulaRow* row = ParticleFormulaTable; row->function; ++row, ++rows)
    {
        EXPECT_EQ(CParticleFormulaHandler::GetFunctionAddress(row->text), row->function) << row->text;
        for (float age : {0.0f, 0.5f, 1.25f, 3.0f, 7.75f})
        {
            FormulaParticle p(age);
            int             error       = 0;
            const float     interpreted = Eval(row->text, error);
            EXPECT_EQ(error, 0) << row->text;
            EXPECT_NEAR(row->function(), interpreted, 1e-4f) << row->text << " at " << age;
        }
    }
    // With 28 rows counted, index 28 is the end row read next. A row added to the table needs both
    // numbers raised.
    EXPECT_EQ(rows, 28);
    EXPECT_STREQ(ParticleFormulaTable[28].text, "FormulaTable END");
}

TEST(ParticleFormula, LookupStripsSpacesOnlyAndIsCaseSensitive)
{
    PrintCapture print;
    EXPECT_NE(CParticleFormulaHandler::GetFunctionAddress("2 * cos( 45 * t ) - 2"), nullptr);
    EXPECT_EQ(CParticleFormulaHandler::GetFunctionAddress("2 * cos( 45 * t ) - 2"),
              CParticleFormulaHandler::GetFunctionAddress("2*cos(45*t)-2"));
    // A tab stays in the key, so this text matches no row although its meaning is the same.
    EXPECT_EQ(CParticleFormulaHandler::GetFunctionAddress("2*cos(45\t*t)-2"), nullptr);
    EXPECT_NE(print.Text().find("PARTICLE FORMULA [2*cos(45\t*t)-2] NOT FOUND"), std::string::npos);
    EXPECT_EQ(CParticleFormulaHandler::GetFunctionAddress("SIN(90*T)"), nullptr);
    EXPECT_EQ(CParticleFormulaHandler::GetFunctionAddress(""), nullptr);
    // The end row's text is in the table but must not count as a formula.
    EXPECT_EQ(CParticleFormulaHandler::GetFunctionAddress("FormulaTable END"), nullptr);
    // Longer than any row after the spaces go: not found, never overrun.
    EXPECT_EQ(CParticleFormulaHandler::GetFunctionAddress(std::string(400, '1').c_str()), nullptr);

    // What the table does not find the interpreter evaluates the same way.
    FormulaParticle p(1.0f);
    int             error = 0;
    // At age 1 the angle is 45 degrees, or pi/4: 2 * 0.7071 - 2 = -0.586. The interpreter skips
    // the tab that defeats the lookup.
    EXPECT_NEAR(Eval("2*cos(45\t*t)-2", error), 2.0f * std::cos(X_PI / 4.0f) - 2.0f, 5e-4f);
    EXPECT_NEAR(Eval("SIN(90*T)", error), 1.0f, 5e-4f); // the base sine is good to 1e-4
    EXPECT_EQ(error, 0);
}

// Pins the interpreter's own grammar, which differs from C. Powers group from the left, (2^3)^2 =
// 64, and a leading minus binds tighter than a power, (-2)^2 = 4. Existing formula texts rely on
// such results, so a change here alters how they evaluate.
TEST(ParticleFormula, InterpreterResults)
{
    FormulaParticle p(0.0f);
    struct Case
    {
        const char* text;
        float       value;
    };
    // Division by zero, roots of negatives and arguments outside a function's domain give 0
    // without an error. sin and asin work in degrees while tan takes radians. Without brackets a
    // function takes only the next value: sin 30 + 1 is 0.5 + 1. The backslash drops the fraction
    // of 7 / 2.5 = 2.8, and !0.5 is 1 because 0.5 counts as false. Halves round away from zero, so
    // -2.5 becomes -3.
    const Case cases[] = {
        {"1+2*3", 7.0f},
        {"(1+2)*3", 9.0f},
        {"2^3^2", 64.0f},
        {"-2^2", 4.0f},
        {"10%3", 1.0f},
        {"7\\2.5", 2.0f},
        {"5%0.5", 0.0f},
        {"5%(10^40-10^40)", 0.0f}, // a NaN divisor
        {"3>2", 1.0f},
        {"3>=3", 1.0f},
        {"2<=1", 0.0f},
        {"2!=2", 0.0f},
        {"2==2", 1.0f},
        {"1&0", 0.0f},
        {"1|0", 1.0f},
        {"!0.5", 1.0f},
        {"1/0", 0.0f},
        {"sqrt(-4)", 0.0f},
        {"log(0)", 0.0f},
        {"asin(2)", 0.0f},
        {"asin(1)", 90.0f},
        {"sin(90)", 1.0f},
        {"sin 30 + 1", 1.5f},
        {"tan(45)", std::tan(45.0f)},
        {"2(3)", 3.0f},
        {"round(-2.5)", -3.0f},
        {"round(2.4)", 2.0f},
        {"minz(-3)", 0.0f},
        {"maxz(-3)", -3.0f},
        {"sqr(3)+abs(-1)", 10.0f},
        {"floor(1.5)+ceil(1.5)", 3.0f},
        {"ln(e)", 1.0f},
        {"Pi", 3.1415927f},
        {" 1 \t\r\n+ 1", 2.0f},
    };
    for (const Case& c : cases)
    {
        int error = -1;
        EXPECT_NEAR(Eval(c.text, error), c.value, 5e-4f) << c.text;
        EXPECT_EQ(error, 0) << c.text;
    }
}

TEST(ParticleFormula, FaultyTextsAreZeroWithAnError)
{
    FormulaParticle p(1.0f);
    // Longer than 255 characters: faulty before anything is read.
    const std::string many(300, '(');
    // 251 characters, just under the limit; the 250 minus signs cancel in pairs and leave 1.
    const std::string deep = std::string(250, '-') + "1";
    for (const std::string& text : {std::string("1=1"), std::string("(1+2"), std::string("1+2)"), std::string("2 3"),
                                    std::string("1+"), std::string(".5"), std::string("foo"), std::string("1,2"),
                                    std::string("$"), std::string(""), std::string("()"), std::string(256, '1'), many})
    {
        int error = -1;
        EXPECT_EQ(Eval(text.c_str(), error), 0.0f) << text;
        EXPECT_EQ(error, 1) << text;
    }
    // Within the limits a deep text still evaluates.
    int error = -1;
    EXPECT_EQ(Eval(deep.c_str(), error), 1.0f);
    EXPECT_EQ(error, 0);
    // A null text is treated as a faulty one, not read.
    EXPECT_EQ(CParticleFormulaHandler::Evaluate(nullptr, &error), 0.0f);
    EXPECT_EQ(error, 1);
}

TEST(ParticleFormula, ParticleVariables)
{
    // Age 1.5 of 6 gives tr = 1.5 / 6 = 0.25 and ttd = 6 - 1.5 = 4.5; the velocity (3, 0, 4) set
    // below has length 5.
    FormulaParticle p(1.5f, 6.0f);
    p.particle.m_Velocity = vector3(3.0f, 0.0f, 4.0f);
    ScopedGlobal<float> time(CParticleFormulaHandler::ActualTime, 9.0f);
    int                 error = 0;
    EXPECT_FLOAT_EQ(Eval("t", error), 1.5f);
    EXPECT_FLOAT_EQ(Eval("TSEC", error), 9.0f);
    EXPECT_FLOAT_EQ(Eval("tr", error), 0.25f);
    EXPECT_FLOAT_EQ(Eval("tmax", error), 6.0f);
    EXPECT_FLOAT_EQ(Eval("ttd", error), 4.5f);
    EXPECT_FLOAT_EQ(Eval("spd", error), 5.0f);
    EXPECT_FLOAT_EQ(Eval("n", error), 1.0f); // no parent
    // The draws are random, so only the range is checked: rand stays below 1, hence its double
    // below 2.
    for (int i = 0; i < 20; i++)
    {
        const float r = Eval("rand*2", error);
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 2.0f);
    }

    // Takes over as the current particle while p still exists. With a zero life span tr is 0
    // rather than 3 / 0.
    FormulaParticle never(3.0f, 0.0f);
    EXPECT_EQ(Eval("tr", error), 0.0f);
    EXPECT_EQ(error, 0);
}

TEST(ParticleFormula, RandWithABracketEndsAtOnceWithoutTouchingTheError)
{
    FormulaParticle p(1.0f);
    int             error = 7;
    // Called directly because Eval would overwrite the 7 that must survive. In the second text the
    // 1+ already read is dropped too, and the result is 0.
    EXPECT_EQ(CParticleFormulaHandler::Evaluate("rand(", &error), 0.0f);
    EXPECT_EQ(error, 7);
    EXPECT_EQ(CParticleFormulaHandler::Evaluate("1+rand(2)", &error), 0.0f);
    EXPECT_EQ(error, 7);
}
