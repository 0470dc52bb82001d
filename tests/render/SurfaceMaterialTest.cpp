/*
 * Checks what a surface material does to the actors it is applied to, how materials are read from
 * text blocks, and how the lists that refer to them chain names and release references. The damage
 * and parsing tests install a test game first, because the material code takes the frame time and
 * the creation of new materials from it. A recording actor and a recording printer catch what the
 * code hands out, so the tests compare plain numbers and text. The list tests work on indices and
 * reference counts instead.
 */
#include "../support/ScopedGlobals.h"
#include "../support/TestGame.h"
#include "../support/TestMaterialManager.h"
#include "actors/Actor.h"
#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "data/PlainTextFileParser.h"
#include "render/ActorDrawInfo.h"
#include "render/Material.h"

#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace
{
class CDamageTaker : public CActor
{
public:
    // Amounts add up, so a second call in one pass would show in the total; the kind and raise
    // hold the last call's values.
    void HandleDamage(CDamageInfo& info, int raise) override
    {
        m_Taken += info.m_Amount;
        m_Kind  = info.m_Kind;
        m_Raise = raise;
    }
    float m_Taken = 0.0f;
    // Here and in m_Raise, -1 means no damage has arrived, as the test expects 7 and 1 after a
    // hit.
    int   m_Kind  = -1;
    int   m_Raise = -1;
};

// Adds nothing to its base: it is a distinct type, so that a dynamic_cast can tell who created the
// material.
class CMyMaterial : public CMaterial
{
public:
    using CMaterial::CMaterial;
};

class CMaterialGame : public CTestGame
{
public:
    // CreateByParsing gets its materials from here, through the installed game, rather than making
    // plain CMaterial objects itself.
    CMaterial* CreateMaterial(const char* name) override { return new CMyMaterial(name); }
};

std::string s_Notes;
// Takes printf arguments because the parser's printer hook is called that way. Messages run
// together in s_Notes, and vsnprintf cuts each one at 511 characters.
int         Notes(const char* format, ...)
{
    char    text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    s_Notes += text;
    return 0;
}
} // namespace

TEST(SurfaceMaterial, DamagesOrHealsActorsWhoseTypeBitsMeetItsMask)
{
    CTestGame  game;
    ScopedGame scoped(game);
    // Damage is a rate per second: -5 over a frame of 0.1 heals half a point, taking 50 to 50.5.
    game.m_FrameTime = 0.1f;
    struct Case
    {
        float damage;
        // One shared bit is enough: 4 & 6 is 4 and matches, while 4 & 3 and 4 & 1 are both 0.
        s32   mask, bits;
        bool  undamageable, health;
        float wantTaken, wantHealth;
    } cases[] = {
        {10.0f, 4, 6, false, false, 1.0f, 0.0f}, // 10 x frame time
        {10.0f, 4, 3, false, false, 0.0f, 0.0f}, // no bit in common
        {10.0f, 4, 6, true, true, 0.0f, 50.0f},  // 0x8000 keeps damage off
        {-5.0f, 4, 6, true, true, 0.0f, 50.5f},  // healing passes 0x8000
        {-5.0f, 4, 6, false, false, 0.0f, 0.0f}, // nothing to heal
        {-5.0f, 4, 1, false, true, 0.0f, 50.0f}, // not matched
        {0.0f, 4, 6, false, true, 0.0f, 50.0f},
    };
    for (const Case& c : cases)
    {
        CMaterial m("Lava");
        m.m_Damage     = c.damage;
        m.m_DamageMask = c.mask;
        m.m_DamageKind = 7;
        // Made anew for each case, so that neither damage nor settings carry over into the next
        // one.
        CDamageTaker other, target;
        target.m_TypeFlags = c.bits;
        if (c.undamageable)
            target.m_PublicSettings |= CActor::PUBLIC_NOT_DAMAGEABLE;
        CActorHealth* health = nullptr;
        if (c.health)
        {
            health = CActorHealth::AddHealthInfo(target);
            health->SetMaxHealth(100.0f);
            health->m_Health = 50.0f;
        }
        m.Apply2(other, target);
        EXPECT_FLOAT_EQ(target.m_Taken, c.wantTaken) << c.damage << " " << c.bits;
        if (c.wantTaken > 0.0f)
        {
            EXPECT_EQ(target.m_Kind, 7);
            EXPECT_EQ(target.m_Raise, 1);
        }
        // Without a health record wantHealth is only a filler and is not compared.
        if (health)
        {
            EXPECT_FLOAT_EQ(health->m_Health, c.wantHealth) << c.damage << " " << c.bits;
        }
        // Only the second actor is the one affected; the first must come through untouched.
        EXPECT_EQ(other.m_Taken, 0.0f);
    }
}

