/*
 * Checks that an actor type read from plain text and from its compiled form comes out the same,
 * and that the type list finds, keeps and deletes types as it should. Files live in a MemoryFiles;
 * BothForms compiles one text, loads both versions through one list and hands back two types for
 * the same checks. The setup tests go a step further and give the type to a RecordingActor, which
 * writes down each default property it is offered. Printed warnings are caught by PrintCapture and
 * parser notes by NoteCapture, and either must be alive before the load or setup it is meant to
 * watch.
 */
#include "ActorTestSupport.h"
#include "actors/ActorTypeInfo.h"
#include "actors/ActorTypeList.h"
#include "collision/CollisionGeometry.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "lib/MemoryFiles.h"
#include "lib/PropCompiler.h"
#include "links/Link.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A failed compile is reported with the compiler's message, but the test goes on with whatever
// bytes were produced. ASSERT_TRUE cannot be used here, since it returns without a value and this
// function must return one.
std::vector<unsigned char> Compile(const std::string& text)
{
    std::vector<unsigned char> out;
    std::string                error;
    EXPECT_TRUE(PROP_Compile(text, "atr", out, error)) << error;
    return out;
}

// The list turns a "$/" name into a data file name before it opens the file, so the tests store
// their files, and compare names and messages, under the converted name.
std::string DataName(const char* name) { return GameServices::DataFileName(name); }

// A type file in both forms, loaded through one list.
struct BothForms
{
    explicit BothForms(const std::string& text) : list(nullptr)
    {
        // Both files must be in place before the first load below. The two types carry the same
        // name, so a lookup by name in this list could not tell them apart; the tests use the
        // pointers.
        files.Add(DataName("$/plain.atr"), text);
        files.Add(DataName("$/compiled.atr"), Compile(text));
        plain    = list.AddTypeInfoFromFile("$/plain.atr");
        compiled = list.AddTypeInfoFromFile("$/compiled.atr");
    }
    MemoryFiles     files;
    CActorTypeList  list;
    // Null if the load gave no type. Otherwise the type stays in the list, so neither pointer
    // should be used after this struct is gone.
    CActorTypeInfo* plain;
    CActorTypeInfo* compiled;
};

// Wraps the body in a single Actor block, so a file made this way defines one type, always under
// the same name.
std::string TypeFile(const std::string& body) { return "*Actor = \"$/Types/Box\" {\n" + body + "\n}\n"; }

// The elements of a list record (its tag begins with "v"), read as the kind its tag's last letter
// names (i integers, s strings, else floats), the way an actor reads a key
// of a known type.
std::string Elements(CTextFileParser& parser)
{
    // The caller has already matched a leading "v", so the name is not empty and has a last letter
    // to read.
    char        kind = (char)tolower(parser.Name()[std::strlen(parser.Name()) - 1]);
    std::string out;
    for (int i = 0; i < parser.Count(); ++i)
    {
        int           n;
        float         f;
        x_std::string s;
        // An element that cannot be read leaves the question mark in place, so it shows up in the
        // result and still holds its position in the list.
        char          text[64] = "?";
        if (kind == 'i' && parser.GetNext(&n))
            snprintf(text, sizeof(text), "%d", n);
        else if (kind == 's' && parser.GetNext(&s))
            snprintf(text, sizeof(text), "'%s'", s.c_str());
        else if (kind != 'i' && kind != 's' && parser.GetNext(&f))
            snprintf(text, sizeof(text), "%.9g", f);
        out += (i ? "," : "") + std::string(text);
    }
    return out;
}

