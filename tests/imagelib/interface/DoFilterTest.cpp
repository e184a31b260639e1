// DoFilter: the dispatch on OutImage.Filter, the setting from
// OutImage.Mask, the bytes per line it passes on, its checks and a call
// without a status pointer.
#include "background/Background.h"

#include "TestPage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// A grey page with a bright square on a darker ground: every filter
// changes it.
lftest::TestPage SquarePage(uint8_t bits = 8, uint32_t bytesPerLine = 0)
{
    // Every pixel starts at 90, then the 6 by 6 square from (5, 3) up to but not including (11, 9)
    // is set to 220; the size checks below read the record as 16 pixels wide and 12 lines high.
    lftest::TestPage page(lftest::MakePageRecord(bits, 16, 12, 300, bytesPerLine), 90);
    page.Fill({5, 3, 11, 9}, 220);
    return page;
}

// The page entry's bytes for the same page and setting.
lftest::LibraryBlock Expected(LF_MSG (*entry)(const void*, void**, int32_t, int32_t, int32_t,
                                              int32_t, int32_t, int32_t, uint8_t, LF_STATUS*),
                              const lftest::TestPage& page, int32_t bytesPerLine, uint8_t setting)
{
    const NIDATA_INIMAGE& in = page.ni.InImage;
    void* out = nullptr;
    // Status starts at 1, so the check below fails if the entry never writes it.
    LF_STATUS status = 1;
    EXPECT_EQ(entry(page.data(), &out, in.BitsPerPixel, in.Pixel, in.Line, bytesPerLine, in.XRes,
                    in.YRes, setting, &status),
              0);
    EXPECT_EQ(status, 0);
    // The block takes the entry's output, so it is freed when the caller is done comparing.
    return lftest::LibraryBlock(static_cast<uint8_t*>(out));
}

TEST(DoFilter, DispatchesOnTheFilterWithTheMaskClippedTo15)
{
    // Each case pairs an OutImage.Filter value with the entry that DoFilter must reach and the
    // setting that entry must get.
    struct Case {
        uint8_t filter, mask;
        LF_MSG(*entry)
        (const void*, void**, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t,
         LF_STATUS*);
        uint8_t setting;
    };
    // Mask 6 and 15 pass through unchanged; 200 is clipped to 15.
    const Case cases[] = {
        {1, 6, fBlur, 6},
        {2, 15, fSharpen, 15},
        {3, 200, fUnsharpMask, 15},
    };
    // Each case runs on both an 8-bit and a 24-bit page.
    for (const uint8_t bits : {uint8_t{8}, uint8_t{24}})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "bits " << int{bits} << " filter " << int{c.filter});
            lftest::TestPage page = SquarePage(bits);
            page.ni.OutImage.Filter = c.filter;
            page.ni.OutImage.Mask.FilterMaskSize = c.mask;
            void* out = nullptr;
            LF_STATUS status = 1;
            ASSERT_EQ(DoFilter(page.data(), &out, &page.ni, nullptr, &status), 0);
            EXPECT_EQ(status, 0);
            // The output is taken over before the ASSERT below, so it is freed even when that
            // check stops the test.
            const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
            const lftest::LibraryBlock expected =
                Expected(c.entry, page, page.ni.InImage.BytesPerLine, c.setting);
            ASSERT_NE(out, nullptr);
            // The output is compared over page.size() bytes, so it must be exactly as large as the
            // source.
            EXPECT_EQ(std::memcmp(out, expected.get(), page.size()), 0);
            // The square's edges make every filter change some byte, so an untouched copy fails
            // here.
            EXPECT_NE(std::memcmp(out, page.data(), page.size()), 0);
            EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 16u);
            EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, 12u);
        }
}

TEST(DoFilter, NoFilterDoesNothingButTheSize)
{
    // 0, 4 and 255 choose no filter: no block is made, yet the size is still written back.
    for (const uint8_t filter : {uint8_t{0}, uint8_t{4}, uint8_t{255}}) {
        lftest::TestPage page = SquarePage();
        page.ni.OutImage.Filter = filter;
        page.ni.OutImage.Mask.FilterMaskSize = 9;
        void* out = nullptr;
        LF_STATUS status = 1;
        EXPECT_EQ(DoFilter(page.data(), &out, &page.ni, nullptr, &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 16u);
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, 12u);
    }
}

