// The page entries fBlur, fSharpen and fUnsharpMask: the kernel size from
// the resolution, the settings, the copy case, the worked pages, the
// checks, the output page they own and in place.
#include "background/Background.h"

#include "background/filters/FilterPlanes.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "FilterReference.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using PageEntry = LF_MSG (*)(const void*, void**, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, uint8_t, LF_STATUS*);

// Tests the page entries fBlur, fSharpen and fUnsharpMask, which share the PageEntry signature and
// are driven through Call from a TestPage's image record. Their bytes are compared with the plane
// filters called directly with kernel type 2. Each comparison also checks that the neighbouring
// half-size, threshold or amount gives different bytes, which pins the resolution and setting maps
// exactly. A null *pDst makes the entry allocate the result, which the test then holds in an
// lftest::LibraryBlock. A non-null *pDst is the caller's page, which may be the source itself.
// Refusals, log lines and failed allocations are checked through *pDst, the status and the live
// block count.
struct Outcome {
    LF_MSG msg;
    LF_STATUS status;
};

// The entry on the page described by its record, at a resolution.
Outcome Call(PageEntry entry, const lftest::TestPage& page, void** pDst, uint8_t setting,
             int32_t xRes = 300, int32_t yRes = 300)
{
    const NIDATA_INIMAGE& in = page.ni.InImage;
    // Seeded with a value no check expects, so a status the entry never wrote fails the test.
    LF_STATUS status = 12345;
    // Argument order: source, result pointer, bits per pixel, width, height, bytes per line, x and
    // y resolution, setting, status pointer.
    const LF_MSG msg = entry(page.data(), pDst, in.BitsPerPixel, static_cast<int32_t>(in.Pixel),
                             static_cast<int32_t>(in.Line), static_cast<int32_t>(in.BytesPerLine),
                             xRes, yRes, setting, &status);
    return {msg, status};
}

bool SameBytes(const void* a, const void* b, uint64_t size)
{
    return std::memcmp(a, b, size) == 0;
}

// fBlur at setting 15 is the smoothed page itself (strength 100): the same
// bytes as the plane filter with the half-size of the resolution, and not
// those of the half-sizes beside it.
TEST(FilterPage, HalfSizeFromTheMeanResolution)
{
    constexpr uint32_t kWidth = 26, kHeight = 19;
    const lftest::TestPage page = filtertest::TexturedPage(8, kWidth, kHeight, 13);
    auto planeBlur = [&](int32_t half) {
        std::vector<uint8_t> out(page.size());
        // Tight rows, so both strides equal the width; only the half-size varies between calls.
        EXPECT_EQ(LFFBlur_8u_C1(page.data(), out.data(), 1, 8, 1, kWidth, kHeight, kWidth, kWidth,
                                2, half, 100),
                  1);
        return out;
    };
    struct Case {
        int32_t xRes, yRes, half;
    };
    // The half-size comes from the mean of x and y: 1000 and 200 average to 600 and give 5, the
    // same as 600/600. Both 0 and -400 give the same 3 as 200, while 201 already gives 4.
    const Case cases[] = {{200, 200, 3}, {300, 300, 4}, {600, 600, 5},  {1200, 1200, 7}, {0, 0, 3},
                          {201, 201, 4}, {800, 800, 6}, {1000, 200, 5}, {-400, -400, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xRes << "/" << c.yRes);
        void* out = nullptr;
        const Outcome o = Call(fBlur, page, &out, 15, c.xRes, c.yRes);
        ASSERT_EQ(o.msg, 0);
        ASSERT_EQ(o.status, 0);
        // Holds the page the entry allocated for the rest of the iteration.
        const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
        EXPECT_TRUE(SameBytes(out, planeBlur(c.half).data(), page.size()));
        for (const int32_t beside : {c.half - 1, c.half + 1}) {
            // Half-sizes outside 1 to 7 are skipped, so half 7 is compared with 6 only.
            if (beside >= 1 && beside <= 7) {
                EXPECT_FALSE(SameBytes(out, planeBlur(beside).data(), page.size())) << beside;
            }
        }
    }
}