// Records the property records an actor is offered; refuses the tag "NO".
class RecordingActor : public CActor
{
public:
    bool ParseProperty(CTextFileParser& parser) override
    {
        std::string value;
        // Starts at a value no boolean has, so a read that reports success without storing
        // anything would show as -1.
        int         on = -1;
        if (tolower(parser.Name()[0]) == 'v')
            value = Elements(parser);
        else if (tolower(parser.Name()[0]) == 'b')
            value = parser.GetBoolean(&on) ? std::to_string(on) : "refused";
        else
        {
            x_std::string v;
            // Numbers are fetched as text as well, which is how a record such as *deep = 2 is
            // noted as DEEP=2.
            parser.Get(&v);
            value = v.c_str();
        }
        std::string name = parser.Name();
        // Folding the tag to upper case lets one expected string serve for both forms, whatever
        // case the parser reports.
        for (char& c : name)
            c = (char)toupper(c);
        m_Seen.push_back(name + "=" + value);
        // The record is noted before it is refused, so NO still counts among the records seen.
        return !(parser == "NO");
    }
    std::vector<std::string> m_Seen;
};

// Collects the parser's notes while it lives.
struct NoteCapture
{
    // The parser's hook is a plain function pointer with no room for an object, so the notes go to
    // a static list that must be emptied here. Only one capture may live at a time: a second would
    // clear the notes of the first, and whichever ended first would unhook both.
    NoteCapture()
    {
        s_Notes.clear();
        CTextFileParser::m_DebugPrinter = Print;
    }
    ~NoteCapture() { CTextFileParser::m_DebugPrinter = nullptr; }
    static int Print(const char* format, ...)
    {
        // A longer note is cut to 511 characters, which is ample for the tests, as they look for
        // short pieces of text.
        char    text[512];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        s_Notes.push_back(text);
        return 0;
    }
    static inline std::vector<std::string> s_Notes;
};
} // namespace

