// Log files, TIFF hooks, the bar chart and the escaping formatters of the
// utility module, in a private 0700 debug folder (a shared, world-writable
// one is refused).
#include "frame/Public.h"
#include "frame/ZTlogDebug.h"
#include "frame/tiff.h"

#include "DebugFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Exercises the debug utilities inside a folder set up by DebugFolderTest: narrow and wide log
// appends, the TIFF save hooks and dump names, the histogram chart, and the ZTprintf formatters
// that double each '%'. UseFolder points the utilities at a folder, and Text and Exists read back
// what landed there; log names get a leading backslash inside the folder. FakeIconv takes the
// place of the charset converter so that open and conversion failures can be forced and each open
// checked against a close. The chart tests swap the wide TIFF hook for Chart::Capture, which
// copies the 1001-wide image so that each pixel can be compared with bars over a gridded
// background.
class ZTLogFileTest : public DebugFolderTest {};

TEST_F(ZTLogFileTest, NarrowLinesGoToBackslashNameInsideTheFolder)
{
    // With or without the final "/", the folder is the same.
    for (const std::string& form : {folder.path() + "/", folder.path()}) {
        UseFolder(form);
        EXPECT_EQ(ZTAppendAsciiLineToLogFileA("a.txt", "tg", 1, "n=%d", 5), ZT_OK);
        EXPECT_EQ(ZTAppendAsciiToLogFileA("a.txt", "tg", 0, "%s|", "plain"), ZT_OK);
    }
    // Both folder forms wrote into one file, so the pair of lines appears twice; the line form
    // adds "[tag_y] " and a newline, the plain form neither.
    EXPECT_EQ(Text("\\a.txt"), "[tg_y] n=5\nplain|[tg_y] n=5\nplain|");
    struct stat st;
    ASSERT_EQ(stat(folder.file("\\a.txt").c_str(), &st), 0);
    // The log is created with read and write for its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ZTLogFileTest, LongLinesAreCutKeepingTheNewline)
{
    const std::string longText(400, 'x');
    ASSERT_EQ(ZTAppendAsciiLineToLogFileA("b.txt", "t", 1, "%s", longText.c_str()), ZT_OK);
    ASSERT_EQ(ZTAppendAsciiToLogFileA("c.txt", "t", 0, "%s", longText.c_str()), ZT_OK);
    // The line form keeps 254 bytes before its newline: the 6-byte "[t_y] " prefix leaves room for
    // 248 x's.
    EXPECT_EQ(Text("\\b.txt"), "[t_y] " + std::string(254 - 6, 'x') + "\n");
    // The plain form, with no prefix and no newline, keeps 255 characters.
    EXPECT_EQ(Text("\\c.txt"), std::string(255, 'x'));
}

TEST_F(ZTLogFileTest, RefusedFoldersAndPaths)
{
    // A folder others may write to.
    const std::string shared = folder.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // Made 0700 and then widened by chmod, so the final mode does not depend on the umask.
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    UseFolder(shared + "/");
    EXPECT_EQ(ZTAppendAsciiLineToLogFileA("a.txt", "t", 1, "x"), ZT_FILE_OPEN_FAILED);
    EXPECT_EQ(ZTAppendAsciiLineToLogFileW("a.txt", "t", 1, L"x"), ZT_FILE_OPEN_FAILED);
    // Both forms refuse before creating anything: no log appears under the shared folder.
    EXPECT_NE(access((shared + "/\\a.txt").c_str(), F_OK), 0);

    // A missing folder, a log that is a symbolic link, a path past 255 bytes.
    UseFolder(folder.file("missing"));
    EXPECT_EQ(ZTAppendAsciiToLogFileA("a.txt", "t", 0, "x"), ZT_FILE_OPEN_FAILED);
    UseFolder(folder.path());
    // The log name is a symbolic link to a file that does not exist; following it would create
    // target, which the check after the call rules out.
    ASSERT_EQ(symlink(folder.file("target").c_str(), folder.file("\\link.txt").c_str()), 0);
    EXPECT_EQ(ZTAppendAsciiToLogFileA("link.txt", "t", 0, "x"), ZT_FILE_OPEN_FAILED);
    EXPECT_FALSE(Exists("target"));
    // The two names differ in length by one byte and sit on either side of the limit: the longer
    // is refused, the shorter is written.
    const std::string longName(255 - folder.path().size(), 'n');
    EXPECT_EQ(ZTAppendAsciiToLogFileA(longName.c_str(), "t", 0, "x"), ZT_FILE_OPEN_FAILED);
    const std::string fitting(254 - folder.path().size(), 'n');
    EXPECT_EQ(ZTAppendAsciiToLogFileA(fitting.c_str(), "t", 0, "x"), ZT_OK);
    EXPECT_EQ(Text("\\" + fitting), "x");
}

TEST_F(ZTLogFileTest, WideLinesAreUtf8InTheSameFile)
{
    // A narrow tag with a wide format, appended to one file; é is written as its two UTF-8 bytes.
    ASSERT_EQ(ZTAppendAsciiLineToLogFileW("a.txt", "t%g", 1, L"%ls=%d", L"\u00e9", 3), ZT_OK);
    ASSERT_EQ(ZTAppendAsciiToLogFileW("a.txt", "t", 0, L"end"), ZT_OK);
    // The tag goes through the escaping formatter, so its '%' is doubled.
    EXPECT_EQ(Text("\\a.txt"), "[t%%g_y] \xC3\xA9=3\nend");
}

// A converter that fails where asked and counts what it opened and closed.
struct FakeIconv {
    // The switches and counters are static so that the plain function pointers in kFake can reach
    // them.
    static inline bool failOpen = false;
    static inline bool failConvert = false;
    static inline int opened = 0;
    static inline int closed = 0;
    static iconv_t Open(const char* to, const char* from)
    {
        if (failOpen)
            return reinterpret_cast<iconv_t>(-1);
        ++opened;
        return iconv_open(to, from);
    }
    static size_t Convert(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft)
    {
        if (failConvert)
            return static_cast<size_t>(-1);
        return iconv(cd, in, inLeft, out, outLeft);
    }
    static int Close(iconv_t cd)
    {
        ++closed;
        return iconv_close(cd);
    }
};

class ZTCharsetTest : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        // Reset for each test, since static members keep their values from one test to the next.
        FakeIconv::failOpen = FakeIconv::failConvert = false;
        FakeIconv::opened = FakeIconv::closed = 0;
        ZTSetCharsetConverter(&kFake);
    }
    void TearDown() override
    {
        // The default converter and save hook are restored so later tests do not see the fake.
        ZTSetCharsetConverter(nullptr);
        ZTReplaceSaveTiffFunctionW(nullptr);
        DebugFolderTest::TearDown();
    }
    static constexpr ZTCharsetConverter kFake = {FakeIconv::Open, FakeIconv::Convert,
                                                 FakeIconv::Close};
};

