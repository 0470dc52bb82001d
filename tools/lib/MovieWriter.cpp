/*
 * Builds a movie's bytes from whole frames, makes such frames from a drawing script, and reads
 * finished bytes back into frames. MovieSource is the meeting point: the script parser fills it,
 * the builder checks and encodes it, and the reader fills it again through the host's decoder. The
 * parser does not test the range of the frame rate, so a movie it accepts can still be refused by
 * the builder. On failure the error text says why, and the output may hold part of the work.
 */
#include "lib/MovieWriter.h"

#include "host/video.h"

#include <sstream>

namespace
{
// What a description may make in all (a minute of a small movie).
constexpr size_t kMaxDescribedPixels = size_t(1) << 24;

void PutWord(std::vector<unsigned char>& out, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((unsigned char)(v >> (8 * i)));
}

std::vector<unsigned char> Runs(const std::vector<color>& pixels)
{
    std::vector<unsigned char> runs;
    for (size_t i = 0; i < pixels.size();)
    {
        // A run stops at 256 pixels because its length less one must fit a byte, and it may go on
        // from one row into the next. 300 equal pixels become runs of 256 and 44, stored with 255
        // and 43, in 10 bytes.
        size_t n = 1;
        while (i + n < pixels.size() && n < 256 && pixels[i + n] == pixels[i])
            ++n;
        const color& c = pixels[i];
        runs.insert(runs.end(), {(unsigned char)(n - 1), c.r, c.g, c.b, c.a});
        i += n;
    }
    return runs;
}

bool Channel(std::istringstream& in, int& v) { return bool(in >> v) && v >= 0 && v <= 255; }

bool ReadColour(std::istringstream& in, color& c)
{
    int r, g, b, a = 255;
    if (!Channel(in, r) || !Channel(in, g) || !Channel(in, b))
        return false;
    // Alpha may be left out: with no further word it stays 255, but a word that is there must give
    // a value in range.
    std::string rest;
    if (in >> rest)
    {
        std::istringstream alpha(rest);
        if (!Channel(alpha, a))
            return false;
    }
    c = color(u8(r), u8(g), u8(b), u8(a));
    return true;
}
} // namespace

bool MOV_Build(const MovieSource& movie, std::vector<unsigned char>& out, std::string& error)
{
    out.clear();
    if (movie.frames.empty())
        return error = "a movie needs a frame", false;
    if (movie.fps < 1 || movie.fps > int(HOST_MOVIE_MAX_FPS))
        return error = "frames per second must be 1 to " + std::to_string(HOST_MOVIE_MAX_FPS), false;
    // The first frame sets the size that the loop below holds the others to.
    const int w = movie.frames[0].width, h = movie.frames[0].height;
    if (w < 1 || h < 1 || w > int(HOST_MOVIE_MAX_SIDE) || h > int(HOST_MOVIE_MAX_SIDE))
        return error = "bad movie size", false;
    out.insert(out.end(), {'M', 'O', 'V', 'I'});
    PutWord(out, HOST_MOVIE_VERSION);
    PutWord(out, unsigned(w));
    PutWord(out, unsigned(h));
    PutWord(out, unsigned(movie.frames.size()));
    PutWord(out, unsigned(movie.fps));
    PutWord(out, movie.alpha ? unsigned(HOST_MOVIE_FLAG_ALPHA) : 0u);
    PutWord(out, 0);
    for (size_t f = 0; f < movie.frames.size(); ++f)
    {
        const ImagePixels& p = movie.frames[f];
        if (p.width != w || p.height != h || p.pixels.size() != size_t(w) * size_t(h))
            return error = "frame " + std::to_string(f) + " is not " + std::to_string(w) + " x " + std::to_string(h),
                   false;
        const std::vector<unsigned char> runs = Runs(p.pixels);
        // A tie goes to plain pixels: a byte count of four per pixel marks a raw frame, so runs
        // must stay below it. Ten pixels in eight runs take 40 bytes either way and are stored
        // raw.
        if (runs.size() < p.pixels.size() * 4)
        {
            PutWord(out, unsigned(runs.size()));
            out.insert(out.end(), runs.begin(), runs.end());
            continue;
        }
        PutWord(out, unsigned(p.pixels.size() * 4));
        for (const color& c : p.pixels)
            out.insert(out.end(), {c.r, c.g, c.b, c.a});
    }
    return true;
}

