// The debug log against the real /tmp/DrvLog. The program runs in a private
// mount namespace (tests/harness/ns-run --drvlog), where /tmp/DrvLog is a
// fresh test folder; outside one every test skips, so the host's folder is
// never touched.
#include "support/DbgPrint.h"
#include "support/DebugLog.h"
#include "support/KwThread.h"
#include "support/TrustedPath.h"
#include "DrvLogTest.h"
#include "TestLine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace drvlogtest;
// Used as the owner and group for folders and files that must belong to a user other than the one
// running the test.
constexpr uid_t kNobody = 65534;
// The first line's log opens with a banner of four lines; the second's has
// none.
constexpr size_t kBannerLines = ByLine<size_t>(4, 0);

// Lines of a log file, each without its CR LF; false when a line lacks it.
std::vector<std::string> Lines(const std::string &text, bool *allCrLf)
{
    // Splits on '\n', so text that ends in CR LF yields no empty last line. A piece without '\n'
    // at the end is still kept, and it, an empty line or a line whose last character is not '\r'
    // clears the flag. For example, "a\r\nb" gives {"a", "b"} with the flag false.
    std::vector<std::string> lines;
    *allCrLf = true;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            *allCrLf = false;
            lines.push_back(text.substr(start));
            break;
        }
        std::string line = text.substr(start, end - start);
        if (line.empty() || line.back() != '\r')
            *allCrLf = false;
        else
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The message part of a line: after "pid-tid:ms.mmm : " (the indentation
// stays with the message).
std::string Message(const std::string &line)
{
    // The prefix is a hex process id, a dash, a hex thread id, a colon and the milliseconds. %n
    // must end exactly at " : ", and the character four places before it must be '.', which
    // requires three decimals. For "1a2b-7f00:12.345 : hi", 16 characters are used, " : " is at 16
    // and the '.' at 12, so the result is "hi".
    const size_t end = line.find(" : ");
    unsigned pid;
    unsigned long tid;
    double ms;
    int used = 0;
    if (end == std::string::npos ||
        std::sscanf(line.c_str(), "%x-%lx:%lf%n", &pid, &tid, &ms, &used) != 3 ||
        static_cast<size_t>(used) != end || line[end - 4] != '.')
        return "<no prefix>";
    return line.substr(end + 3);
}

class DebugLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!InPrivateDrvLog())
            GTEST_SKIP() << "needs the private /tmp/DrvLog of tests/harness/ns-run";
        // No log object from an earlier test may still be open while the folder is reset.
        TerminateDbg();
        ASSERT_TRUE(ResetDrvLog()); // a clean, trusted folder for every test
    }

    // Every test ends with the log closed, so the next InitializeDbg reads its own configuration.
    void TearDown() override { TerminateDbg(); }

    static void Configure(const std::string &text) { ASSERT_TRUE(Spit(kDrvLog + "/Debug.conf", text)); }
    static std::string Log() { return Slurp(kDrvLog + "/KWDrv.txt"); }
};

} // namespace

// Without a Debug.conf, printing returns 0 and no log file is created, not even the banner.
TEST_F(DebugLog, NoConfigurationWritesNothing)
{
    InitializeDbg();
    EXPECT_EQ(DbgPrintf(1, "hello %d", 1), 0);
    TerminateDbg();
    EXPECT_FALSE(Exists(kDrvLog + "/KWDrv.txt"));
}

