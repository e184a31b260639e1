// Start-up and shut-down, the INI reader, the debug settings and their
// helpers.
#include "DebugFixture.h"
#include "StartUpFolder.h"

#include "interface/Interface.h"
#include "frame/Multistream.h"
#include "frame/PublicDefaults.h"
#include "frame/ZTresources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each call of the reset seam appends the initialisation count seen at that moment, so a test can
// tell whether a reset ran before or after the count changed.
std::vector<int> g_resets;  // the initialisation count at each module reset
void RecordReset()
{
    g_resets.push_back(nLFInitializeCount);
}

// Runs in a folder of its own and puts back the working folder, the debug
// settings and the reset seam afterwards.
class Lifecycle : public StartUpFolderTest {
protected:
    // The reset seam points at RecordReset for the whole test, so module resets are only counted
    // and not run; TearDown puts back LFResetModules before the base class restores the folder and
    // debug settings.
    void SetUp() override
    {
        StartUpFolderTest::SetUp();
        g_resets.clear();
        g_lfResetModules = RecordReset;
    }
    void TearDown() override
    {
        g_lfResetModules = LFResetModules;
        StartUpFolderTest::TearDown();
    }
};

// Traced: Init 1 resets with the count already at 1, Init 2 does not, Term 1 leaves 1, Term 2
// reaches 0 and resets, and Term 3 stays at 0 yet resets again, giving {1, 0, 0}.
TEST_F(Lifecycle, CountAndResetSequence)
{
    // Init, Init, Term, Term, Term: resets after the first Init, the
    // second Term and the third Term only.
    EXPECT_EQ(InitializeLib("x"), 0);
    EXPECT_EQ(InitializeLib("x"), 0);
    EXPECT_EQ(nLFInitializeCount, 2);
    EXPECT_EQ(TerminateLib(), 0);
    EXPECT_EQ(nLFInitializeCount, 1);
    EXPECT_EQ(TerminateLib(), 0);
    EXPECT_EQ(TerminateLib(), 0);
    EXPECT_EQ(nLFInitializeCount, 0);
    EXPECT_EQ(g_resets, (std::vector<int>{1, 0, 0}));
}

TEST_F(Lifecycle, InitializeSetsDebugDefaultsAndResetsTheProductTable)
{
    // A non-zero level beforehand makes the reset to 0 observable.
    nDebugLevel = 5;
    int32_t item = -1;
    InitializeLib(nullptr);
    EXPECT_EQ(nDebugLevel, 0u);
    EXPECT_EQ(std::string(DebugPath).rfind("/home/", 0), 0u) << DebugPath;
    // The item starts at -1, so reading 20 shows that the call wrote it from the table that
    // InitializeLib reset.
    GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_BW_DYTHRESHOLD, &item);
    EXPECT_EQ(item, 20);
}

TEST_F(Lifecycle, IniFileSetsLevelAndFolder)
{
    // 1073741826 is 0x40000002 written in decimal; the key matches in lower case too.
    WriteIni("debuglevel=1073741826\nDEBUGPATH=" + folder.path() + "\n");
    InitializeLib(nullptr);
    EXPECT_EQ(nDebugLevel, 0x40000002u);
    EXPECT_EQ(std::string(DebugPath), folder.path());
    // And the start-up lines went there.
    EXPECT_NE(Text("DebugLog.Log").find("Set to use Kwellan AO."), std::string::npos);
}

TEST_F(Lifecycle, IniValueRules)
{
    // The first step skips the leading '-' and reads 7. With "0x" the reading stops at the 'x'
    // after the 0. An oversized number is clamped to 2147483647. With every case, DebugPath keeps
    // its home default.
    const struct { const char* text; uint32_t level; bool folderKept; } cases[] = {
        {"DEBUGLEVEL = -7\n", 7, true},               // the first digit: 7
        {"DEBUGLEVEL=0x40000002\n", 0, true},         // hex reads as 0
        {"DEBUGPATH=\n", 0, true},                    // empty: the folder stays
        {" DEBUGLEVEL=3\n", 0, true},                 // leading blank: no match
        {"DEBUGLEVELX=4\n", 4, true},                 // only the start must match
        {"DEBUGLEVEL=99999999999\n", 2147483647, true},
    };
    for (const auto& c : cases) {
        WriteIni(c.text);
        InitializeLib(nullptr);
        EXPECT_EQ(nDebugLevel, c.level) << c.text;
        EXPECT_EQ(std::string(DebugPath).rfind("/home/", 0), 0u) << c.text;
        // Each case ends with TerminateLib, so the next InitializeLib starts from a count of 0 and
        // reads the file again.
        TerminateLib();
    }
}