TEST(SurfaceMaterial, BlocksAreReadThroughTheGameWithUnknownTagsRejected)
{
    CMaterialGame        game;
    ScopedGame           scoped(game);
    // The unknown m_zz sits in the middle of the block on purpose: the tags after it must still be
    // read.
    const std::string    text = "*Material = \"Stone\"\n"
                                "{\n"
                                "\t*m_t = 3\n"
                                "\t*m_zz = 1\n"
                                "\t*m_sp = 16\n"
                                "\t*m_d = -2.5\n"
                                "\t*m_fr = 0.5\n"
                                "}\n"
                                "*Material = \"Wood\"\n"
                                "{\n"
                                "\t*m_da = 6\n"
                                "}\n";
    CPlainTextFileParser parser;
    ASSERT_TRUE(parser.Load(text.data(), int(text.size())));
    // The printer is a static shared by all text parsers, so it is saved here and put back before
    // the first ASSERT that could leave the test early.
    auto saved                      = CTextFileParser::m_DebugPrinter;
    CTextFileParser::m_DebugPrinter = Notes;
    s_Notes.clear();
    // Steps onto the first tag before the loop. Each CreateByParsing call then leaves the parser
    // ready for the next block, and returns null when there is none.
    parser.GetNext();
    CMaterials list;
    while (CMaterial* m = CMaterial::CreateByParsing(parser))
        list.push_back(m);
    CTextFileParser::m_DebugPrinter = saved;

    ASSERT_EQ(list.size(), 2u);
    CMaterial& stone = *list[0];
    EXPECT_NE(dynamic_cast<CMyMaterial*>(&stone), nullptr);
    EXPECT_STREQ(stone.m_Name.c_str(), "Stone");
    EXPECT_EQ(stone.m_Type, 3);
    EXPECT_EQ(stone.m_SP, 16);
    EXPECT_TRUE(stone.m_SP & 0x10);
    EXPECT_FLOAT_EQ(stone.m_Damage, -2.5f);
    EXPECT_FLOAT_EQ(stone.m_Friction, 0.5f);
    EXPECT_EQ(list[1]->m_DamageMask, 6);
    // Wood has no m_fr line, so its friction keeps the default of -1, the value Initialize also
    // restores.
    EXPECT_FLOAT_EQ(list[1]->m_Friction, -1.0f);
    EXPECT_NE(s_Notes.find("Rejected: 'M_ZZ'"), std::string::npos) << s_Notes;
    EXPECT_NE(s_Notes.find("Accepted: 'M_SP'"), std::string::npos) << s_Notes;
    EXPECT_EQ(s_Notes.find("Rejected: 'M_SP'"), std::string::npos) << s_Notes;

    // Initialize puts the fields back to their defaults but keeps the name.
    stone.Initialize();
    EXPECT_STREQ(stone.m_Name.c_str(), "Stone");
    EXPECT_EQ(stone.m_Type, 0);
    EXPECT_EQ(stone.m_SP, 0);
    EXPECT_FLOAT_EQ(stone.m_Friction, -1.0f);
}

TEST(MaterialList, NamesChainToTheirLaterNamesakes)
{
    CMaterialList list;
    EXPECT_EQ(list.AddMaterial("Wood", 10), 0);
    EXPECT_EQ(list.AddMaterial("Stone", 11), 1);
    EXPECT_EQ(list.AddMaterial("Wood", 12), 2);
    EXPECT_EQ(list.AddMaterial("", 13), 3);
    EXPECT_EQ(list.AddMaterial(nullptr, 14), 4);
    EXPECT_EQ(list.AddMaterial("Wood", 15), 5);
    // Each entry holds the index of the next one with its name, or -1 at the end: Wood runs 0, 2,
    // 5. The empty and the null name both become "noname", so 3 leads to 4.
    const int next[] = {2, -1, 5, 4, -1, -1};
    for (int i = 0; i < list.Size(); ++i)
    {
        EXPECT_EQ(list.m_Entries[(size_t)i].m_NextSame, next[i]) << i;
        EXPECT_EQ(list.m_Entries[(size_t)i].m_Material, 10 + i);
        EXPECT_EQ(list.m_Entries[(size_t)i].m_Flags, 0);
        EXPECT_FLOAT_EQ(list.m_Entries[(size_t)i].m_Scale, 1.0f);
    }
    EXPECT_STREQ(list.m_Names[3].c_str(), "noname");
    EXPECT_STREQ(list.m_Names[4].c_str(), "noname");
    list.Clear();
    EXPECT_EQ(list.Size(), 0);
    EXPECT_EQ(list.m_Names.size(), 0);
}

TEST(MaterialList, DeleteAllMaterialsReleasesEveryEntry)
{
    TestMaterialManager   manager;
    ScopedMaterialManager scoped(&manager);
    const int             a            = manager.CreateNewMaterial();
    const int             b            = manager.CreateNewMaterial();
    // Two references for the two entries that will hold b: releasing once per entry, duplicates
    // included, takes the count from 2 to 0.
    manager.GetMaterial(b)->m_RefCount = 2;
    CMaterialList list;
    list.AddMaterial("A", a);
    list.AddMaterial("B", b);
    list.AddMaterial("B", b);
    list.DeleteAllMaterials();
    EXPECT_EQ(list.Size(), 0);
    // Both are released, to go once the frames that may draw them are flipped.
    EXPECT_EQ(manager.GetMaterial(a)->m_RefCount, 0);
    EXPECT_EQ(manager.GetMaterial(b)->m_RefCount, 0);
    // The material can still be looked up at a count of 0; a page flip number of 0 or more marks
    // it as waiting to go.
    EXPECT_GE(manager.GetMaterial(b)->m_KillPageFlip, 0);
}

TEST(MaterialChanges, FindGivesTheFirstChangeOfAMaterial)
{
    CMaterialChanges changes;
    changes.push_back({4, 0.5f});
    changes.push_back({7, 1.0f});
    changes.push_back({4, 0.25f});
    ASSERT_NE(changes.Find(4), nullptr);
    EXPECT_FLOAT_EQ(changes.Find(4)->m_Visibility, 0.5f);
    // The result points at the element in the list itself, not at a copy.
    EXPECT_EQ(changes.Find(7), &changes[1]);
    EXPECT_EQ(changes.Find(5), nullptr);
}
