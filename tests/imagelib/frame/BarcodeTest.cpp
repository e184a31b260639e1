// BarcodeDetection and the SearchBarcode hook: fake engines written here
// check the bitmap they are handed against the page drawn, and answer with
// result blocks, sound and hostile, built byte by byte.
#include "DebugFixture.h"
#include "AllocatorHooks.h"
#include "TestPage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// What the engine was handed in one call.
struct EngineCall {
    // Copied during the call, so a test can check the exact bytes after the library has returned.
    Bytes bitmap;
    int32_t size = 0;
    // -1 defaults mean that a recorded 0 was really passed by the library.
    int32_t reserved1 = -1;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t reserved2 = -1;
    int32_t sizeValue = 0;
    int32_t param240 = 0;
    std::string text1, text2;
    int32_t param100 = 0;
};

// The engine installed in SearchBarcode: records its calls and returns
// the block `answer` makes (NULL when unset).
struct FakeEngine {
    // Static inline, because Search is installed as a plain function pointer with no context, and
    // this is the only way it can reach the test's state.
    static inline std::vector<EngineCall> calls;
    static inline std::function<void*()> answer;

    static void* Search(void* pBitmap, int32_t lSize, int32_t lReserved1, int32_t lLeft,
                        int32_t lTop, int32_t lRight, int32_t lBottom, int32_t lReserved2,
                        int32_t* plSize, int32_t lParam240, const char* pText1, const char* pText2,
                        int32_t lParam100)
    {
        EngineCall call;
        const auto* p = static_cast<const uint8_t*>(pBitmap);
        // Reads exactly lSize bytes, so under ASan a size larger than the bitmap buffer shows up
        // here.
        call.bitmap.assign(p, p + lSize);
        call.size = lSize;
        call.reserved1 = lReserved1;
        call.left = lLeft;
        call.top = lTop;
        call.right = lRight;
        call.bottom = lBottom;
        call.reserved2 = lReserved2;
        call.sizeValue = *plSize;
        call.param240 = lParam240;
        call.text1 = pText1;
        call.text2 = pText2;
        call.param100 = lParam100;
        calls.push_back(call);
        // Returns the block built by answer. The hostile tests count blocks to check that the
        // library releases it.
        return answer ? answer() : nullptr;
    }

    static void Install()
    {
        calls.clear();
        answer = nullptr;
        // Remove puts this hook back to null, which is the state WithoutEngineFindsNothing relies
        // on.
        SearchBarcode = Search;
    }
    static void Remove()
    {
        SearchBarcode = nullptr;
        answer = nullptr;
        calls.clear();
    }
};

// An engine's answer, laid out as the engine writes it.
class HookBlock {
public:
    // Values go in native byte order with no padding between fields.
    HookBlock& Int(int32_t v) { return Put(&v, sizeof v); }
    HookBlock& Float(float v) { return Put(&v, sizeof v); }
    HookBlock& Text(const std::string& s) { return Put(s.data(), s.size()); }
    // A well-formed result.
    HookBlock& Result(int32_t type, const std::string& text,
                      const std::vector<std::pair<float, float>>& points)
    {
        // One result is laid out as type, text length, the text bytes without a terminator, point
        // count, then an x and y float per point.
        Int(type).Int(static_cast<int32_t>(text.size())).Text(text);
        Int(static_cast<int32_t>(points.size()));
        for (const auto& [x, y] : points)
            Float(x).Float(y);
        return *this;
    }
    // A copy in a block of the library's allocator, as an engine returns it.
    void* Allocate() const
    {
        // The block is taken from the library's allocator, so the library's own release of it
        // works and LiveBlocks counts it.
        void* block = AllocateMemory(nullptr, static_cast<uint32_t>(bytes_.size()), 0);
        // The slack past the answer reads as a negative type and length, so
        // a parse that runs into it stops there whatever the heap rounds to.
        std::memset(block, 0xFF, malloc_usable_size(block));
        std::memcpy(block, bytes_.data(), bytes_.size());
        return block;
    }

private:
    HookBlock& Put(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        return *this;
    }
    Bytes bytes_;
};