TEST(FilterPage, SettingZeroCopiesThePage)
{
    constexpr uint32_t kWidth = 7, kHeight = 5, kStride = 10;
    // Stride 10 leaves three padding bytes per row. They are set to 0xC3 below, so a whole-row
    // copy can be told apart from a copy of the pixels only.
    lftest::TestPage page = filtertest::TexturedPage(8, kWidth, kHeight, 4, kStride);
    for (uint32_t y = 0; y < kHeight; ++y)
        std::memset(page.data() + y * kStride + kWidth, 0xC3, kStride - kWidth);
    // Blur and sharpen copy whole rows, padding included.
    for (PageEntry entry : {fBlur, fSharpen}) {
        void* out = nullptr;
        const Outcome o = Call(entry, page, &out, 0);
        const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
        EXPECT_EQ(o.msg, 0);
        EXPECT_EQ(o.status, 0);
        ASSERT_NE(out, nullptr);
        // The result must be a new block, not the source handed back.
        EXPECT_NE(out, page.data());
        EXPECT_TRUE(SameBytes(out, page.data(), page.size()));
    }
    // The unsharp mask's zero amount copies the pixel bytes of each row.
    void* out = nullptr;
    const Outcome o = Call(fUnsharpMask, page, &out, 0);
    const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
    EXPECT_EQ(o.msg, 0);
    EXPECT_EQ(o.status, 0);
    ASSERT_NE(out, nullptr);
    for (uint32_t y = 0; y < kHeight; ++y)
        EXPECT_TRUE(
            SameBytes(static_cast<uint8_t*>(out) + y * kStride, page.data() + y * kStride, kWidth));
}

// Constant grey pages at 300 dpi (half-size 4, weights summing to 4060).
TEST(FilterPage, ConstantGreyPages)
{
    struct Case {
        const char* what;
        PageEntry entry;
        uint8_t level, setting, expected;
    };
    // From the 4060 sum: 255 × 4060 / 4096 ≈ 252.8 gives the blurred 253, and 100 × 4060 / 4096 ≈
    // 99.1 gives 99.
    const Case cases[] = {
        {"white, blur 15", fBlur, 255, 15, 253},
        {"white, unsharp 15", fUnsharpMask, 255, 15, 255},
        {"100, blur 15", fBlur, 100, 15, 99},
        {"100, sharpen 15", fSharpen, 100, 15, 104},
        {"100, sharpen 1", fSharpen, 100, 1, 100},
    };
    for (const Case& c : cases) {
        const lftest::TestPage page(8, 12, 9, c.level, 300);
        void* out = nullptr;
        const Outcome o = Call(c.entry, page, &out, c.setting);
        const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
        ASSERT_EQ(o.msg, 0) << c.what;
        ASSERT_EQ(o.status, 0) << c.what;
        for (uint64_t i = 0; i < page.size(); ++i)
            ASSERT_EQ(static_cast<uint8_t*>(out)[i], c.expected) << c.what << " at " << i;
    }
}

// Even where nothing is filtered, a colour page goes through Y Cb Cr and
// back: pure red returns as (254, 0, 0).
TEST(FilterPage, ColourPagePassesThroughYCbCr)
{
    lftest::TestPage page(24, 6, 4, 0, 300);
    page.FillColour({0, 0, 6, 4}, 255, 0, 0);
    void* out = nullptr;
    const Outcome o = Call(fUnsharpMask, page, &out, 15);
    const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
    ASSERT_EQ(o.msg, 0);
    // Every pixel of the all-red page is checked, three bytes at a time.
    for (uint64_t i = 0; i < page.size(); i += 3) {
        EXPECT_EQ(owned.get()[i], 254);
        EXPECT_EQ(owned.get()[i + 1], 0);
        EXPECT_EQ(owned.get()[i + 2], 0);
    }
}