// Counts calls to the wide save hook; it must stay 0 when conversion fails.
int ChartsSeen = 0;
int CountChart(const void*, int, int, int, int, int, const wchar_t*)
{
    return ++ChartsSeen;
}

TEST_F(ZTCharsetTest, ConverterFailuresAreReportedAndClosed)
{
    const int values[2] = {0, 10};
    ZTReplaceSaveTiffFunctionW(CountChart);
    struct Case {
        bool failOpen;
        int expected;
        int closes;
    };
    // A failed open leaves nothing to close; a conversion that fails after a good open needs one
    // close for each call.
    const Case cases[] = {{true, ZT_CONVERTER_OPEN_FAILED, 0}, {false, ZT_CONVERSION_FAILED, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        FakeIconv::failOpen = c.failOpen;
        FakeIconv::failConvert = !c.failOpen;
        FakeIconv::opened = FakeIconv::closed = 0;
        EXPECT_EQ(ZTAppendAsciiLineToLogFileW("a.txt", "t", 1, L"x"), c.expected);
        EXPECT_EQ(ZTAppendAsciiToLogFileW("a.txt", "t", 0, L"x"), c.expected);
        EXPECT_EQ(ZTHistogramOfIntDataAD(values, 2, 0, 2, 0, 1, 0, 0, 0, "c.tif"), c.expected);
        EXPECT_EQ(FakeIconv::closed, FakeIconv::opened);
        // Three calls per case give 0 or 3 closes, and every open is matched by a close.
        EXPECT_EQ(FakeIconv::closed, 3 * c.closes);
    }
    // Neither case left a log file or passed a chart to the hook.
    EXPECT_FALSE(Exists("\\a.txt"));
    EXPECT_EQ(ChartsSeen, 0);
}

TEST_F(ZTCharsetTest, BigFiveNamesConvert)
{
    // "中" in BIG5 is A4 A4.
    wchar_t wide[ZT_WIDE_NAME_SIZE];
    ASSERT_EQ(ZTBig5ToWide("a\xA4\xA4.tif", wide, ZT_WIDE_NAME_SIZE), ZT_OK);
    EXPECT_EQ(std::wstring(wide), L"a\u4E2D.tif");
    // One converter was opened and closed for the conversion.
    EXPECT_EQ(FakeIconv::closed, 1);
    // 260 wide characters hold 259 and the terminator.
    EXPECT_EQ(ZTBig5ToWide(std::string(259, 'a').c_str(), wide, ZT_WIDE_NAME_SIZE), ZT_OK);
    EXPECT_EQ(ZTBig5ToWide(std::string(260, 'a').c_str(), wide, ZT_WIDE_NAME_SIZE),
              ZT_CONVERSION_FAILED);
    // One close for each conversion, whether it succeeded or failed: three calls so far.
    EXPECT_EQ(FakeIconv::closed, 3);
}

class ZTTiffTest : public DebugFolderTest {};

TEST_F(ZTTiffTest, DumpNames)
{
    struct Case {
        std::string folder;
        int index;
        const char* name;
        std::string expected;
    };
    const std::string f = folder.path();
    // Index 7 is padded to four digits, 12345 is kept whole and -1 drops the prefix; an empty
    // folder gives a bare name and a null name gives empty text.
    const Case cases[] = {
        {f + "/", 7, "x.tif", f + "/0007_x.tif"}, {f, 7, "x.tif", f + "/0007_x.tif"},
        {f + "/", -1, "x.tif", f + "/x.tif"},     {f + "/", 12345, "x.tif", f + "/12345_x.tif"},
        {"", 7, "x.tif", "0007_x.tif"},           {f + "/", 7, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        UseFolder(c.folder);
        char buffer[ZT_TEXT_SIZE];
        EXPECT_EQ(std::string(ZTNameLogTiffFullNameA(buffer, c.index, c.name)), c.expected);
    }
    // One byte past the 256 (terminator included) gives an empty text.
    UseFolder(f + "/");
    char buffer[ZT_TEXT_SIZE];
    // Sized so that folder, "/", the 5-byte "0007_" prefix and the name come to 256 characters,
    // one past the limit once the terminator is counted; with index -1 there is no prefix and 251
    // characters fit.
    const std::string longName(256 - f.size() - 1 - 5, 'n');
    EXPECT_EQ(std::string(ZTNameLogTiffFullNameA(buffer, 7, longName.c_str())), "");
    EXPECT_EQ(std::string(ZTNameLogTiffFullNameA(buffer, -1, longName.c_str())),
              f + "/" + longName);
    wchar_t wide[ZT_TEXT_SIZE];
    // The wide name builder returns null, and ZTPrintToScreenW reports ZT_NOT_PROVIDED.
    EXPECT_EQ(ZTNameLogTiffFullNameW(wide, 7, L"x.tif"), nullptr);
    EXPECT_EQ(ZTPrintToScreenW(), ZT_NOT_PROVIDED);
}

TEST_F(ZTTiffTest, SaveTiffWritesIntoTheFolderOnly)
{
    const Bytes gray = {0, 50, 100, 150, 200, 250};
    // The narrow hook starts out as ZTSaveTiffA.
    ASSERT_EQ(fnpSaveTiffA, &ZTSaveTiffA);
    EXPECT_EQ(fnpSaveTiffA(gray.data(), 3, 2, 300, 8, 7, "x.tif"), ZT_OK);
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    void* image = nullptr;
    // Read back with OpenTiff: the six gray bytes and the 300 dpi must survive the round trip.
    ASSERT_EQ(OpenTiff(folder.file("0007_x.tif").c_str(), &ni, &image), 0);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(image), static_cast<uint8_t*>(image) + 6), gray);
    EXPECT_EQ(ni.InImage.XRes, 300);
    FreeMemory(image);

    // Folder without the "/": still inside. The wide form writes nothing.
    UseFolder(folder.path());
    EXPECT_EQ(ZTSaveTiffA(gray.data(), 3, 2, 300, 8, -1, "y.tif"), ZT_OK);
    EXPECT_TRUE(Exists("y.tif"));
    EXPECT_EQ(ZTSaveTiffW(gray.data(), 3, 2, 300, 8, -1, L"z.tif"), ZT_OK);
    EXPECT_FALSE(Exists("z.tif"));

    const std::string shared = folder.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    UseFolder(shared);
    // The call still returns ZT_OK, yet no file appears in the shared folder.
    EXPECT_EQ(ZTSaveTiffA(gray.data(), 3, 2, 300, 8, 7, "x.tif"), ZT_OK);
    EXPECT_NE(access((shared + "/0007_x.tif").c_str(), F_OK), 0);
}

