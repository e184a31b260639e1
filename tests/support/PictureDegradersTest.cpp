// A bar pattern reads back with the widths it was drawn with, also after a
// turn by 180 degrees and binarisation.
#include "PictureDegraders.h"
#include "RunLengths.h"

#include <gtest/gtest.h>

using namespace qtxtest;

TEST(RunLengths, BarPatternReadsBackWithItsWidths)
{
    // Bars as a patch sheet draws them at 200 dpi: narrow 13, wide 25
    // columns, on a pitch of 38, after a white margin of 20.
    const int widths[] = {25, 25, 13, 13};
    RawImage page{200, 10, 1, std::vector<uint8_t>(2000, 255)};
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < page.height; ++y)
            for (int x = 20 + 38 * k; x < 20 + 38 * k + widths[k]; ++x)
                page.pixels[static_cast<size_t>(y) * 200 + x] = 0;

    const std::vector<PixelRun> expected = {{false, 0, 20},   {true, 20, 25},  {false, 45, 13},
                                            {true, 58, 25},   {false, 83, 13}, {true, 96, 13},
                                            {false, 109, 25}, {true, 134, 13}, {false, 147, 53}};
    const auto same = [](const std::vector<PixelRun>& got, const std::vector<PixelRun>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].dark, want[i].dark) << "run " << i;
            EXPECT_EQ(got[i].start, want[i].start) << "run " << i;
            EXPECT_EQ(got[i].length, want[i].length) << "run " << i;
        }
    };
    same(MeasureRuns(page, RunAxis::Row, 4, 128), expected);
    same(MeasureRuns(BitmapToGrey(Binarise(page, 128)), RunAxis::Row, 9, 128), expected);

    // Turned over, the same runs come in the opposite order from the end.
    std::vector<PixelRun> turned;
    for (auto r = expected.rbegin(); r != expected.rend(); ++r)
        turned.push_back({r->dark, 200 - r->start - r->length, r->length});
    same(MeasureRuns(TurnBy180(page), RunAxis::Row, 0, 128), turned);

    // A column crosses one bar from top to bottom.
    same(MeasureRuns(page, RunAxis::Column, 30, 128), {{true, 0, 10}});
}