TEST_F(Lifecycle, UntrustedIniFileIsIgnored)
{
    // The file is written with mode 0666, so anyone may write it, and its level is not applied.
    WriteIni("DEBUGLEVEL=9\n", 0666);
    InitializeLib(nullptr);
    EXPECT_EQ(nDebugLevel, 0u);
    TerminateLib();
    // Only root can hand the file to another owner, so this half runs only as root.
    if (geteuid() == 0) {  // as root: a file of another user
        WriteIni("DEBUGLEVEL=9\n");
        ASSERT_EQ(chown(folder.file("Lumenforge.ini").c_str(), 65534, 65534), 0);
        InitializeLib(nullptr);
        EXPECT_EQ(nDebugLevel, 0u);
    }
}

// "DEBUGPATH=" takes 10 of the first 259 characters, which leaves "/" and 248 'd's for the folder.
TEST_F(Lifecycle, IniFolderComesFromTheFirst259Characters)
{
    // A longer line is read in pieces; the first piece holds the key.
    WriteIni("DEBUGPATH=/" + std::string(300, 'd') + "\n");
    InitializeLib(nullptr);
    EXPECT_EQ(std::string(DebugPath), "/" + std::string(248, 'd'));
    // A folder text that does not fit DebugPath leaves it as it was.
    EXPECT_FALSE(LFSetDebugPath(("/" + std::string(255, 'd')).c_str()));
    EXPECT_EQ(std::string(DebugPath), "/" + std::string(248, 'd'));
}

TEST_F(Lifecycle, TerminateReleasesTrackedBlocksAndTheStreamList)
{
    InitializeLib(nullptr);
    // Allocating with function info puts the block on the tracked list, which TerminateLib must
    // empty.
    ASSERT_NE(ZTAllocateMemoryWithFunctionInfo(nullptr, 64, 0, reinterpret_cast<void*>(0x99),
                                               __LINE__, __FILE__), nullptr);
    // The node comes from calloc and its data from AllocateMemory, and it heads StreamLink;
    // TerminateLib must release both and clear the head.
    auto* node = static_cast<StreamNode*>(std::calloc(1, sizeof(StreamNode)));
    node->data = AllocateMemory(nullptr, 32, 0);
    StreamLink = node;
    TerminateLib();
    EXPECT_EQ(g_zt_sp_MM_Pid_Node, nullptr);
    EXPECT_EQ(StreamLink, nullptr);  // the leak check sees the rest
}

class IniReader : public DebugFolderTest {
protected:
    // The text is rewritten to t.ini before each read, so each call sees only the text it was
    // given.
    int32_t Read(const std::string& text, const char* section, const char* key, void* out,
                 int32_t* size, char type)
    {
        qtxtest::WriteFile(folder.file("t.ini"), text);
        return ReadIniFile(folder.file("t.ini").c_str(), section, key, out, size, type);
    }
};

TEST_F(IniReader, Sections)
{
    const std::string text =
        "Key=top\n[Other]\nKey=other\n[Main Settings]\nKEY=main\n[Third]\nKey=third\n";
    char out[32];
    int32_t size = sizeof out;
    // Section and key match without regard to case, and "main" matches "[Main Settings]" by its
    // start. On return, size holds the value's length of 4.
    ASSERT_EQ(Read(text, "main", "key", out, &size, 's'), 0);  // header starts with the name
    EXPECT_STREQ(out, "main");
    EXPECT_EQ(size, 4);
    // The previous read replaced size with a length, so the buffer's capacity is restored before
    // the next read.
    size = sizeof out;
    // Without a section, the lines before the first header count, so "top" is found ahead of the
    // sectioned keys.
    ASSERT_EQ(Read(text, nullptr, "key", out, &size, 's'), 0);  // no section: the first line
    EXPECT_STREQ(out, "top");
    size = sizeof out;
    // A missing section, an unknown type letter, a missing file and a null size all give
    // ERR_ILLEGALDATA.
    EXPECT_EQ(Read(text, "Missing", "key", out, &size, 's'), ERR_ILLEGALDATA);
    EXPECT_EQ(Read(text, nullptr, "key", out, &size, 'x'), ERR_ILLEGALDATA);
    EXPECT_EQ(ReadIniFile(folder.file("none.ini").c_str(), nullptr, "k", out, &size, 's'),
              ERR_ILLEGALDATA);
    EXPECT_EQ(ReadIniFile(folder.file("t.ini").c_str(), nullptr, "k", out, nullptr, 's'),
              ERR_ILLEGALDATA);
}

