// The stand-in movie file: built from a description or pictures, read back
// through the movie kit's reader, and refused with a reason when damaged.
#include "datatool/Command.h"
#include "host/video.h"
#include "lib/MovieWriter.h"
#include "lib/TempDir.h"
#include "lib/ToolsCommon.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<unsigned char> BuiltMovie(const std::string& text)
{
    MovieSource                movie;
    std::string                error;
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(MOV_ParseText(text, movie, error)) << error;
    EXPECT_TRUE(MOV_Build(movie, bytes, error)) << error;
    return bytes;
}

// Overwrites four bytes with v, lowest byte first, as the file keeps its words: 4097 becomes 01 10
// 00 00. The caller must leave four bytes from at onwards.
void PutMovieWord(std::vector<unsigned char>& b, size_t at, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = (unsigned char)(v >> (8 * i));
}

// In the 5 x 3 frame the 9 x 9 rectangle at 3, 1 keeps only columns 3 and 4 of rows 1 and 2.
// "frame 2" makes two frames at once, so the movie has three.
const char* kMovieText = "movie 5 3 24 alpha\n"
                         "frame\n"
                         "fill 10 20 30 40\n"
                         "rect 3 1 9 9 200 100 50\n" // cut to the frame
                         "frame 2\n"
                         "rect 0 0 1 1 1 2 3\n";

TEST(MovieFile, ADescriptionRoundTripsThroughTheKitsReader)
{
    const std::vector<unsigned char> bytes = BuiltMovie(kMovieText);
    MovieSource                      back;
    std::string                      error;
    ASSERT_TRUE(MOV_Read(bytes, back, error)) << error;
    EXPECT_EQ(back.fps, 24);
    EXPECT_TRUE(back.alpha);
    ASSERT_EQ(back.frames.size(), 3u);
    const ImagePixels& first = back.frames[0];
    ASSERT_EQ(first.width, 5);
    ASSERT_EQ(first.height, 3);
    // Alpha is kept to the GS's half scale and back: even values survive.
    EXPECT_EQ(first.pixels[0], color(10, 20, 30, 40));
    // Pixels are indexed as row * width + column. A colour given without an alpha gets 255, unlike
    // the fill's explicit 40.
    EXPECT_EQ(first.pixels[1 * 5 + 3], color(200, 100, 50, 255));
    EXPECT_EQ(first.pixels[2 * 5 + 4], color(200, 100, 50, 255));
    // Column 2 lies just left of the rectangle and must still show the fill.
    EXPECT_EQ(first.pixels[1 * 5 + 2], color(10, 20, 30, 40));
    // Later frames start as a copy of the one before.
    EXPECT_EQ(back.frames[1].pixels[0], color(1, 2, 3, 255));
    // The commands after "frame 2" reach both of the frames it made, not just the first.
    EXPECT_EQ(back.frames[2].pixels[0], color(1, 2, 3, 255));
    // The first frame's rectangle is still here, carried over by the copies.
    EXPECT_EQ(back.frames[2].pixels[1 * 5 + 3], color(200, 100, 50, 255));

    // Flat frames are stored as runs; a frame of all-different pixels raw.
    EXPECT_LT(BuiltMovie("movie 64 64 30\nframe 4\nfill 1 2 3\n").size(), 32u + 4 * (4 + 16 * 5 + 5));
    // Sixteen different pixels as runs would take 16 * 5 = 80 bytes, against 16 * 4 = 64 raw, so
    // the writer has to choose raw here.
    MovieSource noisy;
    noisy.fps = 1;
    ImagePixels p;
    p.width = p.height = 4;
    // Red rises by one each step, so no two neighbours are equal and no run is longer than one
    // pixel.
    for (int i = 0; i < 16; ++i)
        p.pixels.push_back(color(u8(i), 0, 0, 255));
    noisy.frames = {p};
    std::vector<unsigned char> raw;
    ASSERT_TRUE(MOV_Build(noisy, raw, error)) << error;
    // 32 bytes of header, 4 for the record's leading word and 64 of pixels make 100.
    EXPECT_EQ(raw.size(), 32u + 4 + 16 * 4);
}