TEST_F(DebugLog, DirectModeLinesEndInCrLfWithPrefixes)
{
    Configure("DebugLevel 1\nBufferedLog 0\n");
    InitializeDbg();
    EXPECT_GT(DbgPrintf(1, "=> KWStartScan -------> HDevice = %d", 3), 0);
    // A message above the configured level returns 0 and writes nothing.
    EXPECT_EQ(DbgPrintf(2, "a detail"), 0); // above the level: dropped
    // Twenty bytes make two dump lines: sixteen after offset 0000, then four after offset 0010,
    // each byte in two hex digits followed by a space.
    DbgDump(1, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14", 20);
    TerminateDbg();

    bool crlf;
    const std::vector<std::string> lines = Lines(Log(), &crlf);
    EXPECT_TRUE(crlf);
    // With a banner the message is the fifth line; without one it is the first.
    const size_t at = kBannerLines;
    ASSERT_EQ(lines.size(), at + 1u + 2u); // banner, the line, two dump lines
    // Only a log that has a banner is checked for its start marker, a date of six numbers and the
    // process id in hex.
    if (at != 0) {
        EXPECT_EQ(Message(lines[0]), "============Debug Start============");
        int date[6];
        EXPECT_EQ(std::sscanf(Message(lines[1]).c_str(), "Date: %d/%d/%d %d:%d:%d", &date[0],
                              &date[1], &date[2], &date[3], &date[4], &date[5]),
                  6)
            << lines[1];
        EXPECT_GE(date[0], 2000);
        char pid[32];
        std::snprintf(pid, sizeof pid, "Process ID: %x", static_cast<unsigned>(getpid()));
        EXPECT_EQ(Message(lines[2]), pid);
    }
    EXPECT_EQ(Message(lines[at]), "=> KWStartScan -------> HDevice = 3");
    EXPECT_EQ(Message(lines[at + 1]), "0000 : 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 ");
    EXPECT_EQ(Message(lines[at + 2]), "0010 : 11 12 13 14 ");
    // The line must begin with the process id and the thread id in hex, joined by a dash and
    // followed by a colon; rfind at 0 tests only a prefix.
    char idPrefix[64];
    std::snprintf(idPrefix, sizeof idPrefix, "%x-%lx:", static_cast<unsigned>(getpid()),
                  static_cast<unsigned long>(pthread_self()));
    EXPECT_EQ(lines[at].rfind(idPrefix, 0), 0u) << lines[at];

    struct stat st;
    ASSERT_EQ(stat((kDrvLog + "/KWDrv.txt").c_str(), &st), 0);
    // Only the owner may read or write the log file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DebugLog, SavePathWithoutSlashAndLevelTwo)
{
    ASSERT_EQ(mkdir((kDrvLog + "/x").c_str(), 0700), 0);
    // The comment line and the unknown "Other" key are ignored, and a trailing slash is added to a
    // save path that lacks one.
    Configure("# comment line\nDebugLevel 2\nSavePath /tmp/DrvLog/x\nOther 9\n");
    InitializeDbg();
    EXPECT_STREQ(szSavePath, "/tmp/DrvLog/x/");
    EXPECT_STREQ(szLogFile, "/tmp/DrvLog/x/KWDrv.txt");
    DbgPrintf(2, "detail %s", "kept");
    TerminateDbg();
    // With a save path, nothing goes to the default folder.
    EXPECT_FALSE(Exists(kDrvLog + "/KWDrv.txt"));
    const std::string log = Slurp(kDrvLog + "/x/KWDrv.txt");
    EXPECT_NE(log.find("detail kept\r\n"), std::string::npos);
}

TEST_F(DebugLog, LongLinesAreCutAndPercentInTextIsPlain)
{
    Configure("DebugLevel 1\nBufferedLog 0\n");
    InitializeDbg();
    const std::string longText(1000, 'L');
    // A 1000-character message is cut: the written line, prefix and CR LF included, is 255 bytes,
    // the count returned here, so 253 bytes remain once Lines strips the CR LF.
    const int n = DbgPrintf(1, "%s", longText.c_str());
    EXPECT_EQ(n, 255);
    ASSERT_NE(pDbg, nullptr);
    // Print writes its text as it is, not as a format, so %s and %n come out literally.
    pDbg->Print(1, "100% %s %n done");
    TerminateDbg();

    bool crlf;
    const std::vector<std::string> lines = Lines(Log(), &crlf);
    EXPECT_TRUE(crlf);
    ASSERT_EQ(lines.size(), kBannerLines + 2u);
    EXPECT_EQ(lines[kBannerLines].size(), 253u);
    EXPECT_EQ(Message(lines[kBannerLines + 1]), "100% %s %n done");
}

// A second InitializeDbg keeps the first object, its level and its path, even though the
// configuration now names other ones.
TEST_F(DebugLog, SecondInitializeChangesNothing)
{
    Configure("DebugLevel 1\n");
    InitializeDbg();
    CDbgPrint *first = pDbg;
    Configure("DebugLevel 2\nSavePath /nonexistent\n");
    InitializeDbg();
    EXPECT_EQ(pDbg, first);
    EXPECT_EQ(gdwDebugLevel, 1u);
    // With no SavePath, the default folder with a trailing slash is used.
    EXPECT_STREQ(szSavePath, "/tmp/DrvLog/");
}

TEST_F(DebugLog, ThreadColumnsIndentAndNinthThreadGetsNone)
{
    Configure("DebugLevel 1\nBufferedLog 0\n");
    InitializeDbg();
    // Seven more columns after the creator's.
    for (unsigned long id = 1; id <= 7; ++id)
        EXPECT_TRUE(DbgNewThread(id)) << id;
    // The creator holds one column and ids 1 to 7 take the others, so an eighth new id is refused.
    EXPECT_FALSE(DbgNewThread(8));
    // Deleting frees a column only once, and the freed column can then be taken by a new id.
    EXPECT_TRUE(DbgDelThread(3));
    EXPECT_FALSE(DbgDelThread(3));
    EXPECT_TRUE(DbgNewThread(GetCurrentKwThreadId() + 1));
    // A registered id's message is indented after the prefix (20 spaces for id 5 here); an id with
    // no column, such as 99, gets no indentation.
    pDbg->ThreadPrintf(5, 1, "col5");
    pDbg->ThreadPrintf(99, 1, "nocol");
    TerminateDbg();
    const std::string log = Log();
    EXPECT_NE(log.find(" : " + std::string(20, ' ') + "col5\r\n"), std::string::npos);
    EXPECT_NE(log.find(" : nocol\r\n"), std::string::npos);
}

// Several threads log lines of varying length through the ring, around
// many wraps; after TerminateDbg every line is whole, in per-thread order,
// and none is missing.
TEST_F(DebugLog, RingKeepsEveryLineWholeAndInOrder)
{
    // BufferedLog 1 sends the lines through the ring instead of writing each one on the spot.
    Configure("DebugLevel 2\nBufferedLog 1\n");
    InitializeDbg();
    constexpr int kThreads = 6;
    constexpr int kLinesPerThread = 4000;
    struct Worker {
        int index;
        pthread_t thread;
    } workers[kThreads];
    auto body = [](void *arg) -> void * {
        const int index = static_cast<Worker *>(arg)->index;
        // Each worker takes a column for its own id and gives it back before it returns.
        DbgNewThread(GetCurrentKwThreadId());
        for (int n = 0; n < kLinesPerThread; ++n) {
            // 0 to 299 padding characters: some lines get cut at 255 bytes.
            const int pad = (n * 37 + index * 101) % 300;
            DbgPrintf(2, "T%d N%d %.*s", index, n, pad,
                      "ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
                      "ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
                      "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp");
        }
        DbgDelThread(GetCurrentKwThreadId());
        return nullptr;
    };
    for (int i = 0; i < kThreads; ++i) {
        workers[i].index = i;
        ASSERT_TRUE(CreateKwThread(&workers[i].thread, body, &workers[i], nullptr));
    }
    for (Worker &w : workers)
        WaitKwThread(&w.thread);
    // The log is read only after TerminateDbg, once every line from the ring has been written.
    TerminateDbg();

    bool crlf;
    const std::vector<std::string> lines = Lines(Log(), &crlf);
    EXPECT_TRUE(crlf);
    // One line per call and no more proves that no line went missing and none was split.
    ASSERT_EQ(lines.size(), kBannerLines + kThreads * kLinesPerThread);
    std::map<int, int> next;
    for (size_t i = kBannerLines; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size() + 2, 255u);
        const std::string message = Message(lines[i]);
        int thread = -1, seq = -1, used = 0;
        // The leading space of the format skips the column indentation, and %n marks where the
        // padding starts; the rest must be nothing but 'p'.
        ASSERT_EQ(std::sscanf(message.c_str(), " T%d N%d %n", &thread, &seq, &used), 2)
            << "line " << i << ": " << lines[i];
        ASSERT_EQ(message.find_first_not_of('p', used), std::string::npos) << lines[i];
        // A thread's first entry in the map is 0, so each thread's numbers must run 0, 1, 2 and so
        // on without a gap.
        ASSERT_EQ(seq, next[thread]) << "thread " << thread;
        next[thread] = seq + 1;
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(next[t], kLinesPerThread);
}

// Nothing is written where another user could have placed or redirected
// the folder or the files.
TEST_F(DebugLog, UntrustedFoldersAndFilesGetNothing)
{
    // Each case breaks trust in one way, names the file in which "secret" must not appear, and
    // says whether raw dumps must be refused.
    const std::string target = kDrvLog + "/target";
    const struct {
        const char *name;
        std::function<void()> arrange;
        std::string checkFile;
        bool folderUntrusted;
    } cases[] = {
        {"folder owned by another user",
         [] { ASSERT_EQ(chown(kDrvLog.c_str(), kNobody, kNobody), 0); }, "/KWDrv.txt", true},
        {"world-writable folder", [] { ASSERT_EQ(chmod(kDrvLog.c_str(), 0777), 0); }, "/KWDrv.txt", true},
        {"group-writable configuration",
         [] { ASSERT_EQ(chmod((kDrvLog + "/Debug.conf").c_str(), 0664), 0); }, "/KWDrv.txt", true},
        {"configuration owned by another user",
         [] { ASSERT_EQ(chown((kDrvLog + "/Debug.conf").c_str(), kNobody, kNobody), 0); },
         "/KWDrv.txt", true},
        {"log file is a symlink",
         [target] {
             ASSERT_TRUE(Spit(target, "untouched"));
             ASSERT_EQ(symlink(target.c_str(), (kDrvLog + "/KWDrv.txt").c_str()), 0);
         },
         "/target", false},
        {"save folder is a symlink",
         [] {
             ASSERT_EQ(mkdir((kDrvLog + "/real").c_str(), 0700), 0);
             ASSERT_EQ(symlink((kDrvLog + "/real").c_str(), (kDrvLog + "/link").c_str()), 0);
             ASSERT_TRUE(Spit(kDrvLog + "/Debug.conf", "DebugLevel 1\nSavePath /tmp/DrvLog/link\nBufferedLog 0\n"));
         },
         "/real/KWDrv.txt", true},
        {"save folder owned by another user",
         [] {
             ASSERT_EQ(mkdir((kDrvLog + "/other").c_str(), 0755), 0);
             ASSERT_EQ(chown((kDrvLog + "/other").c_str(), kNobody, kNobody), 0);
             ASSERT_TRUE(Spit(kDrvLog + "/Debug.conf", "DebugLevel 1\nSavePath /tmp/DrvLog/other/\nBufferedLog 0\n"));
         },
         "/other/KWDrv.txt", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again for each case, so each one starts from a closed log and a fresh folder.
        SetUp();
        // The configuration is written before arrange, so the cases that change its mode or owner
        // act on it, and the save-folder cases can replace it.
        Configure("DebugLevel 1\nBufferedLog 0\n");
        c.arrange();
        InitializeDbg();
        DbgPrintf(1, "secret");
        // Raw dumps follow the folder: a symlinked log file alone leaves the folder trusted, so
        // the raw append still succeeds there.
        EXPECT_EQ(AppendDebugRawFile("SN-IORawFront001.raw", "raw", 3), !c.folderUntrusted);
        TerminateDbg();
        const std::string written = Slurp(kDrvLog + c.checkFile);
        EXPECT_EQ(written.find("secret"), std::string::npos);
        if (c.folderUntrusted) {
            EXPECT_FALSE(Exists(kDrvLog + "/SN-IORawFront001.raw"));
            EXPECT_FALSE(Exists(kDrvLog + "/real/SN-IORawFront001.raw"));
            EXPECT_FALSE(Exists(kDrvLog + "/other/SN-IORawFront001.raw"));
        }
        // A symlinked log file's target keeps its content.
        if (c.checkFile == "/target") {
            EXPECT_EQ(written, "untouched");
        }
    }
}

TEST_F(DebugLog, RawDumpsStayInsideTheSaveFolder)
{
    Configure("DebugLevel 3\nBufferedLog 0\n");
    InitializeDbg();
    char serial[65];
    // Going by the sanitising rules tested elsewhere, the leading dot, the slashes and the space
    // become underscores, which turns "../evil/SN 1" into "_._evil_SN_1".
    SanitizeFileNamePart("../evil/SN 1", serial, sizeof serial);
    char name[128];
    std::snprintf(name, sizeof name, "%s-IORawFront%03d.raw", serial, 1);
    // A second append adds to the same file rather than replacing it.
    EXPECT_TRUE(AppendDebugRawFile(name, "abc", 3));
    EXPECT_TRUE(AppendDebugRawFile(name, "def", 3));
    EXPECT_EQ(Slurp(kDrvLog + "/" + name), "abcdef");
    EXPECT_TRUE(DeleteDebugRawFile(name));
    EXPECT_FALSE(Exists(kDrvLog + "/" + name));

    // A name that climbs out of the save folder or starts with a dot is refused, and nothing is
    // written.
    EXPECT_FALSE(AppendDebugRawFile("../escape.raw", "x", 1));
    EXPECT_FALSE(AppendDebugRawFile(".hidden", "x", 1));
    EXPECT_FALSE(Exists("/tmp/escape.raw"));

    // kSaveAnew replaces the content, so the second save leaves just "9", and the file is again
    // readable only by its owner.
    ASSERT_TRUE(CDbgPrint::DebugSaveFileBin("anew.raw", "12345", 5,
                                            CDbgPrint::kSaveRelative | CDbgPrint::kSaveAnew));
    ASSERT_TRUE(CDbgPrint::DebugSaveFileBin("anew.raw", "9", 1,
                                            CDbgPrint::kSaveRelative | CDbgPrint::kSaveAnew));
    EXPECT_EQ(Slurp(kDrvLog + "/anew.raw"), "9");
    struct stat st;
    ASSERT_EQ(stat((kDrvLog + "/anew.raw").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
