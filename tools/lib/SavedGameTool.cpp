/*
 * Prints a saved game as readable values and builds one from a list of such values. Both
 * directions need the disc, because the histories and their item counts come from there:
 * LoadHistories reads them, and SavedGame::CHistorySet arranges them for the save. SAVE_Dump
 * extracts the blob, unpacks it into those histories and prints them; SAVE_Pack sets values in
 * them and packs the result into a bare blob.
 */
#include "lib/SavedGameTool.h"

#include "base/x_stdio.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "data/TreeFileManager.h"
#include "game/Histories.h"
#include "game/MemoryUnitManager.h"
#include "host/host.h"
#include "lib/TempDir.h"
#include "rules/SavedGame.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

// The entry of FOLDER named NAME in any letter case, or an empty path.
fs::path FindAnyCase(const fs::path& folder, const std::string& name)
{
    // With an error code a missing folder gives an empty loop instead of an exception.
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (x_stricmp(e.path().filename().string().c_str(), name.c_str()) == 0)
            return e.path();
    return fs::path();
}

// The disc's histories, read as the game reads them: the index from the
// disc's patch archives, the histories beside it. The game asks for lower-case
// "host:" names, so the archives and the disc's "Data/History" files are
// copied under lower-case names into a folder of their own.
std::unique_ptr<CHistories> LoadHistories(const std::string& disc, std::string& error)
{
    TempDir         folder;
    std::error_code ec;
    const fs::path  history = fs::path(folder.Path()) / "data" / "history";
    fs::create_directories(history, ec);
    fs::path from = FindAnyCase(disc, "data");
    from          = from.empty() ? from : FindAnyCase(from, "history");
    if (!from.empty())
        for (const fs::directory_entry& e : fs::directory_iterator(from, ec))
        {
            std::string name = e.path().filename().string();
            for (char& c : name)
                c = (char)std::tolower((unsigned char)c);
            fs::copy_file(e.path(), history / name, fs::copy_options::overwrite_existing, ec);
        }
    // Set before the archives are mounted and the index is loaded, so that both are looked up in
    // the copied folder.
    HOST_Config().hostRoot = folder.Path().c_str();
    auto histories         = std::make_unique<CHistories>();
    {
        CTreeFileManager trees;
        for (const char* pattern : {"stree%d.tre", "patch%d.tre"})
            for (int n = 0; n < 10; ++n)
            {
                char name[32];
                x_sprintf(name, pattern, n);
                // The numbers must run from 0 without a gap: if patch0.tre is absent, patch1.tre
                // is not tried.
                if (!fs::exists(fs::path(disc) / name))
                    break;
                fs::copy_file(fs::path(disc) / name, fs::path(folder.Path()) / name,
                              fs::copy_options::overwrite_existing, ec);
                trees.MountTree(name, false);
            }
        CPlainTextFileParser index;
        if (index.Load(GameServices::DataFileName("$\\Data\\History\\history.txt")))
            histories->AddByParsing(index);
        trees.UnmountAll();
    }
    // Covers a missing index as well as one that yields nothing, since a failed Load is passed
    // over above.
    if (histories->m_List.empty())
    {
        error = "no histories on the disc " + disc;
        return nullptr;
    }
    return histories;
}

std::string ShortName(const char* file)
{
    // Keeps what follows the last backslash, so "a\b.hst" gives "b.hst"; a name without one is
    // returned whole.
    const char* slash = std::strrchr(file, '\\');
    return slash ? slash + 1 : file;
}
} // namespace

bool SAVE_ExtractBlob(const std::vector<unsigned char>& file, std::vector<unsigned char>& blob, std::string& error)
{
    const size_t header = CMemoryUnitManager::HEADER_BYTES;
    if (file.size() == SavedGame::BLOB_SIZE)
    {
        blob = file;
        return true;
    }
    if (file.size() < header + SavedGame::BLOB_SIZE)
    {
        error = "neither a saved-game block nor a 1600-byte blob";
        return false;
    }
    CMemoryUnitManager::ChecksumHeader h;
    std::memcpy(&h, file.data(), header);
    std::vector<unsigned char> data(file.begin() + (long)header, file.end());
    // The size is compared first, so the checksum runs only when the header agrees with the number
    // of bytes present.
    if (h.m_Size != data.size() || !CMemoryUnitManager::TestChecksum(&h, data.data(), (int)data.size()))
    {
        error = "the block's header does not match its data";
        return false;
    }
    // The checksum covers all the data behind the header, but only the first BLOB_SIZE bytes are
    // the blob.
    blob.assign(data.begin(), data.begin() + SavedGame::BLOB_SIZE);
    return true;
}

bool SAVE_Dump(const std::vector<unsigned char>& file, const std::string& disc, std::string& out, std::string& error)
{
    std::vector<unsigned char> blob;
    if (!SAVE_ExtractBlob(file, blob, error))
        return false;
    std::unique_ptr<CHistories> histories = LoadHistories(disc, error);
    if (!histories)
        return false;
    // The set refers to the loaded histories, so Unpack leaves the saved values in them, and
    // histories must outlive the set.
    const SavedGame::CHistorySet set(histories.get());
    std::string                  name;
    if (!SavedGame::Unpack(blob.data(), set, name, error))
        return false;
    std::ostringstream s;
    s << "save name \"" << name << "\" (terminator at byte " << name.size() << ", values from byte "
      << SavedGame::ValuesOffset((int)name.size()) << ", " << set.ValueCount() << " values)\n";
    // The values start behind the name, so their offset depends on its length. The offset moves by
    // 4 for each item, and a history missing from the disc takes no bytes.
    int at = SavedGame::ValuesOffset((int)name.size());
    for (int i = 0; i < SavedGame::HISTORY_COUNT; ++i)
    {
        const CHistory* h = set.m_List[i];
        if (!h)
        {
            s << ShortName(SavedGame::kHistoryNames[i]) << ": not on the disc, no values\n";
            continue;
        }
        for (int item = 1; item <= h->Count(); ++item, at += 4)
            s << ShortName(SavedGame::kHistoryNames[i]) << " " << item << " = " << h->Item(item).m_Value << "  (byte "
              << at << ")\n";
    }
    out = s.str();
    return true;
}

bool SAVE_Pack(const std::string& list, const std::string& disc, std::vector<unsigned char>& blob, std::string& error)
{
    std::unique_ptr<CHistories> histories = LoadHistories(disc, error);
    if (!histories)
        return false;
    std::istringstream lines(list);
    std::string        line, name;
    int                number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string        first;
        if (!(words >> first))
            continue;
        if (first == "name")
        {
            words >> name;
            continue;
        }
        int             item = 0, value = 0;
        std::string     equals;
        const CHistory* found = histories->Find(("\\" + first).c_str());
        // The item, the "=" and the value are read and the rest of the line is ignored, so the
        // "(byte ...)" ending of a SAVE_Dump line does no harm.
        if (!(words >> item >> equals >> value) || equals != "=" || !found || !found->IsItem(item))
        {
            error = "line " + std::to_string(number) + ": expected \"History.hst ITEM = VALUE\" of a known item";
            return false;
        }
        // Find gives read-only access, so the history is reached again through the list; m_Number
        // starts at 1, the index at 0.
        histories->m_List[(size_t)found->m_Number - 1]->Item(item).SetValue(value);
    }
    // Filled with zeros first, so bytes that Pack leaves alone have a fixed value. Items the list
    // doesn't name keep the value they had after loading.
    blob.assign(SavedGame::BLOB_SIZE, 0);
    return SavedGame::Pack(blob.data(), name, SavedGame::CHistorySet(histories.get()), error);
}