// Setting 15: threshold 3, amount 80 percent (k = 3276); setting 1:
// threshold 27. The page (its seed chosen so) holds distances on both
// sides of each threshold, so the neighbouring thresholds and amounts give
// other bytes.
TEST(FilterPage, UnsharpSettingsGiveThresholdAndAmount)
{
    constexpr uint32_t kWidth = 30, kHeight = 22;
    for (const uint8_t bits : {uint8_t{8}, uint8_t{24}}) {
        const lftest::TestPage page = filtertest::TexturedPage(bits, kWidth, kHeight, 29);
        const int32_t channels = bits / 8, stride = channels * kWidth;
        // The plane unsharp mask with kernel type 2 at half 4, the half-size that Call's default
        // 300 dpi maps to, at a chosen threshold and amount.
        auto plane = [&](int32_t threshold, int32_t amount) {
            std::vector<uint8_t> out(page.size());
            // The one-channel function for 8-bit pages, the three-channel one for 24-bit pages.
            EXPECT_EQ((bits == 8 ? LFFUnsharpMask_8u_C1 : LFFUnsharpMask_8u_C3)(
                          page.data(), out.data(), 1, 8, channels, kWidth, kHeight, stride, stride,
                          2, 4, threshold, amount),
                      1);
            return out;
        };
        struct Case {
            uint8_t setting;
            int32_t threshold;
        };
        for (const Case c : {Case{15, 3}, Case{1, 27}}) {
            SCOPED_TRACE(testing::Message()
                         << "bits " << int{bits} << " setting " << int{c.setting});
            void* out = nullptr;
            ASSERT_EQ(Call(fUnsharpMask, page, &out, c.setting).msg, 0);
            const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
            // An exact match at the mapped pair, and a mismatch one step away in each value, so
            // neither map can be off by one.
            EXPECT_TRUE(SameBytes(out, plane(c.threshold, 80).data(), page.size()));
            EXPECT_FALSE(SameBytes(out, plane(c.threshold - 1, 80).data(), page.size()));
            EXPECT_FALSE(SameBytes(out, plane(c.threshold + 1, 80).data(), page.size()));
            EXPECT_FALSE(SameBytes(out, plane(c.threshold, 79).data(), page.size()));
            EXPECT_FALSE(SameBytes(out, plane(c.threshold, 81).data(), page.size()));
        }
    }
}

// A new page, the caller's page and in place give the same bytes.
TEST(FilterPage, NewPageCallersPageAndInPlaceAgree)
{
    constexpr uint32_t kWidth = 20, kHeight = 15;
    for (const uint8_t bits : {uint8_t{8}, uint8_t{24}})
        for (PageEntry entry : {fBlur, fSharpen, fUnsharpMask}) {
            SCOPED_TRACE(testing::Message() << "bits " << int{bits});
            const lftest::TestPage page = filtertest::TexturedPage(bits, kWidth, kHeight, 23);
            // Setting 9 throughout. A null *pDst asks the entry for a new page.
            void* fresh = nullptr;
            ASSERT_EQ(Call(entry, page, &fresh, 9).msg, 0);
            const lftest::LibraryBlock owned(static_cast<uint8_t*>(fresh));

            // A zeroed page with the same record. The entry must fill it and leave *pDst pointing
            // at it.
            lftest::TestPage callers(page.ni, 0);
            void* out = callers.data();
            ASSERT_EQ(Call(entry, page, &out, 9).msg, 0);
            EXPECT_EQ(out, callers.data());
            EXPECT_TRUE(SameBytes(fresh, callers.data(), page.size()));

            // Source and destination are the same buffer here.
            lftest::TestPage inPlace(page.ni, 0);
            std::memcpy(inPlace.data(), page.data(), page.size());
            out = inPlace.data();
            ASSERT_EQ(Call(entry, inPlace, &out, 9).msg, 0);
            EXPECT_EQ(out, inPlace.data());
            EXPECT_TRUE(SameBytes(fresh, inPlace.data(), page.size()));
            // The filter must change the page, so the agreement above cannot come from three
            // unchanged copies.
            EXPECT_FALSE(SameBytes(fresh, page.data(), page.size()));
        }
}

class FilterPageLog : public DebugFolderTest {};