TEST_F(IniReader, ValuesTakeTheTextAfterTheLastEqualsSign)
{
    char out[32];
    int32_t size = sizeof out;
    // The line "=x" has no key and does not match; in "a=b" only the text after the last '=' is
    // kept.
    ASSERT_EQ(Read("=x\nkey=a=b\n", nullptr, "key", out, &size, 's'), 0);
    EXPECT_STREQ(out, "b");
    int32_t number = 0;
    size = 4;
    // The type 'i' with a size of 4 fills an int32_t, and "v12x" yields 12.
    ASSERT_EQ(Read("n=none\nn=v12x\n", nullptr, "n", &number, &size, 'i'), 0);
    EXPECT_EQ(number, 12);
}

TEST_F(IniReader, LongLinesAndTheCallersSize)
{
    // A 300-character line is read as two lines; neither holds the key.
    const std::string longLine = "A=" + std::string(298, 'v') + "\n";
    char out[LF_INI_LINE_SIZE];
    int32_t size = sizeof out;
    EXPECT_EQ(Read(longLine, nullptr, "B", out, &size, 's'), ERR_ILLEGALDATA);
    size = sizeof out;
    ASSERT_EQ(Read(longLine, nullptr, "A", out, &size, 's'), 0);
    // 259 characters minus the two of "A=" leaves 257.
    EXPECT_EQ(std::strlen(out), 257u);  // the rest of the first 259 characters

    // Never more than the caller's size.
    char small[5];
    std::memset(small, 'z', sizeof small);
    // With a size of 4, three characters and a terminator are written, small[4] keeps its 'z', and
    // size reports the 4.
    size = 4;
    ASSERT_EQ(Read("k=abcdefgh\n", nullptr, "k", small, &size, 's'), 0);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(small[4], 'z');
    EXPECT_EQ(size, 4);
}

class DebugMode : public DebugFolderTest {};

TEST_F(DebugMode, CreatesTheFolderPrivateAndAnswersExisting)
{
    const std::string target = folder.file("x");
    // The folder is created with mode 0700, and DebugPath gets a trailing '/'.
    EXPECT_EQ(SetDebugMode(2, target.c_str()), 0);
    EXPECT_EQ(std::string(DebugPath), target + "/");
    EXPECT_EQ(nDebugLevel, 2u);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An existing folder is refused, but the level is still applied and the path is left as it
    // was.
    EXPECT_EQ(SetDebugMode(3, (target + "/").c_str()), ERR_ILLEGALDATA);
    EXPECT_EQ(nDebugLevel, 3u);
    EXPECT_EQ(std::string(DebugPath), target + "/");
}

TEST_F(DebugMode, EmptyFolderSelectsTheLibrarysOwn)
{
    // An empty folder selects the folder of the code's own file, found here through
    // /proc/self/exe.
    EXPECT_EQ(SetDebugMode(2, ""), 0);
    // In this test program the library's code is the program itself.
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string expected(self);
    // Only the text after the last '/' is cut, so the expected folder keeps its trailing slash.
    expected.erase(expected.rfind('/') + 1);
    EXPECT_EQ(std::string(DebugPath), expected);
}

TEST_F(DebugMode, OverlongFolderIsRefusedWithTheLevelKept)
{
    const std::string before = DebugPath;
    // The level is set even though the 256-character folder is refused. SetFixedFolder answers 0
    // for a 301-character folder yet leaves DebugPath untouched.
    EXPECT_EQ(SetDebugMode(7, ("/" + std::string(255, 'd')).c_str()), ERR_ILLEGALDATA);
    EXPECT_EQ(nDebugLevel, 7u);
    EXPECT_EQ(std::string(DebugPath), before);
    EXPECT_EQ(SetFixedFolder(("/" + std::string(300, 'd')).c_str()), 0);
    EXPECT_EQ(std::string(DebugPath), before);
}

