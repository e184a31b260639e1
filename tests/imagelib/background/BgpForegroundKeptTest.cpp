// The foreground of drawn colour forms keeps its bytes through background
// processing, whatever is done to the paper: at 8 and 24 bits, on white
// and on cream paper, smoothing, removal of the dominant colours and of
// every colour, in place and into a new page, in the three performance
// modes.
#include "background/Background.h"

#include "BackgroundPages.h"
#include "ColourPage.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using bgptest::Settings;

// A drawn form as an 8-bit or 24-bit page at its resolution; grey pages
// take (R + G + B) / 3.
lftest::TestPage PageOf(const qtxtest::ColourPage& form, uint8_t bits, uint16_t resolution)
{
    const qtxtest::RawImage& im = form.image;
    lftest::TestPage page(
        lftest::MakePageRecord(bits, uint32_t(im.width), uint32_t(im.height), resolution), 0);
    for (size_t i = 0; i < size_t(im.width) * size_t(im.height); ++i) {
        const uint8_t* p = &im.pixels[3 * i];
        if (bits == 24)
            std::memcpy(page.data() + 3 * i, p, 3);
        else
            page.data()[i] = uint8_t((p[0] + p[1] + p[2]) / 3);
    }
    return page;
}

// Ink pixels: those of the form's elements drawn at a level of at most 40
// in every channel.
std::vector<uint8_t> InkOf(const qtxtest::ColourPage& form)
{
    std::vector<uint8_t> ink(size_t(form.image.width) * size_t(form.image.height), 0);
    for (const qtxtest::ColourElement& e : form.elements)
        if (e.colour.r <= 40 && e.colour.g <= 40 && e.colour.b <= 40)
            for (size_t i = 0; i < ink.size(); ++i)
                ink[i] |= e.mask[i];
    return ink;
}

// Pixels the fixed threshold 80 marks foreground (grey below 80, colour
// R + 2G + B below 320), and their four neighbours.
std::vector<uint8_t> ThresholdForeground(const lftest::TestPage& page)
{
    const int32_t w = int32_t(page.ni.InImage.Pixel), h = int32_t(page.ni.InImage.Line);
    const bool colour = page.ni.InImage.BitsPerPixel == 24;
    std::vector<uint8_t> dark(size_t(w) * size_t(h), 0), grown(dark.size(), 0);
    for (size_t i = 0; i < dark.size(); ++i) {
        const uint8_t* p = page.data() + (colour ? 3 * i : i);
        dark[i] = colour ? p[0] + 2 * p[1] + p[2] < 320 : p[0] < 80;
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const auto at = [&](int32_t u, int32_t v) {
                return u >= 0 && v >= 0 && u < w && v < h && dark[size_t(v) * w + size_t(u)];
            };
            grown[size_t(y) * w + size_t(x)] =
                at(x, y) || at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1);
        }
    return grown;
}

TEST(BgpBackgroundProcess, ForegroundKeepsItsBytes)
{
    struct Use {
        const char* what;
        int32_t mode, removeAll;
    };
    const Use uses[] = {{"smoothing", 0, 0}, {"removal", 1, 0}, {"removal of all", 1, 1}};
    int run = 0;
    for (const bool cream : {false, true}) {
        qtxtest::ColourFormSpec spec;
        spec.widthInch = 3.0;
        spec.dpi = 200;  // rows and columns that repeat their 150-dpi neighbour's decision
        spec.cream = cream;
        const qtxtest::ColourPage form = qtxtest::MakeColourForm(spec);
        const std::vector<uint8_t> ink = InkOf(form);
        for (const uint8_t bits : {uint8_t{24}, uint8_t{8}}) {
            const lftest::TestPage page = PageOf(form, bits, uint16_t(spec.dpi));
            const std::vector<uint8_t> thresholded = ThresholdForeground(page);
            const size_t bytes = bits / 8;
            for (const Use& use : uses)
                for (const int32_t performance : {0, 1, 2}) {
                    const bool inPlace = ++run % 2 == 0;
                    SCOPED_TRACE(testing::Message()
                                 << form.description << ", " << int{bits} << " bits, " << use.what
                                 << ", performance " << performance
                                 << (inPlace ? ", in place" : ", new page"));
                    Settings s;
                    s.mode = use.mode;
                    s.removeAll = use.removeAll;
                    s.performance = performance;
                    s.foreground = 14;
                    s.background = 8;
                    lftest::TestPage work(page.ni, 0);
                    std::memcpy(work.data(), page.data(), page.size());
                    void* out = inPlace ? work.data() : nullptr;
                    const bgptest::Outcome o = bgptest::Process(work.data(), work.ni, &out, s);
                    const lftest::LibraryBlock owned(inPlace ? nullptr
                                                             : static_cast<uint8_t*>(out));
                    ASSERT_EQ(o.msg, 0);
                    ASSERT_EQ(o.status, 0);
                    const uint8_t* result = static_cast<const uint8_t*>(out);
                    const std::vector<uint8_t>& kept = performance == 1 ? thresholded : ink;
                    int64_t checked = 0, changed = 0;
                    for (size_t i = 0; i < kept.size(); ++i) {
                        const bool same =
                            std::memcmp(result + i * bytes, page.data() + i * bytes, bytes) == 0;
                        changed += same ? 0 : 1;
                        if (kept[i] != 0) {
                            ++checked;
                            ASSERT_TRUE(same) << "pixel " << i % size_t(form.image.width) << ", "
                                              << i / size_t(form.image.width);
                        }
                    }
                    EXPECT_GT(checked, 1000);
                    if (cream) {
                        EXPECT_GT(changed, int64_t(kept.size() / 2)) << "the paper was processed";
                    }
                }
        }
    }
}

}  // namespace
