// Star patterns and the removal of old files by pattern.
#include "frame/debug.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FilePattern, IsMatchTable)
{
    // The cases show that a pattern without a star rejects a longer text ("abc" against "abcd"),
    // and that the pieces between stars must appear in the text in pattern order.
    const struct { const char* pattern; const char* text; int32_t match; } cases[] = {
        {"*", "anything", 1},
        {"a", "a", 1},
        {"a", "b", 0},
        {"abc", "abc", 1},
        {"abc", "abcd", 0},
        {"*.log", "a.log", 1},
        {"*.log", "a.txt", 0},
        {"abc*", "xxabcyy", 1},   // the first piece is not tied to the start
        {"*a*b", "ba", 0},
        {"*a*b", "ab", 1},
        {"a*c", "abc", 1},
        {"a*c", "abd", 0},
        {"*b*a", "ab", 0},        // a later piece may not lie before an earlier one
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

TEST(FilePattern, FindFileSplitsAtTheFirstDot)
{
    // "x.tar.log" splits into "x" and "tar.log", so "*.log" misses it while "*.*" matches. A
    // dotless "*" matches no dotted name here.
    EXPECT_EQ(FindFile("*.log", "x.log"), 1);
    EXPECT_EQ(FindFile("*.log", "x.tar.log"), 0);
    EXPECT_EQ(FindFile("*.*", "x.tar.log"), 1);
    EXPECT_EQ(FindFile("*", "x.log"), 0);
    EXPECT_EQ(FindFile("*.log", "README"), 0);
}

TEST(FilePattern, EraseFileExRemovesOnlyMatchingRegularFiles)
{
    // a.log is the only regular file that matches. The link l.log and the folder d.log also match
    // "*.log" but are not regular files. b.txt and keep do not match at all.
    qtxtest::TempDir dir;
    qtxtest::WriteFile(dir.file("a.log"), std::string("x"));
    qtxtest::WriteFile(dir.file("b.txt"), std::string("x"));
    qtxtest::WriteFile(dir.file("keep"), std::string("x"));
    ASSERT_EQ(symlink(dir.file("keep").c_str(), dir.file("l.log").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("d.log").c_str(), 0700), 0);

    // The pattern carries the folder path, and its length is passed alongside it as a separate
    // argument.
    const std::string pattern = dir.path() + "/*.log";
    // Files changed today are 0 days old: kept at 1, removed at 0.
    EXPECT_EQ(EraseFileEx(pattern.c_str(), static_cast<int32_t>(pattern.size()), 1), 0);
    EXPECT_EQ(access(dir.file("a.log").c_str(), F_OK), 0);
    // With an age limit of 0, today's a.log goes, and the call still returns 0.
    EXPECT_EQ(EraseFileEx(pattern.c_str(), static_cast<int32_t>(pattern.size()), 0), 0);
    EXPECT_NE(access(dir.file("a.log").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.file("b.txt").c_str(), F_OK), 0);
    struct stat st;
    // lstat inspects the link itself rather than its target, so this proves the link was not
    // removed. The target keep is checked separately below.
    EXPECT_EQ(lstat(dir.file("l.log").c_str(), &st), 0) << "links are left alone";
    EXPECT_EQ(access(dir.file("d.log").c_str(), F_OK), 0);
    EXPECT_EQ(access(dir.file("keep").c_str(), F_OK), 0);
}

TEST(FilePattern, EraseFileExRefusals)
{
    // Each of three inputs is refused with -1: a length of 1001, a pattern with no folder part,
    // and a folder that does not exist.
    EXPECT_EQ(EraseFileEx("/tmp/*.log", 1001, 0), -1);
    EXPECT_EQ(EraseFileEx("*.log", 5, 0), -1);
    EXPECT_EQ(EraseFileEx("/no/such/folder/*.log", 21, 0), -1);
}

}  // namespace