TEST(DebugSettings, SetFixedFolderFallsBackToTheWorkingFolder)
{
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A folder that does not exist makes DebugPath fall back to the working folder.
    DebugVarInitilize(4, "/no/such/folder");
    EXPECT_EQ(nDebugLevel, 4u);
    EXPECT_STREQ(DebugPath, cwd);
    // A plain TEST has no fixture to restore the globals, so they are reset here by hand.
    nDebugLevel = 0;
    DebugPath[0] = '\0';
}

TEST(DebugSettings, StringToDwordTable)
{
    // A "0x" prefix in either case reads hex. More than 8 hex digits, a value above 4294967295,
    // trailing junk, a sign or an empty text all give 0.
    const struct { const char* text; uint32_t value; } cases[] = {
        {"0xff", 255}, {"0XFF", 255}, {"0x", 0}, {"0x123456789", 0}, {"0xFFFFFFFF", 0xFFFFFFFF},
        {"0xg", 0}, {"12", 12}, {"12a", 0}, {"", 0}, {"4294967295", 4294967295u},
        {"4294967296", 0}, {"12345678901", 0}, {"-1", 0}, {"0", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(StringToDword(c.text), c.value) << c.text;
    EXPECT_EQ(StringToDword(nullptr), 0u);
}

TEST(DebugSettings, UserFolderCutsTheName)
{
    char buffer[LF_USER_PATH_SIZE];
    // Names are cut to 18 characters: "/home/" plus "abcdefghijklmnopqr".
    LFHomeFolderOf("alice", buffer);
    EXPECT_STREQ(buffer, "/home/alice");
    LFHomeFolderOf("abcdefghijklmnopqrstuvwxyz", buffer);
    EXPECT_STREQ(buffer, "/home/abcdefghijklmnopqr");  // 18 characters
    LFHomeFolderOf("", buffer);
    EXPECT_STREQ(buffer, "/home/");
    GetLinuxUserPath(buffer);
    EXPECT_EQ(std::string(buffer).rfind("/home/", 0), 0u);
}

TEST(DebugSettings, MapsParserTakesTheMappingThatHoldsTheAddress)
{
    // Only an executable mapping whose range holds the address and that names a file counts. Its
    // path is cut after the last '/', so 0x7f0000020000 falls in the second r-xp line and gives
    // "/usr/lib/sane/".
    const std::string maps =
        "00400000-00452000 r-xp 00000000 08:02 173521 /usr/bin/front\n"
        "7f0000000000-7f0000010000 r--p 00000000 08:02 1 /usr/lib/sane/libLumenforge.so.0.0.0\n"
        "7f0000010000-7f0000080000 r-xp 00010000 08:02 1 /usr/lib/sane/libLumenforge.so.0.0.0\n"
        "7f0000100000-7f0000200000 r-xp 00000000 00:00 0 \n";
    EXPECT_EQ(LFLibraryFolderFromMaps(maps, 0x7f0000020000), "/usr/lib/sane/");
    EXPECT_EQ(LFLibraryFolderFromMaps(maps, 0x00400010), "/usr/bin/");
    EXPECT_EQ(LFLibraryFolderFromMaps(maps, 0x7f0000005000), "");  // not executable
    EXPECT_EQ(LFLibraryFolderFromMaps(maps, 0x7f0000150000), "");  // no file
    EXPECT_EQ(LFLibraryFolderFromMaps("garbage\n", 1), "");
}

TEST(DebugSettings, GetCurrentPathCopiesAtMostSizeMinusOne)
{
    char buffer[6];
    std::memset(buffer, 'z', sizeof buffer);
    // A 6-byte buffer receives 5 characters and a terminator, and the count returned is 5.
    const int32_t n = GetCurrentPath(sizeof buffer, buffer);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(buffer[5], '\0');
    EXPECT_EQ(buffer[0], '/');
}

TEST(PlatformStubs, FixedAnswers)
{
    EXPECT_EQ(IsMMX(), 0);
    EXPECT_EQ(GetTWAINDebugMode(), 1);
    EXPECT_EQ(LFExceptionFilter(nullptr), 0);
    LFAddExceptionString("ignored");
    LF_STATUS status = -5;
    // The status starts at -5, so reading 0 shows that IdentifyProductSetting wrote it.
    EXPECT_EQ(IdentifyProductSetting("0A01", "file", &status), 0);
    EXPECT_EQ(status, 0);
}

}  // namespace
