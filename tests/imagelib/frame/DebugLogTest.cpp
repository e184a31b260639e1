// MDBG's level rule and files, the dumps' switches, the tick count.
#include "DebugFixture.h"

#include "frame/tiff.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

TEST(DebugLevel, RuleTable)
{
    // The rows show the rule. A plain level passes when it is no greater than the word's level.
    // Bit 30 alone leaves level 0. A level carrying bit 31 also passes when the word carries bit
    // 31.
    const struct { uint32_t word, level; bool written; } cases[] = {
        {2, 3, false},
        {2, 2, true},
        {2, 0x80000001, true},           // 1 <= 2
        {2, 0x80000005, false},          // 5 > 2 and the word has no bit 31
        {0x80000000, 1, false},
        {0x80000000, 0x80000005, true},  // both carry bit 31
        {0x40000000, 1, false},          // dumps alone: level 0
        {0x40000000, 0x80000000, true},  // time lines whenever logging is on
        {0x40000002, 2, true},           // the backend's word: level 2 with dumps
        {0x40000002, 0x80000003, false},
        {0x8FFFFFFF, 0x0FFFFFFF, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LFDebugLevelPasses(c.word, c.level), c.written)
            << std::hex << c.word << " / " << c.level;
}

class Mdbg : public DebugFolderTest {};

TEST_F(Mdbg, LogsToDebugLogLogWithAStartLineOnFirstUse)
{
    // At level 2, the level-3 message is dropped.
    nDebugLevel = 2;
    // An empty name writes to DebugLog.Log. The third argument "   " is placed before the message,
    // as the expected "   second 7" shows.
    MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] %s In\n", "Interface", 12, "Fn");
    MDBG(3, nullptr, nullptr, "dropped %d\n", 3);
    MDBG(2, "", "   ", "second %ld\n", 7L);
    const std::string text = Text("DebugLog.Log");
    ASSERT_EQ(text.rfind("\nStart time:\t", 0), 0u) << text;
    EXPECT_NE(text.find("\n[Interface:12] Fn In\n   second 7\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_EQ(text.find("Start time", 2), std::string::npos) << "one start line";

    struct stat st;
    ASSERT_EQ(stat(folder.file("DebugLog.Log").c_str(), &st), 0);
    // The log is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Mdbg, LogNamesAndTheirLimits)
{
    nDebugLevel = 1;
    MDBG(1, "AOP_Debug.txt", nullptr, "a\n");
    const std::string fortyNine(49, 'n');
    const std::string fifty(50, 'n');
    // A 49-character name is used. A 50-character name is dropped without creating a file.
    MDBG(1, fortyNine.c_str(), nullptr, "kept\n");
    MDBG(1, fifty.c_str(), nullptr, "dropped\n");
    EXPECT_NE(Text("AOP_Debug.txt").find("a\n"), std::string::npos);
    EXPECT_NE(Text(fortyNine).find("kept\n"), std::string::npos);
    EXPECT_FALSE(Exists(fifty));
}

TEST_F(Mdbg, LongMessagesAreWrittenWhole)
{
    nDebugLevel = 1;
    const std::string big(5000, 'x');
    MDBG(1, "big.log", nullptr, "%s|\n", big.c_str());
    EXPECT_NE(Text("big.log").find(big + "|\n"), std::string::npos);
}

TEST_F(Mdbg, OversizedLogIsEmptiedAtFirstUse)
{
    {
        FILE* f = std::fopen(folder.file("huge.log").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The file is 300 MiB. On first use it is emptied and starts with a note and the start
        // line, leaving under 200 bytes.
        ASSERT_EQ(ftruncate(fileno(f), 300L << 20), 0);  // sparse: costs no disk
        std::fclose(f);
    }
    nDebugLevel = 1;
    MDBG(1, "huge.log", nullptr, "fresh\n");
    const std::string text = Text("huge.log");
    EXPECT_EQ(text.rfind("Delete the previous log data.\n\nStart time:\t", 0), 0u);
    EXPECT_LT(text.size(), 200u);
}

TEST_F(Mdbg, LoggingOffWritesNothing)
{
    nDebugLevel = 0;
    MDBG(LF_LV_TIME, "", nullptr, "x\n");
    int32_t ms = -5;
    // While logging is off, MGetTickCount leaves its output untouched. At level 1 it writes one.
    MGetTickCount(&ms);
    EXPECT_EQ(ms, -5);
    EXPECT_FALSE(Exists("DebugLog.Log"));
    nDebugLevel = 1;
    MGetTickCount(&ms);
    EXPECT_NE(ms, -5);
}

TEST_F(Mdbg, UntrustedFolderIsNotUsed)
{
    nDebugLevel = 0x40000001;
    const unsigned char pixels[16] = {};
    // A folder writable by everyone is refused for both the log and the dump. Its mode is put back
    // before the checks.
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    MDBG(1, "", nullptr, "x\n");
    MDBG_IMG(pixels, 4, 4, LF_DUMP_GRAY, 100, "dump.tif");
    ASSERT_EQ(chmod(folder.path().c_str(), 0700), 0);
    EXPECT_FALSE(Exists("DebugLog.Log"));
    EXPECT_FALSE(Exists("dump.tif"));

    if (geteuid() == 0) {  // as root: a folder of another user
        ASSERT_EQ(chown(folder.path().c_str(), 65534, 65534), 0);
        MDBG(1, "", nullptr, "x\n");
        ASSERT_EQ(chown(folder.path().c_str(), 0, 0), 0);
        EXPECT_FALSE(Exists("DebugLog.Log"));
    }
}

TEST_F(Mdbg, LogFileSymlinkIsNotFollowed)
{
    const std::string target = folder.file("target");
    // The log name is a link to a file that does not exist. Logging through it must not create the
    // target.
    ASSERT_EQ(symlink(target.c_str(), folder.file("link.log").c_str()), 0);
    nDebugLevel = 1;
    MDBG(1, "link.log", nullptr, "x\n");
    EXPECT_FALSE(Exists("target"));
}

TEST_F(Mdbg, FullNameTableDropsNewNamesOnly)
{
    nDebugLevel = 1;
    // The table is per process and never empties: this test comes last
    // among those that log. Fill whatever is left of it.
    for (int i = 0; i < LF_LOG_NAMES; ++i)
        MDBG(1, ("fill" + std::to_string(i)).c_str(), nullptr, "x\n");
    // Once the name table is full, a new name is dropped, while a name already in the table still
    // logs.
    MDBG(1, "one-too-many", nullptr, "x\n");
    EXPECT_FALSE(Exists("one-too-many"));
    MDBG(1, "fill0", nullptr, "again\n");
    EXPECT_NE(Text("fill0").find("again\n"), std::string::npos);
}

class Dumps : public DebugFolderTest {
protected:
    // Width and height of a dump as the reader sees them.
    void Geometry(const std::string& name, uint32_t* pWidth, uint32_t* pHeight)
    {
        // Reads a dump back through OpenTiff and frees the image it returns.
        NIDATA ni{};
        void* image = nullptr;
        ASSERT_EQ(OpenTiff(folder.file(name).c_str(), &ni, &image), 0);
        *pWidth = ni.InImage.Pixel;
        *pHeight = ni.InImage.Line;
        FreeMemory(image);
    }
};

TEST_F(Dumps, BlackAndWhiteDumpCutsTheWidthToWholeBytes)
{
    nDebugLevel = 0x40000000;
    const unsigned char rows[2 * 3] = {};
    MDBG_IMG(rows, 20, 3, LF_DUMP_BW, 200, "bw.tif");
    uint32_t w = 0, h = 0;
    Geometry("bw.tif", &w, &h);
    // 20 pixels make 2 whole bytes, which is 16 pixels. The file is 168 bytes followed by 2 x 3
    // bytes of rows.
    EXPECT_EQ(w, 16u);
    EXPECT_EQ(h, 3u);
    EXPECT_EQ(Text("bw.tif").size(), 168u + 2 * 3);
}

TEST_F(Dumps, LevelledDumpSwitches)
{
    const unsigned char pixels[4 * 4] = {};
    nDebugLevel = 0x40000000;  // level 0: a level-1 dump is not written
    // Four dumps are refused in turn: the word's level 0 is below 1, the word has no dump bit, the
    // width is zero, and the data is null.
    MDBG_IMGLv(1, pixels, 4, 4, 100, 100, LF_DUMP_GRAY, "lv0.tif");
    nDebugLevel = 1;  // no dump bit
    MDBG_IMGLv(1, pixels, 4, 4, 100, 100, LF_DUMP_GRAY, "nobit.tif");
    nDebugLevel = 0x40000001;
    MDBG_IMGLv(1, pixels, 0, 4, 100, 100, LF_DUMP_GRAY, "nowidth.tif");
    MDBG_IMGLv(1, nullptr, 4, 4, 100, 100, LF_DUMP_GRAY, "nodata.tif");
    MDBG_IMGLv(1, pixels, 10, 1, 100, 100, 0x81, "bw.tif");  // mode AND 7: black-and-white
    EXPECT_FALSE(Exists("lv0.tif"));
    EXPECT_FALSE(Exists("nobit.tif"));
    EXPECT_FALSE(Exists("nowidth.tif"));
    EXPECT_FALSE(Exists("nodata.tif"));
    uint32_t w = 0, h = 0;
    Geometry("bw.tif", &w, &h);
    EXPECT_EQ(w, 16u);  // (10 + 7) / 8 bytes a row
}

TEST_F(Dumps, RowDumpJoinsTheRows)
{
    nDebugLevel = 0x40000000;
    unsigned char a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    unsigned char* rows[2] = {a, b};
    MDBG_IMG2(rows, 3, 2, LF_DUMP_GRAY, 300, "rows.tif");
    const std::string text = Text("rows.tif");
    ASSERT_EQ(text.size(), 168u + 6);
    // The two 3-byte rows are written back to back right after the first 168 bytes.
    EXPECT_EQ(text.substr(168), std::string("\1\2\3\4\5\6", 6));
}

TEST(DebugVersion, OsVersionTextAndStatus)
{
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    int32_t status = 0;
    // Returns 0, sets the status to unsupported, and writes only the 47-character text and its
    // terminator, so byte 48 keeps its 'x'.
    EXPECT_EQ(GetOSVersion(buffer, nullptr, &status), 0);
    EXPECT_STREQ(buffer, "This code does not support this not Windows OS.");
    EXPECT_EQ(buffer[48], 'x');
    EXPECT_EQ(status, SS_FUNCTIONUNSPPORTED);
    char version[4] = "abc";
    // A 4-byte buffer comes back holding "abc" unchanged.
    EXPECT_EQ(GetLibVersion(sizeof version, version), 0);
    EXPECT_STREQ(version, "abc");
}

}  // namespace