bool MOV_ParseText(const std::string& text, MovieSource& movie, std::string& error)
{
    movie = MovieSource();
    std::istringstream lines(text);
    std::string        line;
    int                number = 0, w = 0, h = 0;
    size_t             begun = 0; // the first frame the last "frame" line made
    while (std::getline(lines, line))
    {
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        line                    = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string        word;
        if (!(in >> word))
            continue;
        if (word == "movie")
        {
            std::string flag;
            // w is nonzero once a "movie" line has been read, so a second one is refused.
            if (w || !(in >> w >> h >> movie.fps) || w < 1 || h < 1)
                return error = where + "expected 'movie W H FPS [alpha]' once", false;
            if (w > int(HOST_MOVIE_MAX_SIDE) || h > int(HOST_MOVIE_MAX_SIDE))
                return error = where + "a movie is at most " + std::to_string(HOST_MOVIE_MAX_SIDE) + " pixels a side",
                       false;
            if (in >> flag)
            {
                if (flag != "alpha")
                    return error = where + "unknown flag '" + flag + "'", false;
                movie.alpha = true;
            }
            continue;
        }
        if (!w)
            return error = where + "the 'movie' line comes first", false;
        if (word == "frame")
        {
            int count = 1;
            // With nothing after "frame" the read leaves count at 1; a word that is no number
            // stores 0 and so fails the range test.
            if (in >> count; count < 1 || count > 10000)
                return error = where + "bad frame count", false;
            ImagePixels next;
            if (movie.frames.empty())
            {
                next.width  = w;
                next.height = h;
                next.pixels.assign(size_t(w) * size_t(h), color(0, 0, 0, 255));
            }
            else
                next = movie.frames.back();
            // Tested before the copies are added. One frame of 4096 x 4096 is exactly 2^24 pixels
            // and passes; a second is refused.
            if ((movie.frames.size() + size_t(count)) * size_t(w) * size_t(h) > kMaxDescribedPixels)
                return error = where + "more frames than a description may make", false;
            // Later "fill" and "rect" lines paint from this index to the end, so all copies made
            // by the last "frame" line get the same drawing and earlier frames stay as they are.
            begun = movie.frames.size();
            movie.frames.insert(movie.frames.end(), size_t(count), next);
            continue;
        }
        if (movie.frames.empty())
            return error = where + "'" + word + "' before the first 'frame'", false;
        // These defaults cover the whole frame, which is how "fill" shares the painting loop with
        // "rect".
        int x = 0, y = 0, rw = w, rh = h;
        if (word == "rect" && !(in >> x >> y >> rw >> rh))
            return error = where + "expected 'rect X Y W H R G B [A]'", false;
        if (word != "rect" && word != "fill")
            return error = where + "unknown command '" + word + "'", false;
        color c;
        if (!ReadColour(in, c))
            return error = where + "expected a colour R G B [A] of 0 to 255", false;
        // The loop bounds cut the rectangle to the frame: X -2 with width 5 paints columns 0 to 2,
        // and a zero or negative size paints nothing.
        for (size_t f = begun; f < movie.frames.size(); ++f)
            for (int j = std::max(y, 0); j < std::min(y + rh, h); ++j)
                for (int i = std::max(x, 0); i < std::min(x + rw, w); ++i)
                    movie.frames[f].pixels[size_t(j) * size_t(w) + size_t(i)] = c;
    }
    if (!w)
        return error = "no 'movie' line", false;
    if (movie.frames.empty())
        return error = "a movie needs a frame", false;
    return true;
}

bool MOV_Read(const std::vector<unsigned char>& file, MovieSource& movie, std::string& error)
{
    movie = MovieSource();
    HostMovieHeader h{};
    if (const char* why = HOST_MovieParse(file.data(), u32(file.size()), h))
        return error = why, false;
    movie.fps   = int(h.fps);
    movie.alpha = h.flags & HOST_MOVIE_FLAG_ALPHA;
    std::vector<u32> pixels(size_t(h.width) * h.height);
    for (u32 f = 0; f < h.frames; ++f)
    {
        if (!HOST_MovieDecodeFrame(file.data(), u32(file.size()), f, pixels.data()))
            return error = "frame " + std::to_string(f) + " cannot be decoded", false;
        ImagePixels p;
        p.width  = int(h.width);
        p.height = int(h.height);
        p.pixels.reserve(pixels.size());
        for (u32 v : pixels)
        {
            // Red is in the low byte and alpha in the high one. Alpha is doubled and capped: 64
            // becomes 128, and 128 or more becomes 255.
            const unsigned a = movie.alpha ? std::min(255u, (v >> 24) * 2) : 255u;
            p.pixels.push_back(color(u8(v), u8(v >> 8), u8(v >> 16), u8(a)));
        }
        movie.frames.push_back(std::move(p));
    }
    return true;
}
