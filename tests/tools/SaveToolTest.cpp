// datatool save: blobs packed from readable lists and dumped through the
// game's unpacking with the sample disc's histories, and the card block's
// header check.
#include "datatool/Command.h"
#include "game/MemoryUnitManager.h"
#include "lib/SavedGameTool.h"
#include "lib/TempDir.h"
#include "rules/SavedGame.h"
#include "tools/SampleGameRun.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Checks the save packer, dumper and card-block extractor against each other, with no stored save
// as reference. The fixture finds the sample disc's folder before each test, and both packing and
// dumping are given that folder. One test takes a list to a blob and back to text; the other wraps
// a blob in a checksummed block, extracts it, then damages the block.
class SaveTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        s_Disc = SampleDiscFolder(error);
        // A fatal failure here keeps the test body from running, so no test packs against a
        // missing disc.
        ASSERT_EQ(error, "");
    }
    static std::string Disc() { return s_Disc; }

    static inline std::string s_Disc;
};

TEST_F(SaveTool, PackedListsDumpBackValueByValue)
{
    std::vector<unsigned char> blob;
    std::string                error, out;
    ASSERT_TRUE(SAVE_Pack("# a saved yard\nname $/Data/Levels/Yard.atr\nStats.hst 19 = 3\nGame.hst 12 = 4\n", Disc(),
                          blob, error))
        << error;
    ASSERT_EQ(blob.size(), (size_t)SavedGame::BLOB_SIZE);
    ASSERT_TRUE(SAVE_Dump(blob, Disc(), out, error)) << error;
    EXPECT_NE(out.find("save name \"$/Data/Levels/Yard.atr\" (terminator at byte 22, values from byte 28"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Stats.hst 19 = 3  "), std::string::npos);
    // Game's second value is item 12.
    EXPECT_NE(out.find("Game.hst 2 = 4  (byte 32)"), std::string::npos);
    // The list never sets this item, so the 8 has to be filled in while packing or dumping.
    EXPECT_NE(out.find("Options.hst 6 = 8  "), std::string::npos) << "the disc's defaults";

    // An item number out of range, an unknown history and a line without its equals sign must each
    // fail the pack.
    for (const char* bad : {"Stats.hst 99 = 1\n", "Nothing.hst 1 = 1\n", "Stats.hst 1 2\n"})
        EXPECT_FALSE(SAVE_Pack(bad, Disc(), blob, error)) << bad;
    EXPECT_FALSE(SAVE_Pack("name " + std::string(1600, 'x') + "\n", Disc(), blob, error));
}

TEST_F(SaveTool, CardBlocksAreCheckedBeforeTheyAreRead)
{
    std::vector<unsigned char> blob, block(CMemoryUnitManager::HEADER_BYTES + 2000, 0), out;
    std::string                error;
    ASSERT_TRUE(SAVE_Pack("name a.atr\n", Disc(), blob, error)) << error;
    std::memcpy(block.data() + CMemoryUnitManager::HEADER_BYTES, blob.data(), blob.size());
    CMemoryUnitManager::ChecksumHeader h = {};
    h.m_Size                             = 2000;
    // The blob must already be in place, since the checksum covers all 2000 bytes after the
    // header; the header is copied in only once this call has completed it.
    CMemoryUnitManager::BuildChecksum(&h, block.data() + CMemoryUnitManager::HEADER_BYTES, 2000);
    std::memcpy(block.data(), &h, sizeof h);
    ASSERT_TRUE(SAVE_ExtractBlob(block, out, error)) << error;
    EXPECT_EQ(out, blob);
    // The last byte is still inside the checksummed 2000, so one flipped bit must be caught though
    // the size still matches.
    block.back() ^= 1;
    EXPECT_FALSE(SAVE_ExtractBlob(block, out, error));
    EXPECT_FALSE(SAVE_ExtractBlob(std::vector<unsigned char>(100, 0), out, error));
    // A blob whose name runs to its end is refused.
    std::string dumped;
    EXPECT_FALSE(SAVE_Dump(std::vector<unsigned char>(SavedGame::BLOB_SIZE, 'a'), Disc(), dumped, error));
}
} // namespace
