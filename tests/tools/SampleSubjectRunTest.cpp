// Each framed level of the sample, run as the README's table runs it but only
// as far as its named frame, shows its subject in that frame, and is heard:
// a camera or data change that hides the subject or silences the level fails
// here.
#include "SampleFigures.h"
#include "lib/ImageWriter.h"
#include "tools/SampleGameRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using SampleFigures::Figure;

// The runs of neighbouring columns holding at least five figure pixels
// between rows TOP and BOTTOM, at least MINWIDTH columns wide: one a figure
// standing apart from the others.
int FigureColumns(const ImagePixels& p, int top, int bottom, int minWidth)
{
    int runs = 0, width = 0;
    for (int x = 0; x <= p.width; ++x)
    {
        int n = 0;
        for (int y = top; x < p.width && y < bottom && y < p.height; ++y)
            n += Figure(p.pixels[size_t(y * p.width + x)]);
        if (n >= 5)
            ++width;
        else
        {
            runs += width >= minWidth;
            width = 0;
        }
    }
    return runs;
}

int FigurePixels(const ImagePixels& p)
{
    int n = 0;
    for (const color& c : p.pixels)
        n += Figure(c);
    return n;
}

// The loudest sample of the run's audio.wav (16-bit stereo after a 44-byte
// header), or -1 when it cannot be read.
int Peak(const std::string& path)
{
    std::ifstream           in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44)
        return -1;
    int peak = 0;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
    {
        const int s = int(short(unsigned(static_cast<unsigned char>(bytes[i])) |
                                unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8));
        peak        = std::max(peak, s < 0 ? -s : s);
    }
    return peak;
}

struct SubjectCase
{
    const char* game;
    const char* script;
    int         frame;
    // What the named frame must show; answers what is missing, empty when
    // the subject is there.
    std::string (*shows)(const ImagePixels&);
};

// The boxers stand side by side seen from the ring's side, the pad's boxer
// in its punches: two figures apart, not one hiding the other.
std::string BoxersApart(const ImagePixels& p)
{
    const int figures = FigureColumns(p, 60, 420, 20);
    return figures >= 2 ? "" : "figures apart: " + std::to_string(figures);
}

// The garden's fixed view: the yard lit, the thespian in its pose.
std::string GardenSeen(const ImagePixels& p)
{
    int lit = 0;
    for (const color& c : p.pixels)
        lit += c.r + c.g + c.b > 60;
    if (lit < p.width * p.height / 2)
        return "lit pixels: " + std::to_string(lit);
    const int figure = FigurePixels(p);
    return figure > 1000 ? "" : "thespian pixels: " + std::to_string(figure);
}
// Runs the case to its named frame and checks that frame, the level's sound
// and the contact sheet. A second drawn run in one process draws nothing
// yet, so each level's case is a suite run in a process of its own
// (tests/tools/CMakeLists.txt).
void CheckSubject(const SubjectCase& c)
{
    SCOPED_TRACE(c.script);
    TempDir dir;
    ASSERT_EQ(RunSampleGame(dir, c.game, c.frame, c.script, nullptr, c.frame), "");
    char name[32];
    std::snprintf(name, sizeof name, "out/frame_%05d.png", c.frame);
    ImagePixels p;
    std::string error;
    ASSERT_TRUE(IMG_ReadPicture(dir / name, p, error)) << error;
    EXPECT_EQ(c.shows(p), "");
    EXPECT_GT(Peak(dir / "out/audio.wav"), 1000) << "the level is silent";
    EXPECT_TRUE(std::filesystem::exists(dir / "out/frames.png"));
}
} // namespace

TEST(BoxingSubjectRun, TheBoxersStandApartInThePunchAndTheBoutIsHeard)
{
    CheckSubject({"Boxing.txt", "BoxingPunches.txt", 110, BoxersApart});
}

TEST(GardenSubjectRun, TheThespianIsSeenInItsPoseAndTheGardenIsHeard)
{
    CheckSubject({"Garden.txt", "Garden.txt", 300, GardenSeen});
}
