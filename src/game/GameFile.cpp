// The game file ("Game.txt": GoTo, DataPath, Level) and the data-file names
// built on its data path.
#include "base/x_printf.h"
#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/PlainTextFileParser.h"
#include "game/Game.h"
#include "game/HostInfo.h"
#include "game/level/Level.h"
#include "render/MaterialManager.h"

#include <cstring>
#include <vector>

namespace
{
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// An empty string fails the letter test first, so the second character is not read past the
// terminator.
bool HasDrive(const char* s) { return IsLetter(s[0]) && s[1] == ':'; }
bool IsSlash(char c) { return c == '\\' || c == '/'; }
} // namespace

bool CGame::InitializeFileSystem()
{
    const char* name   = m_pHostInfo->FileNameForInitialGameLoad(m_GameName.c_str());
    bool        loaded = Load(name);
    // A disc that does not answer may be retried, but a file that is missing
    // or wrong stays so: give up after a few attempts instead of for ever.
    for (int attempt = 1; !loaded; ++attempt)
    {
        x_printf("Failed to load game.txt.\n");
        // The first load counts as an attempt: with a limit of 3, Load runs once above and twice
        // in the loop.
        if (attempt >= GAME_FILE_ATTEMPTS)
            break;
        // Load appends to the list, so names left by a failed attempt would otherwise be listed
        // twice.
        m_PrelistedLevels.clear();
        loaded = Load(name);
    }
    return loaded;
}

// Succeeds only when the file opens, its entries are all understood and it names at least one
// level. A failure does not undo the data path or the names already appended.
bool CGame::Load(const char* gameFileName)
{
    x_std::string        current = gameFileName ? gameFileName : "";
    CPlainTextFileParser parser;
    const bool           opened = parser.Load(current.c_str());

    if (const char* startup = StartupLevelFileName())
    {
        // The start-up level is listed first and requested even when the game file turns out not
        // to open.
        m_PrelistedLevels.push_back(startup);
        CLevelCreationInfo request;
        request.m_FileName      = startup;
        request.m_LoadingScreen = false;
        PushLevelSoon(request);
    }
    if (!opened)
    {
        // A file that is there but gives no text is not a missing one.
        unsigned int* file  = _STDIO_Open(current.c_str(), "rb");
        // The -1 keeps a file that cannot be opened apart from an empty one, whose length is 0.
        const int     bytes = file ? _STDIO_FileLength(file) : -1;
        if (file)
            _STDIO_Close(file);
        if (bytes == 0)
            ReportSeriousError("Game file '%s' is empty: it names no level", current.c_str());
        else if (file)
            ReportSeriousError("Game file '%s' could not be read", current.c_str());
        else
            ReportSeriousError("Game.txt not found: '%s' - are you running in the correct directory?", current.c_str());
        return false;
    }
    // Taken after the start-up level is added, so that level does not count as one named by the
    // file.
    const size_t listedBefore = m_PrelistedLevels.size();

    bool                       error = false;
    std::vector<x_std::string> visited{current};
    parser.GetNext();
    // Each branch moves the parser on or sets the error, so the loop cannot stay on one entry.
    while (!parser.IsDone() && !error)
    {
        const char* value = parser.Value();
        if (parser == "GoTo")
        {
            // DataFileName answers in a shared buffer; the copy made here stays good when later
            // calls overwrite it.
            const x_std::string directory = value[0] == '\\' || HasDrive(value) ? value : DataFileName(value);
            x_std::string       next      = directory;
            if (!directory.empty())
                next += "\\";
            // From "Game.txt", a directory of "d:\build" gives "d:\build\Game.txt".
            next += current;
            // A redirection back to a file already read would read it for ever.
            bool again = false;
            for (const x_std::string& name : visited)
                again = again || x_stricmp(name.c_str(), next.c_str()) == 0;
            if (again)
            {
                ReportSeriousError("Game file '%s' redirects to '%s', which was read already", current.c_str(),
                                   next.c_str());
                error = true;
                break;
            }
            visited.push_back(next);
            // The data path moves before the redirected file is opened and stays moved if that
            // fails, which is not counted as an error.
            SetDataPath(directory.c_str());
            if (parser.Load(next.c_str()))
            {
                x_printf("Game loading redirected to directory '%s'\n", directory.c_str());
                current = next;
            }
            else
                x_printf("Unable to redirect game - cannot find game file '%s'\n", next.c_str());
            parser.GetNext();
        }
        else if (parser == "DataPath")
        {
            x_std::string path = value;
            if (!HasDrive(value))
            {
                // A path without a drive is taken from the folder of the current game file: "data"
                // in "d:\game\Game.txt" gives "d:\game\data". If the file name has no folder, the
                // value stays as written.
                const x_std::string::size_type slash = current.find_last_of("\\/");
                if (slash != x_std::string::npos)
                    path = current.substr(0, slash + 1) + value;
            }
            SetDataPath(path.c_str());
            x_printf("Changed data path to '%s'\n", m_DataPath.c_str());
            parser.GetNext();
        }
        else if (parser == "Level")
        {
            if (parser.FileIndentation() > parser.Indentation())
            {
                ReportSeriousError("Game.txt has wrong format - are you running in the correct directory?");
                error = true;
            }
            else
            {
                x_printf("----- Level '%s'\n", value);
                // The name is resolved with the data path in force now, so a DataPath entry
                // affects only the levels after it.
                m_PrelistedLevels.push_back(MakeDataFileName(value));
                parser.GetNext();
            }
        }
        else
        {
            x_printf("** ERROR **: Unrecognized '%s' in game file '%s'\n", parser.Token().name, parser.FileName());
            parser.GetNext();
            error = true;
        }
    }

    // Without a level of its own the game would run only the start-up one.
    if (!error && m_PrelistedLevels.size() == listedBefore)
    {
        // The size only chooses the wording; an empty file and one without a Level entry both
        // fail. After a redirection, current is the file last read.
        unsigned int* file  = _STDIO_Open(current.c_str(), "rb");
        const int     bytes = file ? _STDIO_FileLength(file) : -1;
        if (file)
            _STDIO_Close(file);
        ReportSeriousError(bytes == 0 ? "Game file '%s' is empty: it names no level" : "Game file '%s' names no level",
                           current.c_str());
        error = true;
    }

    // Levels are told apart by the hash of their names.
    const int count = (int)m_PrelistedLevels.size();
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
        {
            // A level listed twice has equal hashes and is reported too. This only warns and
            // leaves the result of the load alone.
            const u32 a = CLevel::HashedId(m_PrelistedLevels[i].c_str());
            if (a == 0 || a == CLevel::HashedId(m_PrelistedLevels[j].c_str()))
            {
                LogWarning("Hashed name is 0 or has collision with these levels:");
                LogWarning("  %s", m_PrelistedLevels[i].c_str());
                LogWarning("  %s", m_PrelistedLevels[j].c_str());
            }
        }
    return !error;
}

