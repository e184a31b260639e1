// Duplex arrangement 2 through the driver's exports against the virtual
// scanner: both sides come in alternating blocks of one stream, and the
// next sheet's data fills the rest of the READ that ends a sheet. Every
// page of the job arrives whole, in order, with its own picture.
#include "ScanJobFixture.h"

#include <cstring>

namespace {

struct CarryCase {
    const char *name;
    uint32_t mode;
    int sheets;
    bool longFronts;  // sheets 2 on: a picture whose stream spans several READs
};

class CarryJob : public ScanJob, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(CarryJob, EveryPageWholeAndInOrder)
{
    const CarryCase &c = GetParam();
    const int channels = c.mode == kJpegColour ? 3 : 1;
    const int size = c.longFronts ? 600 : 200;
    const qtxtest::TempDir dir;
    std::string profile = "[scanner]\nsheets = " + std::to_string(c.sheets) + "\nduplex-arrangement = 2\n";
    if (c.longFronts) {
        const std::string texture = WriteTexture(dir, size, size);
        for (int sheet = 2; sheet <= c.sheets; ++sheet)
            profile += "[sheet " + std::to_string(sheet) + "]\nfront = " + texture + "\n";
    }
    handle = OpenFirst(profile);
    ASSERT_NE(handle, 0u);
    StartJob(Request(c.mode, kDuplex, size, size, 100));
    EXPECT_EQ(Item(handle)->dwDuplexMode, 2u);
    const int pages = ScanToEmptyFeeder();
    EndJob();
    ASSERT_EQ(pages, 2 * c.sheets);
    ASSERT_EQ(receiver.deliveries.size(), size_t(2 * c.sheets));
    for (int i = 0; i < 2 * c.sheets; ++i) {
        const Delivery &d = receiver.deliveries[i];
        EXPECT_EQ(d.statuses, std::vector<int32_t>{-2022}) << "page " << i + 1;
        EXPECT_EQ(d.lines, size) << "page " << i + 1;
        EXPECT_EQ(d.pixels, size) << "page " << i + 1;
        const qtxtest::RawImage got = Decode(d);
        ASSERT_EQ(got.components, channels) << "page " << i + 1;
        EXPECT_GT(qtxtest::Psnr(got, Expected(i / 2 + 1, i % 2, size, size, channels)), 30.0) << "page " << i + 1;
    }
    // The scanner did start the next sheet inside a READ that ended one:
    // the case this job is about.
    int carried = 0;
    for (const vscan_exchange &e : Exchanges()) {
        if (std::strstr(e.note, "follow"))
            ++carried;
    }
    EXPECT_EQ(carried, c.sheets - 1);
    EXPECT_EQ(vscan_sheets_left(0), 0);
    EXPECT_EQ(vscan_error_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Arrangement2, CarryJob,
                         ::testing::Values(CarryCase{"Grey2", kJpegGrey, 2, false},
                                           CarryCase{"Colour2", kJpegColour, 2, false},
                                           CarryCase{"Grey3", kJpegGrey, 3, false},
                                           CarryCase{"Colour3", kJpegColour, 3, false},
                                           // the next sheet longer than the rest of the READ
                                           CarryCase{"LongGrey3", kJpegGrey, 3, true},
                                           CarryCase{"LongColour2", kJpegColour, 2, true}),
                         [](const ::testing::TestParamInfo<CarryCase> &info) { return info.param.name; });

}  // namespace