// The chart as the wide hook receives it.
struct Chart {
    // Static members keep what the last call to Capture saw so the tests can inspect it after the
    // chart call returns.
    static inline Bytes pixels;
    static inline std::wstring name;
    static inline int calls = 0;
    static inline int width = 0, dpi = 0, bits = 0, index = 0;
    static int Capture(const void* data, int w, int h, int d, int b, int i, const wchar_t* n)
    {
        ++calls;
        width = w;
        dpi = d;
        bits = b;
        index = i;
        pixels.assign(static_cast<const uint8_t*>(data),
                      static_cast<const uint8_t*>(data) + static_cast<size_t>(w) * h);
        name = n != nullptr ? n : L"";
        return 0;
    }
    // Rows are 1001 bytes, the chart width asserted in the first chart test.
    static uint8_t At(int x, int y) { return pixels[static_cast<size_t>(y) * 1001 + x]; }
};

class ZTChartTest : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        Chart::calls = 0;
        Chart::pixels.clear();
        ZTReplaceSaveTiffFunctionW(Chart::Capture);
    }
    void TearDown() override
    {
        ZTReplaceSaveTiffFunctionW(nullptr);
        DebugFolderTest::TearDown();
    }
    // White, with 128 on every hundredth row and column.
    static uint8_t Background(int x, int y) { return x % 100 == 0 || y % 100 == 0 ? 128 : 255; }
    // Columns [from, to) carry bars from row top to 1000; others none.
    static void ExpectBars(int from, int to, int top)
    {
        int wrong = 0;
        for (int y = 0; y <= 1000; ++y)
            for (int x = 0; x <= 1000; ++x) {
                const bool bar = x >= from && x < to && y >= top;
                // Counts wrong pixels and makes one assertion at the end rather than one per pixel
                // over 1001 x 1001.
                wrong += Chart::At(x, y) != (bar ? 0 : Background(x, y));
            }
        EXPECT_EQ(wrong, 0);
    }
};