void CGame::SetDataPath(const char* path)
{
    // Null and "." both become an empty path, which adds no prefix to names. A path of 260
    // characters or more leaves the old one in place, and the material manager is then given that
    // one again.
    const size_t length = path ? std::strlen(path) : 0;
    if (length < 260)
    {
        m_DataPath = path && std::strcmp(path, ".") ? path : "";
        m_DataPath.x_to_lower();
    }
    if (g_pMaterialManager)
        g_pMaterialManager->SetDataPath(m_DataPath.c_str());
}

// Writes a lower-case, backslashed name into out, which must hold DATA_FILE_NAME_SIZE characters,
// and returns false when it was cut. With the path "d:\game", "$/Data/A.atr" becomes
// "d:\game\data\a.atr".
bool CGame::GetDataFileName(const char* name, const char* dataPath, char* out)
{
    if (!name)
        name = "";
    const char*  dp  = dataPath ? dataPath : "";
    const size_t n   = std::strlen(dp);
    bool         add = true;
    // A full name that begins with the data path is kept whole. Otherwise its drive is dropped and
    // the rest goes under the data path: with "d:\game", "c:\maps\a.atr" becomes
    // "d:\game\maps\a.atr".
    if (HasDrive(name))
    {
        if (n >= 3 && dp[n - 2] == '\\' && dp[n - 1] == '.' && std::strncmp(dp, name, n - 2) == 0)
            add = false;
        else if (n > 0 && std::strncmp(dp, name, n) == 0)
            add = false;
        else
            name += 2;
    }
    if (IsSlash(*name))
        ++name;
    if (*name == '$')
        while (IsSlash(*++name))
            ;

    char*      w   = out;
    // One character is held back, so the terminator fits even when the name is cut.
    char*      end = out + DATA_FILE_NAME_SIZE - 1;
    bool       cut = false;
    const auto put = [&](char c)
    {
        if (w < end)
            *w++ = c;
        else
            cut = true;
    };
    if (add && n)
    {
        size_t m = n;
        // A trailing "." (not "..") stands for the folder itself.
        if (dp[m - 1] == '.' && (m < 2 || dp[m - 2] != '.'))
            --m;
        for (size_t i = 0; i < m; ++i)
            put(dp[i]);
        // A path of "d:\game\." has lost its dot by now and already ends in a slash, so no second
        // one is added.
        if (w == out || !IsSlash(w[-1]))
            put('\\');
    }
    for (; *name; ++name)
        put(*name);
    *w = 0;
    // The cast keeps characters above 127 from reaching x_tolower as negative numbers.
    for (char* c = out; *c; ++c)
        *c = *c == '/' ? '\\' : (char)x_tolower((unsigned char)*c);
    return !cut;
}

