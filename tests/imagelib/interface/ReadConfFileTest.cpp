// ReadConfFile on /tmp/DrvLog/Debug.conf; run by ns-run, where that folder
// is a test folder of the build tree.
#include "interface/Interface.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Every test rewrites this file before it reads it, and the last test deletes it.
const char* const kConf = "/tmp/DrvLog/Debug.conf";

// Replaces the file's content with text and then sets its permission bits. The default is owner
// read and write. A failed open or chmod ends only this helper through ASSERT, not the test that
// called it.
void WriteConf(const std::string& text, mode_t mode = 0600)
{
    FILE* f = std::fopen(kConf, "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    ASSERT_EQ(chmod(kConf, mode), 0);
}

TEST(ReadConfFile, KeysAndTypes)
{
    // The key line has tabs and spaces around it and a word after its value. Later lines ask for
    // it as "debuglevel" and ask for "Mask" as "MASK", so the expected results depend on
    // case-insensitive key matching.
    WriteConf("# comment\n\t DebugLevel \t 3 trailing\nSavePath /var/log/x\nMask 0x1F\nEmpty\n");
    int32_t number = -1;
    EXPECT_EQ(ReadConfFile("debuglevel", &number, 0, sizeof number), 0);
    EXPECT_EQ(number, 3);
    uint32_t word = 0;
    EXPECT_EQ(ReadConfFile("MASK", &word, 2, sizeof word), 0);
    EXPECT_EQ(word, 0x1Fu);
    char text[32];
    EXPECT_EQ(ReadConfFile("SavePath", text, 1, sizeof text), 0);
    EXPECT_STREQ(text, "/var/log/x");
    // The buffer is filled with 'z' first, so the empty result shows that the call wrote a
    // terminator and did not just leave the buffer as it was.
    std::memset(text, 'z', sizeof text);
    EXPECT_EQ(ReadConfFile("Empty", text, 1, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(ReadConfFile("Missing", text, 1, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

TEST(ReadConfFile, TooLongTextIsCutAndReported)
{
    WriteConf("SavePath /var/log/x\n");
    char text[8];
    // The value "/var/log/x" has 10 characters but the buffer holds 8 bytes. The call keeps the
    // first 7 characters plus a terminator and returns -1015.
    EXPECT_EQ(ReadConfFile("SavePath", text, 1, sizeof text), -1015);
    EXPECT_STREQ(text, "/var/lo");
}

TEST(ReadConfFile, UntrustedOrMissingFileReadsAsEmpty)
{
    // With mode 0666 anyone can write the file. The key it holds is then not read: the call
    // returns 0 and gives 0, the same as for the deleted file below.
    WriteConf("DebugLevel 3\n", 0666);
    int32_t number = -1;
    EXPECT_EQ(ReadConfFile("DebugLevel", &number, 0, sizeof number), 0);
    EXPECT_EQ(number, 0);
    unlink(kConf);
    number = -1;
    EXPECT_EQ(ReadConfFile("DebugLevel", &number, 0, sizeof number), 0);
    EXPECT_EQ(number, 0);
}

}  // namespace