TEST_F(ZTChartTest, AutomaticRangeHalfEmptyHalfFull)
{
    const int values[2] = {0, 10};
    ASSERT_EQ(ZTHistogramOfIntDataWD(values, 2, 0, 2, 0, 1, 0, 0, 0, L"c.tif"), ZT_OK);
    ASSERT_EQ(Chart::calls, 1);
    EXPECT_EQ(Chart::width, 1001);
    EXPECT_EQ(Chart::dpi, 100);
    EXPECT_EQ(Chart::bits, 8);
    // The hook is given width 1001, 100 dpi, 8 bits, index 1 and the name unchanged.
    EXPECT_EQ(Chart::index, 1);
    EXPECT_EQ(Chart::name, L"c.tif");
    // Columns 0-499 show 0 (one pixel at row 1000), 500-1000 show 10.
    int wrong = 0;
    for (int y = 0; y <= 1000; ++y)
        for (int x = 0; x <= 1000; ++x) {
            const bool bar = x >= 500 || y == 1000;
            wrong += Chart::At(x, y) != (bar ? 0 : Background(x, y));
        }
    EXPECT_EQ(wrong, 0);

    // The default hook again: ZTSaveTiffW, which writes no file.
    ZTReplaceSaveTiffFunctionW(nullptr);
    EXPECT_EQ(fnpSaveTiffW, &ZTSaveTiffW);
    ASSERT_EQ(ZTHistogramOfIntDataWD(values, 2, 0, 2, 0, 1, 0, 0, 0, L"c.tif"), ZT_OK);
    // The capture hook is no longer in place, so its call count stays 1.
    EXPECT_EQ(Chart::calls, 1);
    EXPECT_FALSE(Exists("c.tif"));
    EXPECT_FALSE(Exists("0001_c.tif"));
}

TEST_F(ZTChartTest, IndexesOutsideTheValuesDrawNothing)
{
    // One value over a span of 5: index (500 + 4x) / 1000 is 0 for x < 125.
    const std::vector<int> one = {7};
    ASSERT_EQ(ZTHistogramOfIntDataWD(one.data(), 1, 3, 8, 0, 0, 0, 7, 0, L"c"), ZT_OK);
    ExpectBars(0, 125, 0);

    // An inverted span and max = min draw no bar.
    ASSERT_EQ(ZTHistogramOfIntDataWD(one.data(), 1, 8, 3, 0, 0, 0, 7, 0, L"c"), ZT_OK);
    ExpectBars(0, 0, 0);
    ASSERT_EQ(ZTHistogramOfIntDataWD(one.data(), 1, 0, 1, 0, 0, 7, 7, 0, L"c"), ZT_OK);
    ExpectBars(0, 0, 0);
    // Each of the three calls reached the hook, even those that drew no bar.
    EXPECT_EQ(Chart::calls, 3);
}

