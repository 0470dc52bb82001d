// Splitting planes read from SPLN forms written from readable descriptions,
// well-formed and damaged.
#include "render/SplittingPlanes.h"

#include "../support/PrintCapture.h"
#include "base/Iff.h"
#include "lib/IffWriter.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One PLAN chunk: name length (given or the name's own with its zero), name,
// plane, counts and the words of the two lists.
std::string Plan(const std::string& name, const std::string& counts, const std::string& words = "", int length = -1)
{
    // A negative length stands for the name's own, counting its closing zero: "mirror" gives 7.
    // Zero is passed through as given, because a zero length is one of the damaged cases.
    const int l = length >= 0 ? length : int(name.size()) + 1;
    // The counts come before the words of both lists: "2 1" with "4 5 6" means 4 and 5 in the
    // first list and 6 in the second.
    return "chunk PLAN s32 " + std::to_string(l) + " z\"" + name + "\" f32 0 0 1 2 s32 " + counts +
           (words.empty() ? "" : " " + words) + "\n";
}

struct Loaded
{
    // Owns the loaded set, so a test can look into it after the IFF buffer is gone.
    std::unique_ptr<CSplittingPlanes> set;
    std::string                       printed;
};

Loaded LoadSpln(const std::string& info, const std::string& plans)
{
    TOOLS_IffFile file;
    std::string   error;
    // The function returns a value, which rules out fatal assertions; a failed step is reported
    // and the rest still runs.
    EXPECT_TRUE(TOOLS_ParseIffText("form SPLN\nchunk INFO s32 " + info + "\n" + plans + "end\n", ".", file, error))
        << error;
    std::vector<u8> bytes;
    TOOLS_WriteIff(file, bytes);
    // Starts after the form is written, so the text it holds comes from opening and loading alone.
    PrintCapture print;
    Iff          iff;
    // The name given here turns up in the loader's warnings as "Splitting planes of planes:".
    EXPECT_TRUE(iff.open("planes", bytes.data(), int(bytes.size())));
    EXPECT_TRUE(iff.seekForm("SPLN"));
    Loaded out;
    out.set.reset(CSplittingPlanes::Load(&iff));
    out.printed = print.Text();
    return out;
}

const char* kBroken = "PLANE: WARNING! Actor has broken splitting planes, recompile it\n";
} // namespace

TEST(SplittingPlanes, LoadsNamedPlanesInFileOrder)
{
    // The second INFO number is the plane count. The repeated name is deliberate: both planes are
    // kept, and a lookup stops at the first.
    Loaded l =
        LoadSpln("7 3", Plan("mirror", "2 1", "4 5 6") + Plan("door", "1 2", "1 2 3") + Plan("mirror", "1 1", "8 9"));
    ASSERT_EQ(l.set->m_Count, 3);
    const CSplittingPlanes::Plane* p = l.set->GetPlaneByName("mirror");
    ASSERT_EQ(p, &l.set->m_pPlanes[0]); // the first of two of that name
    EXPECT_EQ(p->m_Normal.z, 1.0f);
    EXPECT_EQ(p->m_Distance, 2.0f);
    ASSERT_EQ(p->m_FirstCount, 2);
    ASSERT_EQ(p->m_SecondCount, 1);
    EXPECT_EQ(p->m_pFirst[1], 5);
    EXPECT_EQ(p->m_pSecond[0], 6);
    EXPECT_EQ(l.set->GetPlaneByName("door")->m_pSecond[1], 3);
    // Names are matched with regard to case, and a null name finds nothing instead of failing.
    EXPECT_EQ(l.set->GetPlaneByName("Mirror"), nullptr);
    EXPECT_EQ(l.set->GetPlaneByName(nullptr), nullptr);
    EXPECT_EQ(l.printed, "PLANE: 'mirror'\nPLANE: 'door'\nPLANE: 'mirror'\n");
}

TEST(SplittingPlanes, EmptyListsLoadWithTheBrokenPlaneWarning)
{
    // A count of 0 for the first list leaves its pointer null, and the three words all go to the
    // second. The plane is kept despite the warning.
    Loaded l = LoadSpln("0 1", Plan("gate", "0 3", "1 2 3"));
    ASSERT_EQ(l.set->m_Count, 1);
    const CSplittingPlanes::Plane& p = l.set->m_pPlanes[0];
    EXPECT_EQ(p.m_pFirst, nullptr);
    ASSERT_NE(p.m_pSecond, nullptr);
    EXPECT_EQ(p.m_pSecond[2], 3);
    EXPECT_EQ(l.printed, std::string("PLANE: 'gate'\n") + kBroken);

    // With a plane count of 0 the chunk that follows is not read: its name is not printed and
    // cannot be found.
    Loaded none = LoadSpln("0 0", Plan("unread", "1 1", "1 1"));
    EXPECT_EQ(none.set->m_Count, 0);
    EXPECT_EQ(none.set->m_pPlanes, nullptr);
    EXPECT_EQ(none.set->GetPlaneByName("unread"), nullptr);
    EXPECT_EQ(none.printed, "");
}

// Damaged data is refused with a warning; the planes read before it stay.
TEST(SplittingPlanes, DamagedPlanesAreRefusedAndEarlierOnesKept)
{
    const std::string good = Plan("first", "1 1", "1 2");
    struct Case
    {
        const char* name;
        std::string info, plans;
        // How many planes remain after the damage. The good plane comes first in most rows, so 1
        // means that loading stopped at the second.
        int         kept;
        // A part of the message is enough, which leaves the rest of its wording free.
        const char* warning;
    } cases[] = {
        {"negative count", "0 -1", good, 0, "plane count -1 refused"},
        {"count beyond the chunks", "0 3", good + Plan("second", "1 1", "3 4"), 2, "3 planes named, 2 present"},
        {"huge count", "0 2147483647", good, 1, "2147483647 planes named, 1 present"},
        {"name beyond the chunk", "0 2", good + Plan("x", "1 1", "1 1", 200), 1, "name length"},
        {"name beyond the buffer", "0 2", good + Plan(std::string(1100, 'n'), "1 1", "1 1"), 1, "name length"},
        {"zero name length", "0 2", good + Plan("x", "1 1", "1 1", 0), 1, "name length"},
        {"negative M", "0 2", good + Plan("x", "-1 1", "1"), 1, "subspace count"},
        {"negative K", "0 2", good + Plan("x", "1 -5", "1"), 1, "subspace count"},
        {"oversized M", "0 2", good + Plan("x", "1000000 1", "1 2"), 1, "subspace count"},
        {"oversized K", "0 2", good + Plan("x", "1 3", "1 2"), 1, "subspace count"},
        {"no room for the plane", "0 2", good + "chunk PLAN s32 2 z\"x\" f32 0 0\n", 1, "ends before"},
        {"short INFO", "5", good, 0, "short INFO"},
    };
    for (const Case& c : cases)
    {
        Loaded l = LoadSpln(c.info, c.plans);
        EXPECT_EQ(l.set->m_Count, c.kept) << c.name;
        // Rows that keep nothing have no first plane to look for.
        if (c.kept)
        {
            EXPECT_NE(l.set->GetPlaneByName("first"), nullptr) << c.name;
        }
        EXPECT_NE(l.printed.find(c.warning), std::string::npos) << c.name << ": " << l.printed;
        // Each warning must also name the file it came from, so that damaged data can be traced.
        EXPECT_NE(l.printed.find("Splitting planes of planes:"), std::string::npos) << c.name;
    }
}