// The entry's argument and result lines, and the core's entry and result
// lines under them.
TEST_F(FilterPageLog, EntryAndCoreLines)
{
    const lftest::TestPage page(8, 6, 4, 200, 300);
    // Logging is on for this one call and back to 0 before the log file is read.
    nDebugLevel = 0x80000004;
    void* out = nullptr;
    ASSERT_EQ(Call(fUnsharpMask, page, &out, 15).msg, 0);
    const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
    nDebugLevel = 0;
    const std::string log = Text("DebugLog.Log");
    for (const char* line :
         {"] fUnsharpMask In\n", "] fUnsharpMask In: lBitsPerPixel=8\n",
          "] fUnsharpMask In: lWidth=6\n", "] fUnsharpMask In: lXResolution=300\n",
          "] fUnsharpMask In: bySensitivity=15\n", "] fUnsharpMask Out: *pStatus=0\n",
          "] fUnsharpMask MSGOut: 0\n", "] fGetFixedFilter In\n", "] fGetFixedFilter MSGOut: 1\n",
          "] fConvolveAtCenter_8u MSGOut: 1\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The filter and settings sections must appear, and the name byFilter must not.
    EXPECT_NE(log.find("[FFilter:"), std::string::npos);
    EXPECT_NE(log.find("[FInfoSettings:"), std::string::npos);
    EXPECT_EQ(log.find("byFilter"), std::string::npos);
}

class FilterPageChecks : public FailingAllocator {};

TEST_F(FilterPageChecks, RefusalsComeBeforeAnyAllocation)
{
    const lftest::TestPage page(8, 8, 4, 100, 300);
    // The allocation count before any call; no refusal may raise it.
    const int before = Allocations();
    struct Case {
        const char* what;
        bool noSource, noDestination;
        int32_t bits, width, height, bytesPerLine;
        uint8_t setting;
        LF_MSG msg;
        LF_STATUS status;
    };
    // Setting 16 is one past 15, the highest setting the other tests use. At 24 bits, width 3
    // needs 9 bytes per row, one more than the 8 given.
    const Case cases[] = {
        {"setting 16", false, false, 8, 8, 4, 8, 16, -4003, -1007},
        {"no source", true, false, 8, 8, 4, 8, 1, -4003, -1013},
        {"no destination", false, true, 8, 8, 4, 8, 1, -4003, -1013},
        {"1 bit", false, false, 1, 8, 4, 8, 1, -4002, -1006},
        {"16 bits", false, false, 16, 8, 4, 8, 1, -4002, -1006},
        {"width 0", false, false, 8, 0, 4, 8, 1, -4003, -1007},
        {"height 0", false, false, 8, 8, 0, 8, 1, -4003, -1007},
        {"rows too short", false, false, 8, 8, 4, 7, 1, -4003, -1007},
        {"colour rows too short", false, false, 24, 3, 4, 8, 1, -4003, -1007},
    };
    for (PageEntry entry : {fBlur, fSharpen, fUnsharpMask})
        for (const Case& c : cases) {
            void* out = nullptr;
            // Seeded with 1 so that each refusal must write its own status.
            LF_STATUS status = 1;
            EXPECT_EQ(entry(c.noSource ? nullptr : page.data(), c.noDestination ? nullptr : &out,
                            c.bits, c.width, c.height, c.bytesPerLine, 300, 300, c.setting,
                            &status),
                      c.msg)
                << c.what;
            EXPECT_EQ(status, c.status) << c.what;
            // The result pointer stays null because the refused call allocated nothing.
            EXPECT_EQ(out, nullptr) << c.what;
        }
    // No status pointer: refused, nothing written.
    void* out = nullptr;
    // With no status pointer, only the message reports the refusal.
    EXPECT_EQ(fBlur(page.data(), &out, 8, 8, 4, 8, 300, 300, 5, nullptr), -4003);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Allocations(), before);
}

// A failure releases the page the call allocated (and empties *pDst), never
// the caller's.
TEST_F(FilterPageChecks, FailureReleasesOnlyThePageTheCallAllocated)
{
    for (const uint8_t bits : {uint8_t{8}, uint8_t{24}}) {
        const lftest::TestPage page = filtertest::TexturedPage(bits, 9, 7, 31);
        // Live blocks while the source page exists; a failed call must bring the count back to
        // this.
        const size_t pages = LiveBlocks();
        // 1: the new page itself; 2: the plane filter's first temporary.
        for (int n : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "bits " << int{bits} << " request " << n);
            void* out = nullptr;
            FailAllocation(n);
            const Outcome o = Call(fBlur, page, &out, 7);
            // -4001 with status -1012 reports the failed allocation, whichever request failed.
            EXPECT_EQ(o.msg, -4001);
            EXPECT_EQ(o.status, -1012);
            // Any page allocated before the failure is released and *pDst is emptied.
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(LiveBlocks(), pages);
        }
        lftest::TestPage callers(page.ni, 0x11);
        // With a caller's page the entry writes into it, so request 1 falls on another allocation,
        // and the call still fails with -4001.
        void* out = callers.data();
        FailAllocation(1);
        const Outcome o = Call(fSharpen, page, &out, 7);
        FailAllocation(0);
        EXPECT_EQ(o.msg, -4001);
        EXPECT_EQ(o.status, -1012);
        EXPECT_EQ(out, callers.data());
        // The caller's page keeps its 0x11 fill.
        EXPECT_TRUE(SameBytes(callers.data(), lftest::TestPage(page.ni, 0x11).data(), page.size()));
        // One more live block than before: the caller's page, created after pages was counted.
        EXPECT_EQ(LiveBlocks(), pages + 1);
    }
}

}  // namespace