TEST_F(ZTChartTest, HeightsAreClampedAndScaled)
{
    // Range 100..300: 200 is half height (500.5 -> 500), 50 below the range,
    // 900 far above it.
    const std::vector<int> values = {200, 50, 900};
    // Fixed range 100 to 300 for three values over a span of 3.
    ASSERT_EQ(ZTHistogramOfIntDataWD(values.data(), 3, 0, 3, 0, 0, 100, 300, 0, L"c"), ZT_OK);
    // Index (500 + 2x) / 1000: 0 below 250, 1 below 750, then 2.
    int wrong = 0;
    for (int y = 0; y <= 1000; ++y)
        for (int x = 0; x <= 1000; ++x) {
            const bool bar = (x < 250 && y >= 500) || x >= 750;
            wrong += Chart::At(x, y) != (bar ? 0 : Background(x, y));
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ZTChartTest, AutomaticRangeNeedsAPositiveValue)
{
    const int values[3] = {0, -5, 0};
    // With no positive value, or with a count of 0, the call returns ZT_EMPTY_INPUT and the hook
    // is never called.
    EXPECT_EQ(ZTHistogramOfIntDataWD(values, 3, 0, 3, 0, 1, 0, 0, 0, L"c"), ZT_EMPTY_INPUT);
    EXPECT_EQ(ZTHistogramOfIntDataWD(values, 0, 0, 3, 0, 1, 0, 0, 0, L"c"), ZT_EMPTY_INPUT);
    EXPECT_EQ(Chart::calls, 0);

    // The narrow-name form reaches the same chart with the converted name.
    const int positive[2] = {0, 10};
    ASSERT_EQ(ZTHistogramOfIntDataAD(positive, 2, 0, 2, 0, 1, 0, 0, 0, "n.tif"), ZT_OK);
    EXPECT_EQ(Chart::name, L"n.tif");
    // Column 600 lies in the bar for value 10, which reaches row 0.
    EXPECT_EQ(Chart::At(600, 0), 0);
}

TEST(ZTprintf, DoublesEveryPercent)
{
    struct Case {
        int size;
        const char* expected;
    };
    // "50%" formats as "50%%"; smaller sizes cut it without leaving a lone '%': size 4 has room
    // for three characters but gives "50".
    const Case cases[] = {{5, "50%%"}, {4, "50"}, {3, "50"}, {2, "5"}, {1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char out[8];
        std::memset(out, '#', sizeof out);
        ASSERT_EQ(ZTprintf(out, c.size, "%s", "50%"), out);
        EXPECT_STREQ(out, c.expected);
        // The byte at index size is never written.
        EXPECT_EQ(out[c.size], '#');

        wchar_t wout[8];
        std::wmemset(wout, L'#', 8);
        // The wide form takes the same narrow argument under L"%s" and gives the same text
        // widened.
        ASSERT_EQ(ZTprintfW(wout, c.size, L"%s", "50%"), wout);
        const std::string narrow(c.expected);
        EXPECT_EQ(std::wstring(wout), std::wstring(narrow.begin(), narrow.end()));
        EXPECT_EQ(wout[c.size], L'#');
    }
    // Zero and negative sizes return null and leave the buffer as it was.
    for (const int size : {0, -1}) {
        char out[4] = "abc";
        EXPECT_EQ(ZTprintf(out, size, "%s", "x"), nullptr);
        EXPECT_STREQ(out, "abc");
        wchar_t wout[4] = L"abc";
        EXPECT_EQ(ZTprintfW(wout, size, L"x"), nullptr);
        EXPECT_EQ(std::wstring(wout), L"abc");
    }
    // The result prints the formatted text back unchanged.
    char escaped[64];
    char back[64];
    // Both the literal "%%" and the '%' inside "a%b" come out doubled, so using the result as a
    // format prints the text it came from.
    ZTprintf(escaped, sizeof escaped, "%d%% of %s", 50, "a%b");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(back, sizeof back, escaped, 0);
#pragma GCC diagnostic pop
    EXPECT_STREQ(back, "50% of a%b");
    // The formatted text stops at 255 characters.
    std::vector<char> big(600, '#');
    ZTprintf(big.data(), 600, "%s", std::string(400, 'y').c_str());
    EXPECT_EQ(std::string(big.data()), std::string(255, 'y'));
}

}  // namespace