TEST(MovieFile, DescriptionsWithFaultsSayWhere)
{
    // The frame limit depends on picture size and adds up over the description. 3000 frames of 64
    // x 64 are 12,288,000 pixels and pass, a second 3000 make 24,576,000 and fail, and just two
    // frames of 4096 x 4096 already fail. A movie with no frames is only noticed at the end of the
    // text, so that error carries no line number.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "no 'movie' line"},
        {"frame\n", "line 1: the 'movie' line comes first"},
        {"movie 4 4\n", "line 1: expected 'movie W H FPS [alpha]' once"},
        {"movie 4 4 30 loud\n", "line 1: unknown flag 'loud'"},
        {"movie 4 4 30\nmovie 4 4 30\n", "line 2: expected 'movie W H FPS [alpha]' once"},
        {"movie 4 4 30\nfill 1 2 3\n", "line 2: 'fill' before the first 'frame'"},
        {"movie 4 4 30\nframe 0\n", "line 2: bad frame count"},
        {"movie 4 4 30\nframe\nfill 1 2 300\n", "line 3: expected a colour R G B [A] of 0 to 255"},
        {"movie 4 4 30\nframe\nrect 1 2 3\n", "line 3: expected 'rect X Y W H R G B [A]'"},
        {"movie 4 4 30\nframe\nblur 2\n", "line 3: unknown command 'blur'"},
        {"movie 4 4 30 # a comment\n", "a movie needs a frame"},
        {"movie 4097 4 30\n", "line 1: a movie is at most 4096 pixels a side"},
        {"movie 4096 4096 30\nframe 2\n", "line 2: more frames than a description may make"},
        {"movie 64 64 30\nframe 3000\nframe 3000\n", "line 3: more frames than a description may make"},
    };
    for (const auto& c : cases)
    {
        MovieSource movie;
        std::string error;
        EXPECT_FALSE(MOV_ParseText(c.text, movie, error)) << c.text;
        // The whole message is compared, so a change to its wording or line number has to be made
        // in the table too.
        EXPECT_EQ(error, c.error) << c.text;
    }
    // The writer's own limits.
    MovieSource                movie;
    std::string                error;
    std::vector<unsigned char> bytes;
    // The parser accepts a rate of 241; the range is checked only when the movie is built.
    ASSERT_TRUE(MOV_ParseText("movie 4 4 241\nframe\n", movie, error));
    EXPECT_FALSE(MOV_Build(movie, bytes, error));
    EXPECT_EQ(error, "frames per second must be 1 to 240");
}