void CGame::GetDataFileName(const char* name, char* out) const
{
    if (!GetDataFileName(name, m_DataPath.c_str(), out))
        const_cast<CGame*>(this)->LogWarning("Data file name too long, cut to '%s'", out);
}

// The result lives in a member buffer that the next call overwrites; MakeDataFileName returns a
// string of its own instead.
const char* CGame::DataFileName(const char* name) const
{
    GetDataFileName(name, m_DataFileName);
    return m_DataFileName;
}

x_std::string CGame::MakeDataFileName(const char* name) const
{
    char text[DATA_FILE_NAME_SIZE];
    GetDataFileName(name, text);
    return text;
}

void CGame::ChangeToDataFileName(x_std::string& name) const
{
    if (name.empty())
        return;
    // Only names starting with "$" get the data path and lower case; others just have their
    // slashes turned.
    if (name[0] == '$')
        name = MakeDataFileName(name.c_str());
    else
        NormalizePath(name);
}

namespace
{
// The length of a drive prefix, then "$\" or "$/", then any slashes.
int PathLeadLength(const char* name)
{
    // For "c:$/maps/a" the length is 4: two for the drive and two for "$/". A "$" without a slash
    // after it is not part of the lead.
    const char* p = name;
    if (p[0] && p[1] == ':')
        p += 2;
    if (p[0] == '$' && IsSlash(p[1]))
        p += 2;
    while (IsSlash(*p))
        ++p;
    return (int)(p - name);
}
} // namespace

int CGame::RemovePathLead(char* name)
{
    const int removed = PathLeadLength(name);
    // The two ranges overlap, which memmove allows; the extra 1 carries the terminator along.
    std::memmove(name, name + removed, std::strlen(name + removed) + 1);
    return removed;
}

void CGame::RemovePathLead(x_std::string& name)
{
    if (!name.empty())
        name.erase(0, PathLeadLength(name.c_str()));
}

void CGame::NormalizePath(char* name)
{
    for (; *name; ++name)
        if (*name == '/')
            *name = '\\';
}

void CGame::NormalizePath(x_std::string& name)
{
    for (char& c : name)
        if (c == '/')
            c = '\\';
}

void CGame::SimplifyPath(x_std::string& name)
{
    // The lead is recognised with either slash, so it can go before the slashes are turned.
    // "$/Maps/A.atr" becomes "Maps\A.atr", its case kept.
    RemovePathLead(name);
    NormalizePath(name);
}

// An index out of range and an empty entry both give null. The pointer belongs to the list and
// holds only until that entry changes.
const char* CGame::PrelistedLevelName(int index) const
{
    if (index < 0 || index >= (int)m_PrelistedLevels.size() || m_PrelistedLevels[index].empty())
        return nullptr;
    return m_PrelistedLevels[index].c_str();
}

void CGame::PrepareLevelSelectionList(std::vector<CPrelistedLevel>& list)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const x_std::string&           file  = list[i].m_FileName;
        const x_std::string::size_type slash = file.find_last_of("\\/");
        const char*                    base  = slash == x_std::string::npos ? file.c_str() : file.c_str() + slash + 1;
        // Numbers start at 1 and are padded to three places: "data\town.atr" at index 0 shows as "
        // 1. town.atr".
        list[i].m_DisplayName.x_format("%3i. %s", (int)i + 1, base);
    }
}