TEST(ActorTypeInfo, GeneralKeysGiveTheSameTypeFromBothForms)
{
    struct Case
    {
        // Runs once on the plain type and once on the compiled one. An ASSERT that fails inside it
        // leaves only this function, so the other form is still checked.
        const char*                                body;
        std::function<void(const CActorTypeInfo&)> check;
    } cases[] = {
        {"",
         [](const CActorTypeInfo& t)
         {
             // An empty body shows the defaults a type has before any key is read.
             EXPECT_EQ(t.m_Scale, vector3(1, 1, 1));
             EXPECT_EQ(t.m_BoundingRadius, 0.0f);
             EXPECT_EQ(t.m_Bounds[1], vector3(0, 0, 0));
             EXPECT_EQ(t.m_IsProp, 0);
             EXPECT_TRUE(t.m_DefaultProperties.empty());
             EXPECT_EQ(t.FindHotPointIndex("any"), -1);
         }},
        {"*Actor_Mesh = \"box.geo\"",
         [](const CActorTypeInfo& t) { EXPECT_STREQ(t.m_MeshFileName.c_str(), "box.geo"); }},
        {"*Actor_Code = \"Pickup\"",
         [](const CActorTypeInfo& t)
         {
             EXPECT_STREQ(t.m_ClassName.c_str(), "Pickup");
             // The prop flag follows the Actor_Code value: it stays 0 for Pickup and is 1 for PROP
             // in the next case.
             EXPECT_EQ(t.m_IsProp, 0);
         }},
        {"*Actor_Code = \"PROP\"", [](const CActorTypeInfo& t) { EXPECT_EQ(t.m_IsProp, 1); }},
        {"*Scale[3] = { 1.0, 2.0, 3.0 }", [](const CActorTypeInfo& t) { EXPECT_EQ(t.m_Scale, vector3(1, 2, 3)); }},
        {"*Grnd_Y = 0.25", [](const CActorTypeInfo& t) { EXPECT_EQ(t.m_GroundOffset, 0.25f); }},
        {"*SplitRegion = \"north\"", [](const CActorTypeInfo& t) { EXPECT_STREQ(t.m_SplitRegion.c_str(), "north"); }},
        {"*ActorInstances = \"a.ati\" *ActorInstances = \"b.ati\" *PreCacheFile = \"c.pcl\"",
         [](const CActorTypeInfo& t)
         {
             // A repeated file key adds to the list in file order; it does not replace the earlier
             // one.
             ASSERT_EQ(t.m_InstanceFiles.size(), 2);
             EXPECT_STREQ(t.m_InstanceFiles[0].c_str(), "a.ati");
             EXPECT_STREQ(t.m_InstanceFiles[1].c_str(), "b.ati");
             ASSERT_EQ(t.m_PrecacheFiles.size(), 1);
             EXPECT_STREQ(t.m_PrecacheFiles[0].c_str(), "c.pcl");
         }},
        {"*Actor_Mesh_Bounds[9] = { 0.0, 1.0, 0.0, 2.0, 2.0, 2.0, 7.0, 8.0, 9.0 }",
         [](const CActorTypeInfo& t)
         {
             EXPECT_EQ(t.Bounds()[0], vector3(0, 1, 0));
             EXPECT_EQ(t.Bounds()[1], vector3(2, 2, 2));
             EXPECT_EQ(t.Bounds()[2], vector3(7, 8, 9));
             // The radius is worked out from the bounds. It is about 2.449, not half the diagonal
             // between the first two vectors, which would be 1.5 from (2, 1, 2).
             EXPECT_FLOAT_EQ(t.m_BoundingRadius, std::sqrt(6.0f));
         }},
        // A record nested under one the type does not know is still the type's.
        {"*Unknown = { *Deeper = { *Actor_Mesh = \"deep.geo\" } }",
         [](const CActorTypeInfo& t) { EXPECT_STREQ(t.m_MeshFileName.c_str(), "deep.geo"); }},
        // Sections that other readers take are passed over whole.
        {"*Modes[1] = { *Mode = \"Idle\" { *Actor_Mesh = \"wrong.geo\" } } *HotPs = { *Actor_Code = \"Wrong\" }"
         " *Grnd_Y = 2.0",
         [](const CActorTypeInfo& t)
         {
             // The mesh and code names sit inside Modes and HotPs. If those sections were searched
             // the way an unknown record is, both would be set here.
             EXPECT_TRUE(t.m_MeshFileName.empty());
             EXPECT_TRUE(t.m_ClassName.empty());
             // Written after the two sections, so it is read only if the parser comes out of them
             // at the right place.
             EXPECT_EQ(t.m_GroundOffset, 2.0f);
             EXPECT_STREQ(t.NextModeName(nullptr), "Idle"); // the mode section is read; what it holds stays there
         }},
        {"*ACTOR_TEXTURE_SET[1] = { *MATERIALS[1] = { *STAGES[1] = { 1 } } *TEXTURES[1] = \"a\" { \"x.tga\" } }",
         [](const CActorTypeInfo& t)
         {
             // A section counted at 1 leaves no sets and no materials, although its blocks are
             // filled in. The next case has a count of 2 and is kept.
             EXPECT_TRUE(t.m_TextureSets.m_Sets.empty());
             EXPECT_EQ(t.m_TextureSets.m_SetCount, 0);
             EXPECT_EQ(t.m_TextureSets.m_MaterialCount, 0);
         }},
        {"*ACTOR_TEXTURE_SET[2] = { *TEXTURES[1] = \"early\" { \"skip.tga\" }"
         " *MATERIALS[2] = { *STAGES[2] = { 1, 2 } *STAGES[1] = { 300 } }"
         " *TEXTURES[2] = \"red\" { \"R1.tga\", \"r2.tga\" } *TEXTURES[2] = \"blue\" { \"b1.tga\", \"b2.tga\" } }",
         [](const CActorTypeInfo& t)
         {
             const CMesh::CTextureSetInfo& s = t.m_TextureSets;
             EXPECT_EQ(s.m_SetCount, 2);
             EXPECT_EQ(s.m_TexturesPerSet, 2);
             EXPECT_EQ(s.m_MaterialCount, 2);
             ASSERT_EQ(s.m_Stages.size(), 2u);
             EXPECT_EQ(s.m_Stages[0].m_Stages, (std::vector<u8>{1, 2}));
             // Stage numbers are kept as bytes, so 300 loses its high bits and becomes 44.
             EXPECT_EQ(s.m_Stages[1].m_Stages, (std::vector<u8>{300 & 0xFF}));
             // The set named "early" comes before MATERIALS and is passed over. It does not use up
             // one of the two counted places, so red and blue both fit.
             ASSERT_EQ(s.m_Sets.size(), 2u);
             EXPECT_STREQ(s.m_Sets[0].m_Name.c_str(), "red");
             ASSERT_EQ(s.m_Sets[0].m_TextureFiles.size(), 2);
             // Texture file names are stored in converted form, while set names stay as written.
             EXPECT_STREQ(s.m_Sets[0].m_TextureFiles[0].c_str(), DataName("R1.tga").c_str());
             EXPECT_STREQ(s.m_Sets[1].m_Name.c_str(), "blue");
         }},
        {"*Cols[3] = { *Coll = { *Type = \"S\" *Size[3] = { 2.0, 0.0, 0.0 } *Pos[3] = { 0.0, 1.0, 0.0 } *Bone = 3 *c_n "
         "= \"head\" }"
         " *Coll = { *Type = \"B\" *c_f = 4 *PRPS = 1 } *Coll = { *Type = \"C\" *c_f = 2 *c_t = 0 } }",
         [](const CActorTypeInfo& t)
         {
             ASSERT_EQ(t.m_CollisionParts.size(), 3u);
             const auto& a = t.m_CollisionParts[0];
             EXPECT_EQ(a.m_Kind, CCollisionPart::KIND_SPHERE);
             EXPECT_EQ(a.m_Position, vector3(0, 1, 0));
             EXPECT_EQ(a.m_Bone, 3);
             EXPECT_STREQ(a.m_Name.c_str(), "head");
             // With neither c_f nor c_t written the flags are 0x78. The second part, with c_f = 4,
             // has 0x78 | 0x04 = 0x7C. The third writes c_f = 2 and c_t = 0 and has 0x08 | 0x02 =
             // 0x0A, so the 0x70 bits are gone.
             EXPECT_EQ(a.m_Flags, 0x78);
             EXPECT_EQ(t.m_CollisionParts[1].m_Flags, 0x7C);
             EXPECT_EQ(t.m_CollisionParts[2].m_Flags, 0x0A);
             // The part that writes c_t = 0 is expected to have -1 here, not 0.
             EXPECT_EQ(t.m_CollisionParts[2].m_Types, -1);
             // The part with c_f = 4 is the mesh proxy. The pointer leads into the type's own
             // array, so it holds only while that array is not resized.
             EXPECT_EQ(t.CollisionPartMeshProxyInfo(), &t.m_CollisionParts[1]);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        // Each case gets its own files and list, so nothing read for one body can affect the next.
        BothForms both(TypeFile(c.body));
        ASSERT_NE(both.plain, nullptr);
        ASSERT_NE(both.compiled, nullptr);
        EXPECT_STREQ(both.plain->Name(), DataName("$/Types/Box").c_str());
        c.check(*both.plain);
        c.check(*both.compiled);
    }
}

TEST(ActorTypeInfo, GeneralLinksAreReadAndFaultsWarned)
{
    PrintCapture print;
    BothForms    both(TypeFile("*Links = { *Link = \"hit\" { *Cause = \"c_c\" *Event = \"_SOU\" } }"
                                  " *Actor_Mesh = \"after.geo\""));
    for (CActorTypeInfo* t : {both.plain, both.compiled})
    {
        ASSERT_NE(t->m_pGeneralLinks, nullptr);
        ASSERT_NE(t->m_pGeneralLinks->m_pHead, nullptr);
        EXPECT_EQ(t->m_pGeneralLinks->m_pHead->m_pNext, nullptr);
        EXPECT_STREQ(t->m_MeshFileName.c_str(), "after.geo");
    }
    // Still zero after the good file, so the counts further down can come only from the faulty
    // one.
    EXPECT_EQ(print.Count("Error parsing link events"), 0);

    BothForms faulty(TypeFile("*Links = { *Link = \"bad\" { *Cause = \"no such cause\" *Event = \"_SOU\" } }"
                              " *Grnd_Y = 1.5"));
    // The first count names the plain file. The second uses only the start of the message, so it
    // takes in both forms and reaches 2.
    EXPECT_EQ(print.Count("Error parsing link events in .atr: " + DataName("$/plain.atr")), 1);
    EXPECT_EQ(print.Count("Error parsing link events in .atr: "), 2);
    // The type keeps what was read.
    EXPECT_EQ(faulty.plain->m_GroundOffset, 1.5f);
    EXPECT_EQ(faulty.compiled->m_GroundOffset, 1.5f);
}

TEST(ActorTypeInfo, RefusedCollisionRecordsAreNoted)
{
    NoteCapture notes;
    BothForms   both(TypeFile("*Cols[2] = { *Box = 1 *Coll = { *Type = \"Box\" *Colour = 3 } }"));
    ASSERT_NE(both.plain, nullptr);
    // Per form: the stray block, the refused long type name and the unknown key.
    ASSERT_EQ(notes.s_Notes.size(), 6u);
    // The plain file is loaded first, so notes 0 to 2 are its own and 3 to 5 belong to the
    // compiled form.
    EXPECT_NE(notes.s_Notes[0].find("Collision parts"), std::string::npos);
    EXPECT_NE(notes.s_Notes[1].find("Collision part property"), std::string::npos);
    // The good records in these tests give the type as one letter, such as S. The word Box is
    // refused, but the part keeps its place in the array with no kind.
    EXPECT_EQ(both.plain->m_CollisionParts[0].m_Kind, CCollisionPart::KIND_NONE);
}

TEST(ActorTypeInfo, FilesWithNoneOrSeveralTypes)
{
    MemoryFiles files;
    files.Add(DataName("$/none.atr"), "*Other = 1 *Thing = { *Actor_Mesh = \"x\" }");
    files.Add(DataName("$/two.atr"),
              "*Junk = 3 *Actor = \"First\" { *Grnd_Y = 1 } *Actor = \"Second\" { *Grnd_Y = 2 }");
    CActorTypeList list(nullptr);
    // A mesh key nested in some other block does not make a type; without an Actor record the load
    // gives null and the list stays empty.
    EXPECT_EQ(list.AddTypeInfoFromFile("$/none.atr"), nullptr);
    EXPECT_EQ(list.Count(), 0);

    CActorTypeInfo* last = list.AddTypeInfoFromFile("$/two.atr");
    ASSERT_NE(last, nullptr);
    // When a file holds several types, the load returns the last one read.
    EXPECT_STREQ(last->Name(), DataName("Second").c_str());
    // The earlier type is kept by the list too, not lost.
    ASSERT_EQ(list.Count(), 2);
    // The file writes "First" with a capital, so this lookup also relies on case being ignored.
    CActorTypeInfo* first = list.FindType(DataName("first").c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_GroundOffset, 1.0f);
}

TEST(ActorTypeInfo, SetupActorReplaysDefaultsAndAddsCollisionParts)
{
    const std::string text =
        TypeFile("*Grnd_Y = 0.5 *Actor_Variables = { *a_n = \"hello\" *NO = 1 *l_on = { *deep = 2 } }"
                 " *Cols[2] = { *Coll = { *Type = \"S\" *Size[3] = { 2.0, 2.0, 2.0 } }"
                 " *Coll = { *Type = \"S\" *c_f = 4 } }");
    BothForms both(text);
    for (CActorTypeInfo* type : {both.plain, both.compiled})
    {
        SCOPED_TRACE(type == both.plain ? "plain" : "compiled");
        // Made after both loads, so the single note expected below comes from SetupActor alone.
        NoteCapture    notes;
        RecordingActor actor;
        type->SetupActor(&actor);
        EXPECT_EQ(actor.ActorTypeInfo(), type);
        EXPECT_EQ(type->m_ReferenceCount, 1);
        EXPECT_EQ(actor.m_RenderOffset, 0.5f);
        // Every nested record is offered; the refused one is noted and the rest still apply.
        ASSERT_EQ(actor.m_Seen.size(), 4u);
        EXPECT_EQ(actor.m_Seen[0], "A_N=hello");
        // The order is a_n, NO, l_on, deep: a block is offered under its own tag before the
        // records inside it.
        EXPECT_EQ(actor.m_Seen[3], "DEEP=2");
        ASSERT_EQ(notes.s_Notes.size(), 1u);
        EXPECT_NE(notes.s_Notes[0].find("  Type default"), std::string::npos);
        // The mesh proxy part is not made.
        ASSERT_NE(actor.m_pCollisionGeometry, nullptr);
        ASSERT_EQ(actor.m_pCollisionGeometry->m_Parts.size(), 1u);
        // The size is a full width, so 2.0 gives a radius of 1.0.
        EXPECT_EQ(actor.m_pCollisionGeometry->m_Parts[0]->m_Radius, 1.0f);
    }
    // Each actor is destroyed at the end of its pass and gives up its type, which takes the count
    // from 1 back to 0.
    EXPECT_EQ(both.plain->m_ReferenceCount, 0);
}

TEST(ActorTypeInfo, DefaultValueListsReachTheActorAlikeFromBothForms)
{
    BothForms                      both(TypeFile("*Actor_Variables = { *v_p[3] = { 1.5, -2.0, 0.1 } *v_i[2] = { 3, -4 }"
                                                                      " *v_s[2] = { \"one\", \"two\" } *v_f[1] = { 3.0e-12 } }"));
    // Nine digits are enough to tell any two floats apart, so 0.1 appears as 0.100000001. Both
    // forms must therefore give the very same float, down to the last bit, including for 3.0e-12.
    const std::vector<std::string> expected = {"V_P=1.5,-2,0.100000001", "V_I=3,-4", "V_S='one','two'",
                                               "V_F=3.0000002e-12"};
    for (CActorTypeInfo* type : {both.plain, both.compiled})
    {
        SCOPED_TRACE(type == both.plain ? "plain" : "compiled");
        RecordingActor actor;
        type->SetupActor(&actor);
        EXPECT_EQ(actor.m_Seen, expected);
    }
}

// Booleans among a type's defaults read alike from both forms, written as
// numbers or as the words true and false; other words are refused.
TEST(ActorTypeInfo, DefaultBooleansReachTheActorFromBothForms)
{
    BothForms both(TypeFile("*Actor_Variables = { *b_1 = 1 *b_0 = 0 *b_2 = 2 *b_t = \"true\" *b_f = \"false\""
                            " *b_x = \"maybe\" }"));
    // A number other than zero is reduced to 1, as 2 shows. For "maybe" GetBoolean returns false,
    // and the actor notes that as "refused".
    const std::vector<std::string> expected = {"B_1=1", "B_0=0", "B_2=1", "B_T=1", "B_F=0", "B_X=refused"};
    for (CActorTypeInfo* type : {both.plain, both.compiled})
    {
        SCOPED_TRACE(type == both.plain ? "plain" : "compiled");
        RecordingActor actor;
        type->SetupActor(&actor);
        EXPECT_EQ(actor.m_Seen, expected);
    }
}

TEST(ActorTypeInfo, EmptyCompiledDefaultsReplayNothing)
{
    BothForms both(TypeFile("*Actor_Variables = { }"));
    // The block is present but holds no records, so SetupActor has to cope with a type that has no
    // stored defaults.
    EXPECT_TRUE(both.compiled->m_DefaultProperties.empty());
    RecordingActor actor;
    both.compiled->SetupActor(&actor);
    EXPECT_TRUE(actor.m_Seen.empty());
}

TEST(ActorTypeInfo, LevelReferences)
{
    CActorTypeInfo t;
    // These addresses are made up and serve only to be compared. Reference code that looked inside
    // a level would crash here.
    const CLevel*  a = reinterpret_cast<const CLevel*>(0x10);
    const CLevel*  b = reinterpret_cast<const CLevel*>(0x20);
    const CLevel*  c = reinterpret_cast<const CLevel*>(0x30);
    EXPECT_FALSE(t.IsUsed());
    t.AddReference(a);
    t.AddReference(b);
    t.AddReference(c);
    t.AddReference(b); // already there
    ASSERT_NE(t.m_pOtherLevels, nullptr);
    // The first level has a field of its own, so only b and c are in this list, and adding b again
    // changed nothing.
    EXPECT_EQ(t.m_pOtherLevels->size(), 2u);
    // Zero means the level was not among the references, and the ones held are left alone.
    EXPECT_EQ(t.RemoveReference(reinterpret_cast<const CLevel*>(0x40)), 0);
    // Removing the first level promotes the last of the others.
    EXPECT_EQ(t.RemoveReference(a), 1);
    // The others were b and c; c moves into the first place and b remains in the list.
    EXPECT_EQ(t.m_pFirstLevel, c);
    EXPECT_EQ(t.RemoveReference(b), 1);
    // When the last of the others goes, the list itself is dropped. The type still counts as used,
    // because c is held in the first place.
    EXPECT_EQ(t.m_pOtherLevels, nullptr);
    EXPECT_TRUE(t.IsUsed());
    EXPECT_EQ(t.RemoveReference(c), 1);
    EXPECT_FALSE(t.IsUsed());
}

TEST(ActorTypeInfo, ModeNamesStepBothWays)
{
    CActorTypeInfo t;
    for (const char* n : {"Idle", "Walk", "Run"})
        t.m_Modes.push_back(new CActorTypeInfo::CModeInformation{n});
    // A null name starts the walk at the first mode.
    EXPECT_STREQ(t.NextModeName(nullptr), "Idle");
    EXPECT_STREQ(t.PreviousModeName(""), "Run");
    EXPECT_STREQ(t.NextModeName("walk"), "Run");
    EXPECT_STREQ(t.PreviousModeName("WALK"), "Idle");
    // Stepping does not wrap round at either end. A name that is not in the list gives null too,
    // so a caller cannot tell the end from an unknown name.
    EXPECT_EQ(t.NextModeName("Run"), nullptr);
    EXPECT_EQ(t.PreviousModeName("Idle"), nullptr);
    EXPECT_EQ(t.NextModeName("Swim"), nullptr);
}

TEST(ActorTypeList, ReadsByContentNotByName)
{
    MemoryFiles                files;
    std::vector<unsigned char> compiled = Compile(TypeFile("*Grnd_Y = 3.0"));
    // Compiled bytes under a .txt name: the form must be told from the leading bytes, not from the
    // extension.
    files.Add(DataName("$/compiled.txt"), compiled);
    // The literal is split because "a" is a hexadecimal digit and would otherwise be read as part
    // of the \x01 escape. The length is passed explicitly; 3 bytes stop one short of the full
    // prefix.
    files.Add(DataName("$/short.atr"), std::string("\x01"
                                                   "at",
                                                   3));
    // The prefix with no stream after it, and with a corrupt one.
    files.Add(DataName("$/broken.atr"), std::string("\x01"
                                                    "atr",
                                                    4));
    files.Add(DataName("$/corrupt.atr"), std::string("\x01"
                                                     "atr\xFF\xFF\xFF",
                                                     7));
    CActorTypeList  list(nullptr);
    PrintCapture    print;
    CActorTypeInfo* t = list.AddTypeInfoFromFile("$/compiled.txt");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_GroundOffset, 3.0f);
    EXPECT_EQ(list.AddTypeInfoFromFile("$/short.atr"), nullptr);
    EXPECT_EQ(list.AddTypeInfoFromFile("$/broken.atr"), nullptr);
    // The prefix alone is enough for the file to be taken as compiled, so the failure is reported
    // as one of a compiled file.
    EXPECT_EQ(print.Count("Unable to open compiled .atr file: " + DataName("$/broken.atr")), 1);
    EXPECT_EQ(list.AddTypeInfoFromFile("$/corrupt.atr"), nullptr);
    EXPECT_EQ(list.AddTypeInfoFromFile("$/missing.atr"), nullptr);
    EXPECT_EQ(print.Count("** ERROR ** Unable to read actor types from \"" + DataName("$/missing.atr") + "\""), 1);
    // Only the good file left a type behind; a load that fails adds nothing to the list.
    EXPECT_EQ(list.Count(), 1);
}

TEST(ActorTypeList, FindsTheFirstOfTheSameName)
{
    MemoryFiles files;
    files.Add(DataName("$/box.atr"), TypeFile(""));
    CActorTypeList  list(nullptr);
    CActorTypeInfo* first  = list.AddTypeInfoFromFile("$/box.atr");
    // Loading a file again makes a second type of the same name; the first is not reused.
    CActorTypeInfo* second = list.AddTypeInfoFromFile("$/box.atr");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    std::string upper = DataName("$/Types/Box");
    for (char& ch : upper)
        ch = (char)toupper(ch);
    // Of two types with the same name, the lookup gives the one added earlier, again ignoring
    // case.
    EXPECT_EQ(list.FindType(upper.c_str()), first);
    EXPECT_EQ(list.FindType("nothing"), nullptr);
}

TEST(ActorTypeList, DeletesOnlyUnusedTypes)
{
    CActorTypeList  list(nullptr);
    CActorTypeInfo* types[4];
    for (CActorTypeInfo*& t : types)
    {
        t = new CActorTypeInfo;
        list.AddTypeInfo(t);
    }
    const CLevel* level = reinterpret_cast<const CLevel*>(0x10);
    types[0]->AddReference(level);
    types[3]->AddReference(level);
    CActor holder;
    // The last type is now held twice, by the level and by this actor, while the first is held by
    // the level alone.
    holder.SetActorTypeInfo(types[3]);
    // The two adjacent unused types go in one call.
    list.DeleteUnusedTypes();
    ASSERT_EQ(list.Count(), 2);
    // Entries 1 and 2 were neighbours, so a walk that stepped past the next entry after a deletion
    // would leave one behind. Their pointers in the array are now dangling and must not be used.
    EXPECT_EQ(list.Type(0), types[0]);
    EXPECT_EQ(list.Type(1), types[3]);
    list.DeleteUnusedTypes();
    EXPECT_EQ(list.Count(), 2);
    // Once the level lets go, only the type an actor holds stays.
    list.RemoveReferences(level);
    list.DeleteUnusedTypes();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Type(0), types[3]);
    // The actor lets go of the last type, so nothing holds it and the next call can delete it.
    holder.SetActorTypeInfo(nullptr);
    list.DeleteUnusedTypes();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ActorTypeList, WarnsOnceWhenGrowingPastItsRoom)
{
    CActorTypeList list(nullptr);
    PrintCapture   print;
    // Fills the list exactly to its expected size, which must not warn yet.
    for (int i = 0; i < CActorTypeList::EXPECTED_TYPES; ++i)
        list.AddTypeInfo(new CActorTypeInfo);
    EXPECT_EQ(print.Count("exceeded expected limit"), 0);
    list.AddTypeInfo(new CActorTypeInfo);
    list.AddTypeInfo(new CActorTypeInfo);
    // The first type past the limit prints the warning and the second stays quiet. The number in
    // the text is that of EXPECTED_TYPES.
    EXPECT_EQ(print.Count("Actor type list exceeded expected limit of 1000"), 1);
}

TEST(ActorTypeInfo, SurplusTextureSetsAreLeftOut)
{
    PrintCapture print;
    // Two sets are counted and three are written after the materials, so the third is the one with
    // no place.
    BothForms    both(TypeFile("*ACTOR_TEXTURE_SET[2] = { *MATERIALS[1] = { *STAGES[1] = { 1 } }"
                                  " *TEXTURES[1] = \"a\" { \"a.tga\" } *TEXTURES[1] = \"b\" { \"b.tga\" }"
                                  " *TEXTURES[1] = \"c\" { \"c.tga\" } }"));
    for (CActorTypeInfo* t : {both.plain, both.compiled})
    {
        ASSERT_EQ(t->m_TextureSets.m_Sets.size(), 2u);
        EXPECT_STREQ(t->m_TextureSets.m_Sets[1].m_Name.c_str(), "b");
    }
    // One surplus set in each of the two forms.
    EXPECT_EQ(print.Count("More texture sets than the 2 counted"), 2);
}