TEST(MovieFile, TheKitRefusesDamagedFiles)
{
    // 8 x 2 gives 16 pixels a frame. The first frame is flat and takes a single run, which fixes
    // where the second record begins.
    const std::vector<unsigned char> good = BuiltMovie("movie 8 2 30\nframe\nfill 9 9 9\nframe\nrect 0 0 3 1 1 1 1\n");
    HostMovieHeader                  h{};
    // The parser returns null for a good file and otherwise the text of the reason.
    ASSERT_EQ(HOST_MovieParse(good.data(), u32(good.size()), h), nullptr);
    EXPECT_EQ(h.frames, 2u);
    // The second frame's record starts after the first's (one run of 16).
    const size_t second = 32 + 4 + 5;
    // Offsets below 32 are header words: 8 is the width, 12 the height, 16 the frame count and 20
    // the rate. For the cut cases at counts bytes taken off the end, so good.size() - 20 leaves 20
    // bytes, too few for a header, and the file is refused as no movie even though its first word
    // is intact.
    const struct
    {
        const char* name;
        size_t      at; // a word to change, or the bytes to cut
        unsigned    value;
        bool        cut;
        const char* error;
    } cases[] = {
        {"magic", 0, 0x4956414D, false, "not a movie file"},
        {"version", 4, 2, false, "unknown movie version"},
        {"no width", 8, 0, false, "bad movie size"},
        {"too tall", 12, 4097, false, "bad movie size"},
        {"no frames", 16, 0, false, "movie has no frames"},
        {"no rate", 20, 0, false, "bad frame rate"},
        {"more frames than held", 16, 3, false, "movie cut short"},
        {"runs that overfill", 32 + 4, 16, false, "bad frame data"}, // the run byte: 17 pixels
        {"a record beyond the end", second, 1000, false, "movie cut short"},
        {"cut in the last record", 3, 0, true, "movie cut short"},
        {"cut in the header", good.size() - 20, 0, true, "not a movie file"},
    };
    for (const auto& c : cases)
    {
        std::vector<unsigned char> b = good;
        // The run length is a single byte holding the count less one, so 16 means 17 pixels, one
        // more than the frame has. It is written alone because a whole word would also overwrite
        // the colour behind it.
        if (c.cut)
            b.resize(b.size() - c.at);
        else if (c.at == 32 + 4)
            b[c.at] = (unsigned char)c.value;
        else
            PutMovieWord(b, c.at, c.value);
        const char* why = HOST_MovieParse(b.data(), u32(b.size()), h);
        // Null would mean the damaged file was accepted; "(none)" makes that show up as a readable
        // mismatch.
        EXPECT_STREQ(why ? why : "(none)", c.error) << c.name;
        std::vector<u32> pixels(16);
        // Frame 0 must be refused even when only the second record is damaged, so a caller never
        // gets pictures from a partly broken file.
        EXPECT_FALSE(HOST_MovieDecodeFrame(b.data(), u32(b.size()), 0, pixels.data())) << c.name;
        MovieSource back;
        std::string error;
        EXPECT_FALSE(MOV_Read(b, back, error)) << c.name;
    }
}

TEST(MovieFile, TheDataToolBuildsFromPicturesAndDumpsBack)
{
    TempDir     dir;
    ImagePixels a, b;
    a.width = b.width = 3;
    a.height = b.height = 2;
    a.pixels.assign(6, color(255, 0, 0, 255));
    b.pixels.assign(6, color(0, 0, 255, 255));
    ASSERT_TRUE(IMG_WritePng(dir / "a.png", a));
    ASSERT_TRUE(IMG_WritePng(dir / "b.png", b));
    // The output comes first, then the pictures in the order they play.
    ASSERT_EQ(DatatoolRun({"movie", dir / "m.bik", dir / "a.png", dir / "b.png", "--fps", "12"}), 0);
    testing::internal::CaptureStdout();
    const int         code = DatatoolRun({"movie", "dump", dir / "m.bik", dir / "frames"});
    const std::string out  = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("movie 3 x 2, 2 frames at 12 per second\n"), std::string::npos) << out;
    ImagePixels back;
    std::string error;
    // Dumped frames are numbered from 000, so frame001 is the second picture, b. The dump makes
    // the frames folder itself.
    ASSERT_TRUE(IMG_ReadPicture(dir / "frames/frame001.png", back, error)) << error;
    EXPECT_EQ(back.pixels, b.pixels);

    // Pictures of two sizes, no rate, an unreadable movie: refused.
    ImagePixels wide = a;
    // 6 x 1 holds the same six pixels as 3 x 2, so only a comparison of width and height can catch
    // it, not a pixel count.
    wide.width       = 6;
    wide.height      = 1;
    ASSERT_TRUE(IMG_WritePng(dir / "wide.png", wide));
    testing::internal::CaptureStderr();
    EXPECT_EQ(DatatoolRun({"movie", dir / "x.bik", dir / "a.png", dir / "wide.png", "--fps", "12"}), 1);
    EXPECT_EQ(DatatoolRun({"movie", dir / "y.bik", dir / "a.png"}), 1);
    EXPECT_EQ(DatatoolRun({"movie", "dump", dir / "a.png"}), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // The message counts frames from zero: frame 1 is wide.png, the second picture given.
    EXPECT_NE(err.find("frame 1 is not 3 x 2"), std::string::npos) << err;
    EXPECT_NE(err.find("frames per second must be 1 to 240"), std::string::npos) << err;
    EXPECT_NE(err.find("not a movie file"), std::string::npos) << err;
    // A refused build must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.bik"));
}
} // namespace