int32_t Int32At(const Bytes& b, size_t offset)
{
    int32_t v;
    // memcpy reads at any offset without an alignment requirement, for example the 16-bit field at
    // byte 14.
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

uint16_t Int16At(const Bytes& b, size_t offset)
{
    uint16_t v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

// The output block read back: its count and records.
struct Results {
    int32_t count = 0;
    std::vector<BarcodeResult> records;
    std::vector<std::string> texts;
};

Results ReadResults(void* block)
{
    Results out;
    // The output block starts with an int32 count, followed by that many packed BarcodeResult
    // records.
    std::memcpy(&out.count, block, sizeof out.count);
    const auto* bytes = static_cast<const uint8_t*>(block) + sizeof(int32_t);
    for (int32_t i = 0; i < out.count; ++i) {
        BarcodeResult r;
        std::memcpy(&r, bytes + i * sizeof(BarcodeResult), sizeof r);
        out.records.push_back(r);
        const char* text = r.text;  // copied out: the packed field is unaligned
        out.texts.emplace_back(text);
    }
    return out;
}

// Record i of r against the expected box, type and text.
void ExpectRecord(const Results& r, int32_t i, const BarcodeResult& expected,
                  const std::string& text)
{
    SCOPED_TRACE("record " + std::to_string(i));
    const BarcodeResult& got = r.records[i];
    EXPECT_EQ(r.texts[i], text);
    EXPECT_EQ(got.type, expected.type);
    EXPECT_EQ(got.x, expected.x);
    EXPECT_EQ(got.y, expected.y);
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
}

// Releases the output block and each record's text, as a caller does.
void ReleaseResults(void* block)
{
    if (block == nullptr)
        return;
    // Each record's text is its own library block and is freed before the block that holds the
    // records.
    for (const BarcodeResult& r : ReadResults(block).records)
        FreeMemory(r.text);
    FreeMemory(block);
}

BarcodeRegion Region(int32_t x, int32_t y, int32_t pixel, int32_t line)
{
    // The last two fields are fixed at 7 and 3. LogsTheRegion shows these two positions logged as
    // Type and Param.
    return BarcodeRegion{x, y, pixel, line, 7, 3};
}

// A page whose every byte differs from its neighbours': byte (x, y) is
// x * 3 + y * 7 + 1 (mod 256).
lftest::TestPage DrawnPage(const NIDATA& ni)
{
    // By the formula, row 0 starts 1, 4, 7 and row 1 starts 8. A swapped row or a dropped byte
    // therefore changes the bytes compared.
    lftest::TestPage page(ni, 0);
    const uint32_t row = ni.InImage.BytesPerLine;
    for (uint32_t y = 0; y < ni.InImage.Line; ++y)
        for (uint32_t x = 0; x < row; ++x)
            page.data()[y * row + x] = static_cast<uint8_t>(x * 3 + y * 7 + 1);
    return page;
}

class BarcodeTest : public ::testing::Test {
protected:
    void SetUp() override { FakeEngine::Install(); }
    void TearDown() override
    {
        // Releases whatever result block the test left behind, together with its texts.
        ReleaseResults(result);
        FakeEngine::Remove();
    }

    LF_MSG Detect(lftest::TestPage& page, BarcodeRegion region)
    {
        return BarcodeDetection(page.data(), &result, &page.ni, &region, &status);
    }

    void* result = nullptr;
    // 12345 is a sentinel that shows whether the call wrote a status.
    LF_STATUS status = 12345;
};

TEST_F(BarcodeTest, WithoutEngineFindsNothingAndLeavesTheResultAlone)
{
    FakeEngine::Remove();
    lftest::TestPage page(8, 40, 10);
    // held points at a local, so the test sees the library leave *result untouched when no engine
    // is installed.
    int32_t previous = 0;
    void* held = &previous;
    BarcodeRegion region = Region(0, 0, 40, 10);
    EXPECT_EQ(BarcodeDetection(page.data(), &held, &page.ni, &region, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    EXPECT_EQ(held, &previous);
}

TEST_F(BarcodeTest, GrayPageBecomesBottomUpBitmapWithGrayTable)
{
    lftest::TestPage page = DrawnPage(lftest::MakePageRecord(8, 101, 3));
    ASSERT_EQ(Detect(page, Region(5, 6, 50, 2)), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    ASSERT_EQ(FakeEngine::calls.size(), 1u);
    const EngineCall& call = FakeEngine::calls[0];

    // The row of 101 bytes rounds up to 104, and 256 table entries of 4 bytes take 1024. The total
    // is 40 + 1024 + 3 x 104 = 1376.
    constexpr size_t kStride = 104, kTable = 1024;
    ASSERT_EQ(call.size, int32_t(40 + kTable + kStride * 3));
    EXPECT_EQ(call.sizeValue, call.size);
    const Bytes& b = call.bitmap;
    // The header holds the header size 40, width 101, positive height 3, 1 plane, 8 bits, no
    // compression, image size 312 = 104 x 3, pixels per metre, 256 colours used and 0 important.
    EXPECT_EQ(Int32At(b, 0), 40);
    EXPECT_EQ(Int32At(b, 4), 101);
    EXPECT_EQ(Int32At(b, 8), 3);
    EXPECT_EQ(Int16At(b, 12), 1);
    EXPECT_EQ(Int16At(b, 14), 8);
    EXPECT_EQ(Int32At(b, 16), 0);
    EXPECT_EQ(Int32At(b, 20), 312);
    EXPECT_EQ(Int32At(b, 24), 7874);  // 200 dpi: 200 x 39.37 + 0.5
    EXPECT_EQ(Int32At(b, 28), 7874);
    EXPECT_EQ(Int32At(b, 32), 256);
    EXPECT_EQ(Int32At(b, 36), 0);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = b.data() + 40 + 4 * i;
        ASSERT_EQ(Bytes(entry, entry + 4), (Bytes{uint8_t(i), uint8_t(i), uint8_t(i), 0}))
            << "entry " << i;
    }
    for (uint32_t r = 0; r < 3; ++r) {
        // The bitmap is bottom-up: source row r sits at bitmap row 2 - r, so source row 0 is the
        // last row.
        const uint8_t* row = b.data() + 40 + kTable + (2 - r) * kStride;
        EXPECT_EQ(0, std::memcmp(row, page.data() + r * 101, 101)) << "source row " << r;
        EXPECT_EQ(Bytes(row + 101, row + kStride), Bytes(3, 0)) << "padding of row " << r;
    }

    EXPECT_EQ(call.reserved1, 0);
    EXPECT_EQ(call.reserved2, 0);
    EXPECT_EQ(call.left, 5);
    EXPECT_EQ(call.top, 6);
    // The ends are start plus extent: 5 + 50 = 55 and 6 + 2 = 8.
    EXPECT_EQ(call.right, 55);
    EXPECT_EQ(call.bottom, 8);
    // The library passes these constants and empty texts on every call.
    EXPECT_EQ(call.param240, 240);
    EXPECT_EQ(call.text1, "");
    EXPECT_EQ(call.text2, "");
    EXPECT_EQ(call.param100, 100);
    // No block from the engine: a result block holding the count 0.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(ReadResults(result).count, 0);
}

TEST_F(BarcodeTest, ColourPixelsArriveAsBlueGreenRed)
{
    lftest::TestPage page = DrawnPage(lftest::MakePageRecord(24, 5, 2, 300));
    ASSERT_EQ(Detect(page, Region(0, 0, 5, 2)), ERR_SUCCESS);
    ASSERT_EQ(FakeEngine::calls.size(), 1u);
    const Bytes& b = FakeEngine::calls[0].bitmap;
    constexpr size_t kStride = 16;  // 15 bytes rounded up to 4
    ASSERT_EQ(b.size(), 40 + kStride * 2);
    EXPECT_EQ(Int16At(b, 14), 24);
    EXPECT_EQ(Int32At(b, 20), int32_t(kStride * 2));
    EXPECT_EQ(Int32At(b, 24), 11811);  // 300 x 39.37 + 0.5
    // A 24-bit bitmap has no colour table: both counts are 0, and b.size leaves no room for a
    // table.
    EXPECT_EQ(Int32At(b, 32), 0);
    EXPECT_EQ(Int32At(b, 36), 0);
    for (uint32_t r = 0; r < 2; ++r) {
        const uint8_t* row = b.data() + 40 + (1 - r) * kStride;
        const uint8_t* src = page.data() + r * 15;
        for (int x = 0; x < 5; ++x) {
            // The page's bytes are red, green, blue, so the bitmap's first byte comes from the
            // source's third.
            EXPECT_EQ(row[3 * x], src[3 * x + 2]) << "blue of " << x << "," << r;
            EXPECT_EQ(row[3 * x + 1], src[3 * x + 1]) << "green of " << x << "," << r;
            EXPECT_EQ(row[3 * x + 2], src[3 * x]) << "red of " << x << "," << r;
        }
        // The 16th byte of each row is padding and is zeroed.
        EXPECT_EQ(row[15], 0);
    }
}

TEST_F(BarcodeTest, BilevelPageHasBlackAndWhiteTable)
{
    lftest::TestPage page = DrawnPage(lftest::MakePageRecord(1, 12, 2));
    ASSERT_EQ(Detect(page, Region(0, 0, 12, 2)), ERR_SUCCESS);
    ASSERT_EQ(FakeEngine::calls.size(), 1u);
    const Bytes& b = FakeEngine::calls[0].bitmap;
    // 12 pixels at 1 bit take 2 bytes, padded to 4, after a 2-entry table: 40 + 8 + 2 x 4 = 56.
    ASSERT_EQ(b.size(), 40u + 8 + 4 * 2);
    EXPECT_EQ(Int16At(b, 14), 1);
    EXPECT_EQ(Int32At(b, 32), 2);
    EXPECT_EQ(Int32At(b, 36), 2);
    // The table holds black first, then white.
    EXPECT_EQ(Bytes(b.begin() + 40, b.begin() + 48), (Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
    // Bottom-up again: the first bitmap row, at byte 48, holds source row 1 (page bytes 2 and 3),
    // and the row at 52 holds source row 0.
    EXPECT_EQ(Bytes(b.begin() + 48, b.begin() + 50), Bytes(page.data() + 2, page.data() + 4));
    EXPECT_EQ(Bytes(b.begin() + 52, b.begin() + 54), Bytes(page.data(), page.data() + 2));
}

// A colour mode on an 8-bit page names another depth: refused unread.
TEST_F(BarcodeTest, ColourModeWithGrayDepthIsRefused)
{
    NIDATA ni = lftest::MakePageRecord(8, 16, 4);
    ni.InImage.ScanMode = 4;
    lftest::TestPage page = DrawnPage(ni);
    EXPECT_EQ(Detect(page, Region(0, 0, 16, 4)), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BITSUNSUPPORTED);
    EXPECT_TRUE(FakeEngine::calls.empty());
}

TEST_F(BarcodeTest, UncheckedRegionPassesItsEndsAsGiven)
{
    lftest::TestPage page(8, 20, 10);
    // A width and height of -1 are accepted even on a 20 x 10 page, and the ends come out as 30 -
    // 1 = 29 and 40 - 1 = 39.
    ASSERT_EQ(Detect(page, Region(30, 40, -1, -1)), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    ASSERT_EQ(FakeEngine::calls.size(), 1u);
    EXPECT_EQ(FakeEngine::calls[0].left, 30);
    EXPECT_EQ(FakeEngine::calls[0].top, 40);
    EXPECT_EQ(FakeEngine::calls[0].right, 29);
    EXPECT_EQ(FakeEngine::calls[0].bottom, 39);
}

TEST_F(BarcodeTest, RefusalsCallNoEngine)
{
    struct Case {
        const char* name;
        uint8_t bits;
        uint32_t bytesPerLine;  // 0: packed
        BarcodeRegion region;
        LF_MSG msg;
        LF_STATUS status;
    };
    // A width of -2, unlike -1, is refused. A 24-bit row of 20 pixels needs 60 bytes and a gray
    // row needs 20, so 59 and 19 are one byte short.
    const Case cases[] = {
        {"region 10 rows taller", 8, 0, Region(0, 0, 20, 20), ERR_BADVALUE, SS_ILLEGALDATA},
        {"region wider", 8, 0, Region(0, 0, 21, 10), ERR_BADVALUE, SS_ILLEGALDATA},
        {"negative width, unsigned", 8, 0, Region(0, 0, -2, 10), ERR_BADVALUE, SS_ILLEGALDATA},
        {"colour row one byte short", 24, 59, Region(0, 0, 20, 10), ERR_BADVALUE, SS_ILLEGALDATA},
        {"gray row one byte short", 8, 19, Region(0, 0, 20, 10), ERR_BADVALUE, SS_ILLEGALDATA},
        {"16-bit page", 16, 40, Region(0, 0, 20, 10), ERR_BADVALUE, SS_BITSUNSUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NIDATA ni = lftest::MakePageRecord(c.bits, 20, 10, 200, c.bytesPerLine);
        lftest::TestPage page(ni);
        status = 12345;
        EXPECT_EQ(Detect(page, c.region), c.msg);
        EXPECT_EQ(status, c.status);
        // No refusal creates a result block.
        EXPECT_EQ(result, nullptr);
    }

    lftest::TestPage page(8, 20, 10);
    BarcodeRegion region = Region(0, 0, 20, 10);
    // A null region or page record gives SS_BADNIDATA, and null pixels or a null result pointer
    // give ERR_ILLEGALINPUTBUFFER. A null status pointer is still refused with ERR_BADVALUE.
    EXPECT_EQ(BarcodeDetection(page.data(), &result, &page.ni, nullptr, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
    EXPECT_EQ(BarcodeDetection(page.data(), &result, nullptr, &region, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
    EXPECT_EQ(BarcodeDetection(page.data(), nullptr, &page.ni, &region, &status),
              ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(status, SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(BarcodeDetection(nullptr, &result, &page.ni, &region, &status),
              ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(status, SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(BarcodeDetection(page.data(), &result, &page.ni, nullptr, nullptr), ERR_BADVALUE);
    EXPECT_TRUE(FakeEngine::calls.empty());
}

TEST_F(BarcodeTest, ResultsComeOutInOrderWithTheirBoxes)
{
    FakeEngine::answer = [] {
        return HookBlock()
            .Int(2)
            .Result(8, "CODE128", {{10, 20}, {110, 20}, {110, 60}, {10, 60}})
            .Result(3, "X9", {{200.75f, 5.5f}, {200.2f, 25.9f}, {230.9f, 5.1f}})
            .Allocate();
    };
    lftest::TestPage page(8, 300, 100);
    ASSERT_EQ(Detect(page, Region(0, 0, 300, 100)), ERR_SUCCESS);
    ASSERT_NE(result, nullptr);
    const Results r = ReadResults(result);
    ASSERT_EQ(r.count, 2);
    // Each box spans its points' least to greatest truncated coordinates. CODE128 goes from x 10
    // to 110 and y 20 to 60, giving 100 x 40. X9's x values 200.2 to 230.9 become 200 to 230 and
    // its y values 5.1 to 25.9 become 5 to 25, giving 30 x 20.
    ExpectRecord(r, 0, BarcodeResult{10, 20, 100, 40, 8, nullptr}, "CODE128");
    // Coordinates truncate before they are compared.
    ExpectRecord(r, 1, BarcodeResult{200, 5, 30, 20, 3, nullptr}, "X9");

    // The same block again, now with an engine that finds nothing: reused,
    // and no old result shows.
    for (const BarcodeResult& rec : r.records)
        FreeMemory(rec.text);
    // The texts are released first because TearDown's ReleaseResults will read only the new count
    // of 0 and would never free them.
    void* before = result;
    FakeEngine::answer = [] { return HookBlock().Int(0).Allocate(); };
    ASSERT_EQ(Detect(page, Region(0, 0, 300, 100)), ERR_SUCCESS);
    EXPECT_EQ(result, before);
    EXPECT_EQ(ReadResults(result).count, 0);
}

// Hostile engine blocks on an allocator that tracks every block: each
// parse stays within the block, and nothing is left behind.
class BarcodeHostileTest : public FailingAllocator {
protected:
    void SetUp() override
    {
        // The tracking allocator goes in before the engine and comes out after it, so every block
        // made while the engine is installed gets counted.
        FailingAllocator::SetUp();
        FakeEngine::Install();
    }
    void TearDown() override
    {
        FakeEngine::Remove();
        FailingAllocator::TearDown();
    }
};

TEST_F(BarcodeHostileTest, BrokenBlocksEndTheResultsAtTheLastWholeOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void*()> answer;
        int32_t count;
        std::vector<BarcodeResult> records;  // text ignored
        std::vector<std::string> texts;
    };
    // Appends one well-formed result after whatever the builder already holds. Its points span 10
    // to 110 by 20 to 60, which gives goodRecord's 100 x 40.
    const auto good = [](HookBlock b) {
        return b.Result(1, "AB", {{10, 20}, {110, 20}, {10, 60}});
    };
    const BarcodeResult goodRecord{10, 20, 100, 40, 1, nullptr};
    // Each broken case keeps the records parsed whole before the damage. That includes a count
    // larger than the results present, and a text length or point count that is negative or runs
    // past the block. A result with no point keeps an all-zero box, and a one-byte block too short
    // for the count gives 0 results.
    const Case cases[] = {
        {"no block", [] { return nullptr; }, 0, {}, {}},
        {"negative count", [&] { return good(HookBlock().Int(-1)).Allocate(); }, 0, {}, {}},
        {"count past the results",
         [&] { return good(HookBlock().Int(5)).Allocate(); },
         1,
         {goodRecord},
         {"AB"}},
        {"text length past the block",
         [&] { return good(HookBlock().Int(2)).Int(2).Int(1000).Text("CD").Allocate(); },
         1,
         {goodRecord},
         {"AB"}},
        {"negative text length",
         [&] { return good(HookBlock().Int(2)).Int(2).Int(-4).Int(0).Allocate(); },
         1,
         {goodRecord},
         {"AB"}},
        {"points past the block",
         [&] { return good(HookBlock().Int(2)).Int(2).Int(0).Int(100).Float(1).Allocate(); },
         1,
         {goodRecord},
         {"AB"}},
        {"negative point count",
         [&] { return good(HookBlock().Int(2)).Int(2).Int(0).Int(-1).Allocate(); },
         1,
         {goodRecord},
         {"AB"}},
        {"no point",
         [&] { return good(HookBlock().Int(2).Int(4).Int(1).Text("Z").Int(0)).Allocate(); },
         2,
         {BarcodeResult{0, 0, 0, 0, 4, nullptr}, goodRecord},
         {"Z", "AB"}},
        {"coordinates not finite or out of range",
         [&] {
             // The box comes out as if the NaN, the infinity and 1e20 were 0: x spans 0 to 110 and
             // y spans 20 to 60.
             return HookBlock()
                 .Int(1)
                 .Result(6, "", {{nan, 20}, {INFINITY, 60}, {110, 20}, {1e20f, 60}})
                 .Allocate();
         },
         1,
         {BarcodeResult{0, 20, 110, 40, 6, nullptr}},
         {""}},
        {"count only, cut short", [] { return HookBlock().Text("\x01").Allocate(); }, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngine::answer = c.answer;
        lftest::TestPage page(8, 32, 8);
        void* result = nullptr;
        LF_STATUS status = 12345;
        BarcodeRegion region = Region(0, 0, 32, 8);
        // Even a broken engine block yields success and a result block.
        ASSERT_EQ(BarcodeDetection(page.data(), &result, &page.ni, &region, &status), ERR_SUCCESS);
        EXPECT_EQ(status, SS_SUCCESS);
        ASSERT_NE(result, nullptr);
        const Results r = ReadResults(result);
        ASSERT_EQ(r.count, c.count);
        for (int32_t i = 0; i < r.count; ++i)
            ExpectRecord(r, i, c.records[i], c.texts[i]);
        ReleaseResults(result);
        EXPECT_EQ(LiveBlocks(), 1u) << "only the page is left";
    }
}

TEST_F(BarcodeHostileTest, FailedBitmapAllocationCallsNoEngine)
{
    lftest::TestPage page(8, 32, 8);
    BarcodeRegion region = Region(0, 0, 32, 8);
    void* result = nullptr;
    LF_STATUS status = 0;
    // The bitmap is the first allocation (see the order in FailedTextAllocation), so failing it
    // stops the call before the engine is reached and before any result block exists.
    FailAllocation(1);
    EXPECT_EQ(BarcodeDetection(page.data(), &result, &page.ni, &region, &status), ERR_LOWMEMORY);
    EXPECT_EQ(status, SS_LOWMEMORY);
    EXPECT_TRUE(FakeEngine::calls.empty());
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(LiveBlocks(), 1u);
}

TEST_F(BarcodeHostileTest, FailedTextAllocationKeepsTheResultsBuilt)
{
    lftest::TestPage page(8, 32, 8);
    BarcodeRegion region = Region(0, 0, 32, 8);
    // The answer is built before FailAllocation, so its own allocation is not among those counted
    // toward the failure.
    void* answer = HookBlock()
                       .Int(2)
                       .Result(1, "FIRST", {{1, 2}, {5, 2}})
                       .Result(2, "SECOND", {{3, 4}})
                       .Allocate();
    FakeEngine::answer = [&] { return answer; };
    void* result = nullptr;
    LF_STATUS status = 0;
    FailAllocation(4);  // the bitmap, the result block, the first text, the second text
    EXPECT_EQ(BarcodeDetection(page.data(), &result, &page.ni, &region, &status), ERR_LOWMEMORY);
    EXPECT_EQ(status, SS_LOWMEMORY);
    ASSERT_NE(result, nullptr);
    const Results r = ReadResults(result);
    ASSERT_EQ(r.count, 1);
    // FIRST's points (1, 2) and (5, 2) give a box 4 wide and 0 high.
    ExpectRecord(r, 0, BarcodeResult{1, 2, 4, 0, 1, nullptr}, "FIRST");
    ReleaseResults(result);
    EXPECT_EQ(LiveBlocks(), 1u) << "the engine's block is released too";
}

class BarcodeLogTest : public DebugFolderTest {};

TEST_F(BarcodeLogTest, LogsTheRegionAndDumpsThePage)
{
    // The dumps flag combined with level 1 turns on both the log lines and the barcode_in.tif
    // dump.
    nDebugLevel = LF_DEBUG_DUMPS | 1;
    lftest::TestPage page(8, 16, 4, 200);
    // The fields are x, y, pixel, line, type and param, which appear in the log line below as
    // Type=9 and Param=11.
    BarcodeRegion region{2, 3, 10, 1, 9, 11};
    void* result = nullptr;
    LF_STATUS status = 1;
    ASSERT_EQ(BarcodeDetection(page.data(), &result, &page.ni, &region, &status), ERR_SUCCESS);
    const std::string log = Text("DebugLog.Log");
    EXPECT_NE(log.find("[Barcode:"), std::string::npos) << log;
    EXPECT_NE(log.find("] In\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Recognize Barcode : Type=9, X=2, Y=3, Pixel=10, Line=1, Param=11\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("] out \n\n"), std::string::npos) << log;
    EXPECT_TRUE(Exists("barcode_in.tif"));
}

}  // namespace