// BytesPerLine 0 means packed rows; one shorter than the packed row is
// refused before anything is read.
TEST(DoFilter, ZeroBytesPerLineIsThePackedRowAndAShortOneIsRefused)
{
    lftest::TestPage page = SquarePage();
    // With 0, DoFilter must hand the entry 16, the packed row of 16 one-byte pixels.
    page.ni.InImage.BytesPerLine = 0;
    page.ni.OutImage.Filter = 1;
    page.ni.OutImage.Mask.FilterMaskSize = 12;
    void* out = nullptr;
    LF_STATUS status = 1;
    ASSERT_EQ(DoFilter(page.data(), &out, &page.ni, nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
    const lftest::LibraryBlock expected = Expected(fBlur, page, 16, 12);
    EXPECT_EQ(std::memcmp(out, expected.get(), page.size()), 0);

    // 3 is shorter than the 16-byte packed row.
    page.ni.InImage.BytesPerLine = 3;
    void* refused = nullptr;
    EXPECT_EQ(DoFilter(page.data(), &refused, &page.ni, nullptr, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(refused, nullptr);
}

TEST(DoFilter, WithoutStatusPointerStillFilters)
{
    // A 24-bit sharpen with mask 10 also shows that a mask under 15 is passed on unclipped.
    lftest::TestPage page = SquarePage(24);
    page.ni.OutImage.Filter = 2;
    page.ni.OutImage.Mask.FilterMaskSize = 10;
    void* out = nullptr;
    // With no status pointer the call must still filter and return 0.
    ASSERT_EQ(DoFilter(page.data(), &out, &page.ni, nullptr, nullptr), 0);
    const lftest::LibraryBlock owned(static_cast<uint8_t*>(out));
    ASSERT_NE(out, nullptr);
    const lftest::LibraryBlock expected =
        Expected(fSharpen, page, page.ni.InImage.BytesPerLine, 10);
    EXPECT_EQ(std::memcmp(out, expected.get(), page.size()), 0);
}

TEST(DoFilter, RefusesWhatTheFrameChecks)
{
    struct Case {
        const char* what;
        uint8_t scanMode, bits;
        bool noRecord, noSource, noDestination;
        LF_MSG msg;
        LF_STATUS status;
    };
    // Each row changes one thing on an otherwise valid 8-bit blur request and expects the codes
    // listed.
    const Case cases[] = {
        {"black and white", 1, 8, false, false, false, -4003, -1006},
        {"no mode", 0, 8, false, false, false, -4003, -1006},
        {"16 bits", 2, 16, false, false, false, -4003, -1008},
        {"1 bit", 2, 1, false, false, false, -4003, -1008},
        {"no record", 2, 8, true, false, false, -4003, -1013},
        {"no source", 2, 8, false, true, false, -4007, -1018},
        {"no destination", 2, 8, false, false, true, -4007, -1018},
    };
    for (const Case& c : cases) {
        lftest::TestPage page = SquarePage();
        page.ni.InImage.ScanMode = c.scanMode;
        page.ni.InImage.BitsPerPixel = c.bits;
        page.ni.OutImage.Filter = 1;
        page.ni.OutImage.Mask.FilterMaskSize = 5;
        void* out = nullptr;
        LF_STATUS status = 1;
        // Each pointer is replaced by nullptr only where its case asks for it.
        EXPECT_EQ(DoFilter(c.noSource ? nullptr : page.data(), c.noDestination ? nullptr : &out,
                           c.noRecord ? nullptr : &page.ni, nullptr, &status),
                  c.msg)
            << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
}

// A page that the filter refuses: its codes come through the frame.
TEST(DoFilter, PassesTheFiltersCodesOn)
{
    lftest::TestPage page = SquarePage();
    // Pixel 0 passes DoFilter's own checks but not the filter's. DoFilter returns the filter's
    // codes and leaves the width at 0.
    page.ni.InImage.Pixel = 0;
    page.ni.OutImage.Filter = 3;
    void* out = nullptr;
    LF_STATUS status = 1;
    EXPECT_EQ(DoFilter(page.data(), &out, &page.ni, nullptr, &status), -4003);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 0u);
}

}  // namespace
