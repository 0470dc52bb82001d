// datatool movie: builds the stand-in movie file from pictures or a readable
// description, and dumps one back through the movie kit's reader.

#include "datatool/Command.h"
#include "lib/MovieWriter.h"
#include "lib/ToolsCommon.h"

#include <cstdio>
#include <filesystem>

namespace
{
// Builds a movie file from pictures or from a text description, and reads one back to print its
// header and export its frames as PNG. Movie handles the command and passes "dump" on to
// MovieDump. Both ways of building fill one MovieSource, which MOV_Build turns into bytes that are
// written in a single call at the end. Dumping goes the other way: MOV_Read fills a MovieSource
// from the file, and its frames are saved one by one.
int MovieDump(const std::vector<std::string>& args)
{
    // args still begins with the word "dump", so the file is args[1] and the optional folder is
    // args[2].
    if (args.size() < 2 || args.size() > 3)
        return DatatoolUsage("movie dump FILE [PNG_FOLDER]");
    std::vector<unsigned char> bytes;
    if (!TOOLS_ReadFile(args[1], bytes))
        return DatatoolError("cannot read %s", args[1].c_str());
    MovieSource movie;
    std::string error;
    if (!MOV_Read(bytes, movie, error))
        return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
    // The size comes from the first frame, so this relies on a successful MOV_Read leaving at
    // least one.
    std::printf("movie %d x %d, %zu frames at %d per second%s\n", movie.frames[0].width, movie.frames[0].height,
                movie.frames.size(), movie.fps, movie.alpha ? ", alpha" : "");
    if (args.size() < 3)
        return 0;
    std::error_code ec;
    // With an error_code this call does not throw on a file system error. The code is not looked
    // at: a folder that could not be made shows up as a failed write of the first picture.
    std::filesystem::create_directories(args[2], ec);
    for (size_t f = 0; f < movie.frames.size(); ++f)
    {
        char name[32];
        // Numbers are padded to three digits and grow beyond that: frame 7 becomes frame007.png
        // and frame 1000 becomes frame1000.png. Even a 20-digit index needs 30 characters with the
        // terminator, so 32 are enough.
        std::snprintf(name, sizeof(name), "frame%03zu.png", f);
        const std::string path = (std::filesystem::path(args[2]) / name).string();
        if (!IMG_WritePng(path, movie.frames[f]))
            return DatatoolError("cannot write %s", path.c_str());
    }
    std::printf("%zu pictures written to %s\n", movie.frames.size(), args[2].c_str());
    return 0;
}

int Movie(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "dump")
        return MovieDump(args);
    const char* usage = "movie OUT.bik FRAME.png... --fps N [--alpha] | movie OUT.bik DESCRIPTION.txt | "
                        "movie dump FILE [PNG_FOLDER]";
    if (args.size() < 2)
        return DatatoolUsage("%s", usage);
    MovieSource movie;
    std::string error;
    // The description form needs exactly two arguments and a lower-case ".txt". With any further
    // argument, a .txt file is handed to the picture reader instead.
    if (args.size() == 2 && args[1].ends_with(".txt"))
    {
        std::vector<unsigned char> text;
        if (!TOOLS_ReadFile(args[1], text))
            return DatatoolError("cannot read %s", args[1].c_str());
        if (!MOV_ParseText(std::string(text.begin(), text.end()), movie, error))
            return DatatoolError("%s: %s", args[1].c_str(), error.c_str());
    }
    else
    {
        // Options may stand anywhere among the pictures, and the frames keep the order of the
        // command line. A trailing --fps without a value fails the test below and is tried as a
        // picture path.
        for (size_t i = 1; i < args.size(); ++i)
        {
            if (args[i] == "--alpha")
                movie.alpha = true;
            else if (args[i] == "--fps" && i + 1 < args.size())
                movie.fps = std::atoi(args[++i].c_str());
            else
            {
                ImagePixels picture;
                if (!IMG_ReadPicture(args[i], picture, error))
                    return DatatoolError("%s: %s", args[i].c_str(), error.c_str());
                movie.frames.push_back(std::move(picture));
            }
        }
    }
    std::vector<unsigned char> bytes;
    // Both input forms meet here. Nothing above compares the pictures' sizes or checks the frame
    // rate, and since a failure may concern the whole set, the message names the output file.
    if (!MOV_Build(movie, bytes, error))
        return DatatoolError("%s: %s", args[0].c_str(), error.c_str());
    if (!TOOLS_WriteFile(args[0], bytes.data(), bytes.size()))
        return DatatoolError("cannot write %s", args[0].c_str());
    return 0;
}

DatatoolCommand
    s_Movie("movie",
            "OUT.bik FRAME.png... --fps N [--alpha] | OUT.bik DESCRIPTION.txt | dump FILE [PNG_FOLDER]"
            "    the stand-in movie file",
            Movie,
            "movie OUT FRAME.png... --fps N  write a stand-in movie from pictures of one size\n"
            "  --alpha                       keep the pictures' alpha\n"
            "movie OUT DESCRIPTION.txt       write a stand-in movie from a readable description\n"
            "movie dump FILE [FOLDER]        print a movie's header; write its frames as PNG into FOLDER\n");
} // namespace
