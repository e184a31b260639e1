// The plane filters: every operation against the reference formulas on
// textured grey and colour planes, the colour-space flags, the copy case,
// in place, refusals, the generic entries, memory failures and the
// contract background processing relies on for LFFBlur_8u_C1.
#include "background/filters/FilterPlanes.h"

#include "AllocatorHooks.h"
#include "FilterReference.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using filtertest::BlurSample;
using filtertest::SharpenSample;
using filtertest::UnblurSample;

// The four filters under test; NameOf indexes its name table by the underlying value, so the names
// there must stay in this order.
enum class Op { Blur, Sharpen, Unsharp, Unblur };

// One parameter set for a run; Unsharp and Unblur pass threshold before amount, while Blur and
// Sharpen ignore it.
struct Setting {
    Op op;
    int32_t threshold;  // masks only
    int32_t amount;     // strength or amount, percent
};

// Builds the trace label, e.g. {Op::Unsharp, 10, 80} gives "unsharp t10 a80", so a failing
// assertion names the setting it ran under.
std::string NameOf(const Setting& s)
{
    const char* names[] = {"blur", "sharpen", "unsharp", "unblur"};
    return std::string(names[static_cast<int>(s.op)]) + " t" + std::to_string(s.threshold) + " a" +
           std::to_string(s.amount);
}

// The argument list of every _C1/_C3 variant in call order; brace initialisers give nine values
// and leave type 2 and half 1, the kernel settings the reference smoothing reproduces.
struct Plane {
    const uint8_t* src;
    uint8_t* dst;
    int32_t flag, bits, channels, width, height, srcStride, dstStride;
    int32_t type = 2, half = 1;
};

// The _C1 or _C3 variant of the operation.
int32_t RunFilter(const Setting& s, const Plane& p, bool colour)
{
    const auto& a = p;
    // Both variants of an operation share one signature, so the conditional yields a function
    // pointer and the same arguments reach either; colour only chooses _C1 or _C3.
    switch (s.op) {
    case Op::Blur:
        return (colour ? LFFBlur_8u_C3 : LFFBlur_8u_C1)(a.src, a.dst, a.flag, a.bits, a.channels,
                                                        a.width, a.height, a.srcStride, a.dstStride,
                                                        a.type, a.half, s.amount);
    case Op::Sharpen:
        return (colour ? LFFSharpen_8u_C3 : LFFSharpen_8u_C1)(
            a.src, a.dst, a.flag, a.bits, a.channels, a.width, a.height, a.srcStride, a.dstStride,
            a.type, a.half, s.amount);
    // The mask variants take the threshold as an extra argument ahead of the amount.
    case Op::Unsharp:
        return (colour ? LFFUnsharpMask_8u_C3 : LFFUnsharpMask_8u_C1)(
            a.src, a.dst, a.flag, a.bits, a.channels, a.width, a.height, a.srcStride, a.dstStride,
            a.type, a.half, s.threshold, s.amount);
    case Op::Unblur:
        return (colour ? LFFUnblurMask_8u_C3 : LFFUnblurMask_8u_C1)(
            a.src, a.dst, a.flag, a.bits, a.channels, a.width, a.height, a.srcStride, a.dstStride,
            a.type, a.half, s.threshold, s.amount);
    }
    // Reached only for a value outside the four operations; no test expects 0, so such a value
    // would fail its assertion.
    return 0;
}

// Whether the masks filter a sample at this distance from its smoothed
// value (limit: the threshold, or three times it for a pixel's sum).
bool Takes(Op op, int distance, int limit)
{
    // Unsharp filters at or beyond the limit and Unblur strictly below it, so at threshold 10 a
    // distance of 10 is taken by Unsharp but kept by Unblur; Blur and Sharpen take every sample.
    if (op == Op::Unsharp)
        return distance >= limit;
    if (op == Op::Unblur)
        return distance < limit;
    return true;
}

// Unsharp falls to the default and uses SharpenSample. Example: SharpenSample(100, 90, 150) has
// factor 6144, (6144 * 10 + 2048) >> 12 = 15, giving 115.
int Filtered(const Setting& s, int sample, int smoothed)
{
    switch (s.op) {
    case Op::Blur:
        return BlurSample(sample, smoothed, s.amount);
    case Op::Unblur:
        return UnblurSample(sample, smoothed, s.amount);
    default:
        return SharpenSample(sample, smoothed, s.amount);
    }
}

// Blur strengths up to 100 (at 100 the factor is 4096, so the output is the smoothed value),
// sharpen up to 400 (401 is refused below), and one mask setting each side of the threshold test,
// Unblur at amounts 50 and 300.
const Setting kSettings[] = {
    {Op::Blur, 0, 60},     {Op::Blur, 0, 100},   {Op::Sharpen, 0, 150}, {Op::Sharpen, 0, 400},
    {Op::Unsharp, 10, 80}, {Op::Unblur, 20, 50}, {Op::Unblur, 20, 300},
};

TEST(FilterPlanes, GreyFiltersMatchTheReferenceAndKeepThePadding)
{
    // Stride 24 against width 19 leaves five padding bytes a row that the filter must not touch.
    constexpr int32_t kWidth = 19, kHeight = 13, kStride = 24;
    const lftest::TestPage src = filtertest::TexturedPage(8, kWidth, kHeight, 21, kStride);
    // Reference smoothing of the grey plane, one sample a pixel, stored packed at kWidth per row
    // rather than at the page stride.
    const std::vector<int> smooth = filtertest::Smoothed(src.data(), kWidth, kHeight, kStride, 1);
    for (const Setting& s : kSettings) {
        SCOPED_TRACE(NameOf(s));
        // 0xA5 marks every destination byte, so a stray write into the padding shows up.
        lftest::TestPage dst(src.ni, 0xA5);
        // Flag 0, 8 bits, one channel, default kernel; 1 is the success code.
        ASSERT_EQ(RunFilter(s, {src.data(), dst.data(), 0, 8, 1, kWidth, kHeight, kStride, kStride},
                            false),
                  1);
        int taken = 0, kept = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int sample = src.data()[y * kStride + x], b = smooth[y * kWidth + x];
                // A grey pixel decides on its own distance against the threshold itself, not three
                // times it as colour does.
                const bool take = Takes(s.op, std::abs(sample - b), s.threshold);
                (take ? taken : kept)++;
                ASSERT_EQ(dst.data()[y * kStride + x], take ? Filtered(s, sample, b) : sample)
                    << x << "," << y;
            }
            // Padding after the last pixel keeps the fill byte.
            for (int x = kWidth; x < kStride; ++x)
                ASSERT_EQ(dst.data()[y * kStride + x], 0xA5);
        }
        // The masks meet both kinds of sample on this page.
        if (s.op == Op::Unsharp || s.op == Op::Unblur) {
            EXPECT_GT(taken, 0);
            EXPECT_GT(kept, 0);
        }
    }
}

// Flag 0: every channel smoothed by itself, one decision a pixel on the
// summed distances against three times the threshold.
TEST(FilterPlanes, ColourEachChannelDecidesOnTheSummedDistance)
{
    constexpr int32_t kWidth = 17, kHeight = 11, kStride = 3 * kWidth;
    const lftest::TestPage src = filtertest::TexturedPage(24, kWidth, kHeight, 33);
    std::vector<int> smooth[3];
    // Each channel is smoothed separately by starting at byte c and stepping three bytes a pixel.
    for (int c = 0; c < 3; ++c)
        smooth[c] = filtertest::Smoothed(src.data() + c, kWidth, kHeight, kStride, 3);
    for (const Setting& s : kSettings) {
        SCOPED_TRACE(NameOf(s));
        lftest::TestPage dst(src.ni, 0);
        ASSERT_EQ(RunFilter(s, {src.data(), dst.data(), 0, 8, 3, kWidth, kHeight, kStride, kStride},
                            true),
                  1);
        // Counts pixels where the summed decision differs from a per-channel one; above zero
        // proves the filter really sums. Example: threshold 10, distances 12, 2, 2 sum to 16 < 30,
        // so Unsharp keeps a pixel whose first channel alone would be taken.
        int differsFromPerChannel = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int at = y * kStride + 3 * x;
                int distance = 0;
                bool anyChannelWould = false;
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(src.data()[at + c] - smooth[c][y * kWidth + x]);
                    distance += d;
                    anyChannelWould = anyChannelWould || Takes(s.op, d, s.threshold);
                }
                // One decision for the whole pixel, made on the summed distance against three
                // times the threshold.
                const bool take = Takes(s.op, distance, 3 * s.threshold);
                differsFromPerChannel += take != anyChannelWould;
                // Every channel follows that one decision, filtered against its own smoothed
                // value.
                for (int c = 0; c < 3; ++c) {
                    const int sample = src.data()[at + c];
                    ASSERT_EQ(dst.data()[at + c],
                              take ? Filtered(s, sample, smooth[c][y * kWidth + x]) : sample)
                        << x << "," << y << " channel " << c;
                }
            }
        if (s.op == Op::Unsharp || s.op == Op::Unblur) {
            EXPECT_GT(differsFromPerChannel, 0);
        }
    }
}

// Flag 1: through Y Cb Cr, Y filtered (the masks decide on |dY|), Cb and
// Cr carried, and back to RGB.
TEST(FilterPlanes, ColourLumaFiltersYOnly)
{
    // Three padding bytes a row after the 45 colour bytes.
    constexpr int32_t kWidth = 15, kHeight = 12, kStride = 3 * kWidth + 3;
    const lftest::TestPage src = filtertest::TexturedPage(24, kWidth, kHeight, 44, kStride);
    // Y Cb Cr of every pixel, three ints each, packed at kWidth.
    std::vector<int> ycc(static_cast<size_t>(kWidth) * kHeight * 3);
    std::vector<uint8_t> luma(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int* pixel = &ycc[(y * kWidth + x) * 3];
            filtertest::ToYCbCr(src.data() + y * kStride + 3 * x, pixel);
            // Y copied into a byte plane so Smoothed can read it like a grey plane.
            luma[y * kWidth + x] = static_cast<uint8_t>(pixel[0]);
        }
    const std::vector<int> smooth = filtertest::Smoothed(luma.data(), kWidth, kHeight, kWidth, 1);
    for (const Setting& s : kSettings) {
        SCOPED_TRACE(NameOf(s));
        lftest::TestPage dst(src.ni, 0x3C);
        ASSERT_EQ(RunFilter(s, {src.data(), dst.data(), 1, 8, 3, kWidth, kHeight, kStride, kStride},
                            true),
                  1);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                int pixel[3];
                std::memcpy(pixel, &ycc[(y * kWidth + x) * 3], sizeof pixel);
                const int b = smooth[y * kWidth + x];
                // Luma decides on |dY| against the plain threshold, not three times it.
                if (Takes(s.op, std::abs(pixel[0] - b), s.threshold))
                    pixel[0] = Filtered(s, pixel[0], b);
                uint8_t rgb[3];
                // Cb and Cr pass unchanged, but every pixel, filtered or not, goes through the
                // round trip, so a kept pixel is expected as ToRgb(ToYCbCr(source)), not the
                // source bytes.
                filtertest::ToRgb(pixel, rgb);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(dst.data()[y * kStride + 3 * x + c], rgb[c])
                        << x << "," << y << " channel " << c;
            }
            // The three padding bytes keep 0x3C.
            for (int i = 3 * kWidth; i < kStride; ++i)
                ASSERT_EQ(dst.data()[y * kStride + i], 0x3C);
        }
    }
}

// At amount zero every operation, on either colour-space flag, copies the pixel bytes exactly,
// with no Y Cb Cr round trip.
TEST(FilterPlanes, ZeroParameterCopiesThePixelBytesOfEachRow)
{
    const Setting zeros[] = {
        {Op::Blur, 0, 0}, {Op::Sharpen, 0, 0}, {Op::Unsharp, 10, 0}, {Op::Unblur, 10, 0}};
    for (const bool colour : {false, true}) {
        const uint8_t bits = colour ? 24 : 8;
        const int32_t channels = colour ? 3 : 1, width = 6, height = 4;
        // Unequal strides (+2 and +5) show each row is copied at its own offset and only channels
        // x width bytes are written.
        const int32_t srcStride = channels * width + 2, dstStride = channels * width + 5;
        const lftest::TestPage src = filtertest::TexturedPage(bits, width, height, 2, srcStride);
        for (const Setting& s : zeros) {
            SCOPED_TRACE(NameOf(s) + (colour ? " colour" : " grey"));
            lftest::TestPage dst(lftest::MakePageRecord(bits, width, height, 300, dstStride), 0x77);
            // Both flags write into the same destination; the second run must give the same bytes,
            // and flag 1 is accepted by _C1 too.
            for (const int32_t flag : {0, 1}) {
                ASSERT_EQ(RunFilter(s,
                                    {src.data(), dst.data(), flag, 8, channels, width, height,
                                     srcStride, dstStride},
                                    colour),
                          1);
                for (int y = 0; y < height; ++y) {
                    ASSERT_EQ(std::memcmp(dst.data() + y * dstStride, src.data() + y * srcStride,
                                          channels * width),
                              0);
                    // The destination's padding keeps 0x77 after both runs.
                    for (int i = channels * width; i < dstStride; ++i)
                        ASSERT_EQ(dst.data()[y * dstStride + i], 0x77);
                }
            }
        }
    }
}

// Writing over the source must give the same bytes as writing elsewhere, for grey, colour per
// channel and colour through luma.
TEST(FilterPlanes, InPlaceEqualsOutOfPlace)
{
    constexpr int32_t kWidth = 21, kHeight = 14;
    struct Road {
        bool colour;
        int32_t flag;
    };
    for (const Road road : {Road{false, 0}, Road{true, 0}, Road{true, 1}}) {
        const uint8_t bits = road.colour ? 24 : 8;
        const int32_t channels = road.colour ? 3 : 1, stride = channels * kWidth;
        const lftest::TestPage src = filtertest::TexturedPage(bits, kWidth, kHeight, 55);
        for (const Setting& s : kSettings) {
            SCOPED_TRACE(NameOf(s) + " flag " + std::to_string(road.flag) +
                         (road.colour ? " colour" : " grey"));
            lftest::TestPage apart(src.ni, 0);
            lftest::TestPage inPlace(src.ni, 0);
            std::memcpy(inPlace.data(), src.data(), src.size());
            Plane p{src.data(), apart.data(), road.flag, 8,     channels,
                    kWidth,     kHeight,      stride,    stride};
            // Half-size 3 is wider than the reference kernel, so these results are compared only
            // with each other, not with the reference.
            p.half = 3;
            ASSERT_EQ(RunFilter(s, p, road.colour), 1);
            // Same buffer as source and destination, starting from a copy of the source.
            p.src = p.dst = inPlace.data();
            ASSERT_EQ(RunFilter(s, p, road.colour), 1);
            EXPECT_EQ(std::memcmp(apart.data(), inPlace.data(), src.size()), 0);
        }
    }
}

// Every refusal returns -2 and leaves the destination as filled.
TEST(FilterPlanes, RefusesBadArgumentsWithoutWriting)
{
    constexpr int32_t kWidth = 5, kHeight = 3;
    const lftest::TestPage grey = filtertest::TexturedPage(8, kWidth, kHeight);
    const lftest::TestPage colour = filtertest::TexturedPage(24, kWidth, kHeight);
    struct Case {
        const char* what;
        bool colour;
        Setting setting;
        Plane plane;
        bool noSource = false, noDestination = false;
    };
    const Setting blur{Op::Blur, 0, 50};
    // The accepted planes, changed one field a case.
    const Plane g{nullptr, nullptr, 0, 8, 1, kWidth, kHeight, kWidth, kWidth};
    const Plane c{nullptr, nullptr, 1, 8, 3, kWidth, kHeight, 3 * kWidth, 3 * kWidth};
    // Takes the plane by value, applies one change and returns the copy, so g and c stay unchanged
    // for the next case.
    auto with = [](Plane p, auto change) {
        change(p);
        return p;
    };
    // Refused here: channels not matching the variant, 16 bits, a width or height not above zero,
    // a stride below channels x width (14 < 15), flag 2, type 3, half-size 0 or 8, strength
    // outside 0..100, amount 401, threshold -1 or 257.
    const Case cases[] = {
        {"no source", false, blur, g, true, false},
        {"no destination", false, blur, g, false, true},
        {"three channels to _C1", false, blur, with(g, [](Plane& p) { p.channels = 3; })},
        {"one channel to _C3", true, blur, with(c, [](Plane& p) { p.channels = 1; })},
        {"16 bits", false, blur, with(g, [](Plane& p) { p.bits = 16; })},
        {"width 0", false, blur, with(g, [](Plane& p) { p.width = 0; })},
        {"height -1", false, blur, with(g, [](Plane& p) { p.height = -1; })},
        {"source stride below the width", false, blur, with(g, [](Plane& p) { p.srcStride = 4; })},
        {"destination stride 0", false, blur, with(g, [](Plane& p) { p.dstStride = 0; })},
        {"colour stride below 3 x width", true, blur, with(c, [](Plane& p) { p.srcStride = 14; })},
        {"colour-space flag 2", true, blur, with(c, [](Plane& p) { p.flag = 2; })},
        {"kernel type 3", false, blur, with(g, [](Plane& p) { p.type = 3; })},
        {"half-size 0", false, blur, with(g, [](Plane& p) { p.half = 0; })},
        {"half-size 8", true, blur, with(c, [](Plane& p) { p.half = 8; })},
        {"strength 101", false, {Op::Blur, 0, 101}, g},
        {"strength -1", true, {Op::Blur, 0, -1}, c},
        {"amount 401", false, {Op::Sharpen, 0, 401}, g},
        {"threshold 257", false, {Op::Unsharp, 257, 80}, g},
        {"threshold -1", true, {Op::Unblur, -1, 80}, c},
        {"mask amount 401", true, {Op::Unsharp, 10, 401}, c},
    };
    for (const Case& k : cases) {
        const lftest::TestPage& source = k.colour ? colour : grey;
        lftest::TestPage dst(source.ni, 0x99);
        Plane p = k.plane;
        // The table holds null pointers; real buffers are put in here unless the case asks for a
        // missing one.
        p.src = k.noSource ? nullptr : source.data();
        p.dst = k.noDestination ? nullptr : dst.data();
        EXPECT_EQ(RunFilter(k.setting, p, k.colour), -2) << k.what;
        // A fresh page from the same record and fill byte is the untouched reference.
        EXPECT_EQ(std::memcmp(dst.data(), lftest::TestPage(source.ni, 0x99).data(), dst.size()), 0)
            << k.what;
    }
}

// The generic entries take three extra words between the strides and the kernel type, refuse with
// -4 rather than -2, and otherwise give the variant's result.
TEST(FilterPlanes, GenericEntriesRefuseThenDispatchOnTheChannels)
{
    constexpr int32_t kWidth = 9, kHeight = 5;
    const lftest::TestPage grey = filtertest::TexturedPage(8, kWidth, kHeight, 6);
    const lftest::TestPage colour = filtertest::TexturedPage(24, kWidth, kHeight, 6);
    lftest::TestPage dst(colour.ni, 0);
    struct Case {
        int32_t bits, channels, reserved1, reserved3;
    };
    // Refused: 16 bits, 2 channels, a first reserved word set with the
    // third at or past the width.
    for (const Case c :
         {Case{16, 1, 0, 0}, Case{8, 2, 0, 0}, Case{8, 1, 1, kWidth}, Case{8, 3, 1, kWidth + 5}}) {
        // One stride of 3 x width for every case, so refusal rests only on the case's fields.
        const int32_t stride = 3 * kWidth;
        EXPECT_EQ(LFFBlur(colour.data(), dst.data(), 0, c.bits, c.channels, kWidth, kHeight, stride,
                          stride, c.reserved1, 0, c.reserved3, 2, 1, 50),
                  -4);
        EXPECT_EQ(LFFSharpen(colour.data(), dst.data(), 0, c.bits, c.channels, kWidth, kHeight,
                             stride, stride, c.reserved1, 0, c.reserved3, 2, 1, 50),
                  -4);
        EXPECT_EQ(LFFUnsharpMask(colour.data(), dst.data(), 0, c.bits, c.channels, kWidth, kHeight,
                                 stride, stride, c.reserved1, 0, c.reserved3, 2, 1, 5, 50),
                  -4);
        EXPECT_EQ(LFFUnblurMask(colour.data(), dst.data(), 0, c.bits, c.channels, kWidth, kHeight,
                                stride, stride, c.reserved1, 0, c.reserved3, 2, 1, 5, 50),
                  -4);
    }
    // None of the refused calls wrote to the shared destination.
    EXPECT_EQ(std::memcmp(dst.data(), lftest::TestPage(colour.ni, 0).data(), dst.size()), 0);

    // Accepted: the variant's bytes, whatever the second reserved word.
    for (const bool isColour : {false, true}) {
        const lftest::TestPage& src = isColour ? colour : grey;
        const int32_t channels = isColour ? 3 : 1, stride = channels * kWidth;
        // Flag 1 for both colour counts; the destination is set per run.
        const Plane p{src.data(), nullptr, 1, 8, channels, kWidth, kHeight, stride, stride};
        lftest::TestPage viaVariant(src.ni, 0), viaGeneric(src.ni, 0);
        Plane variant = p;
        variant.dst = viaVariant.data();
        const Setting s{Op::Unsharp, 4, 90};
        ASSERT_EQ(RunFilter(s, variant, isColour), 1);
        // First word 1 with the third at width - 1, below the width, is accepted, and the second
        // word's value makes no difference.
        ASSERT_EQ(LFFUnsharpMask(src.data(), viaGeneric.data(), 1, 8, channels, kWidth, kHeight,
                                 stride, stride, 1, 12345, kWidth - 1, 2, 1, 4, 90),
                  1);
        EXPECT_EQ(std::memcmp(viaVariant.data(), viaGeneric.data(), src.size()), 0);
    }
}

// Background processing smooths its planes in place with LFFBlur_8u_C1.
TEST(FilterPlanes, BlurC1InPlaceContract)
{
    // Stride 14 leaves two padding bytes a row.
    constexpr int32_t kWidth = 12, kHeight = 9, kStride = 14;
    const lftest::TestPage original = filtertest::TexturedPage(8, kWidth, kHeight, 77, kStride);
    const std::vector<int> smooth =
        filtertest::Smoothed(original.data(), kWidth, kHeight, kStride, 1);
    lftest::TestPage plane(original.ni, 0);
    std::memcpy(plane.data(), original.data(), original.size());
    // Source and destination are the same plane, as background processing uses it: flag 0, type 2,
    // half-size 1, strength 80 (factor 3276).
    ASSERT_EQ(LFFBlur_8u_C1(plane.data(), plane.data(), 0, 8, 1, kWidth, kHeight, kStride, kStride,
                            2, 1, 80),
              1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(plane.data()[y * kStride + x],
                      BlurSample(original.data()[y * kStride + x], smooth[y * kWidth + x], 80));

    // Strength 0: nothing changes.
    std::memcpy(plane.data(), original.data(), original.size());
    // Strength 0 leaves the plane exactly as it was, so the refusal checks below can compare
    // against the original.
    ASSERT_EQ(LFFBlur_8u_C1(plane.data(), plane.data(), 0, 8, 1, kWidth, kHeight, kStride, kStride,
                            2, 1, 0),
              1);
    EXPECT_EQ(std::memcmp(plane.data(), original.data(), original.size()), 0);

    struct Case {
        const char* what;
        int32_t width, height, stride, type, half, strength;
        bool noPlane;
    };
    // Each case changes one accepted argument; half-size 0 or 8, type 3, strength 101, stride
    // below the width, a null plane and a zero width or height are all refused.
    const Case bad[] = {
        {"half-size 0", kWidth, kHeight, kStride, 2, 0, 80, false},
        {"half-size 8", kWidth, kHeight, kStride, 2, 8, 80, false},
        {"type 3", kWidth, kHeight, kStride, 3, 1, 80, false},
        {"strength 101", kWidth, kHeight, kStride, 2, 1, 101, false},
        {"stride below the width", kWidth, kHeight, kWidth - 1, 2, 1, 80, false},
        {"no plane", kWidth, kHeight, kStride, 2, 1, 80, true},
        {"width 0", 0, kHeight, kStride, 2, 1, 80, false},
        {"height 0", kWidth, 0, kStride, 2, 1, 80, false},
    };
    for (const Case& c : bad) {
        // In place, so a missing plane is null as both source and destination.
        uint8_t* p = c.noPlane ? nullptr : plane.data();
        EXPECT_EQ(LFFBlur_8u_C1(p, p, 0, 8, 1, c.width, c.height, c.stride, c.stride, c.type,
                                c.half, c.strength),
                  -2)
            << c.what;
        // The plane still equals the original, so a refused call wrote nothing.
        EXPECT_EQ(std::memcmp(plane.data(), original.data(), original.size()), 0) << c.what;
    }
}

// The fixture used below can fail a chosen allocation request, count requests and count live
// blocks.
class FilterPlanesMemory : public FailingAllocator {};

// Each allocation in turn fails: -3, the destination as it was, nothing
// left allocated. _C1 takes the temporary and the padded copy; _C3 on luma
// the smoothed temporary, the Y Cb Cr copy and the padded copy; _C3 on each
// channel the temporary and a padded copy a channel.
TEST_F(FilterPlanesMemory, EveryAllocationFailingLeavesTheDestinationAndNoBlock)
{
    constexpr int32_t kWidth = 10, kHeight = 6;
    // allocations is how many requests each route makes: two for grey, four per channel, three
    // through luma.
    struct Road {
        bool colour;
        int32_t flag, allocations;
    };
    for (const Road road : {Road{false, 0, 2}, Road{true, 0, 4}, Road{true, 1, 3}}) {
        const uint8_t bits = road.colour ? 24 : 8;
        const int32_t channels = road.colour ? 3 : 1, stride = channels * kWidth;
        const lftest::TestPage src = filtertest::TexturedPage(bits, kWidth, kHeight, 8);
        lftest::TestPage dst(src.ni, 0x42);
        // Live blocks before any filter run; every run must return to this count.
        const size_t pages = LiveBlocks();
        for (const Setting& s : kSettings) {
            // Each request position fails in turn, so a failure at every point of setup is
            // checked.
            for (int n = 1; n <= road.allocations; ++n) {
                SCOPED_TRACE(NameOf(s) + " request " + std::to_string(n));
                FailAllocation(n);
                EXPECT_EQ(RunFilter(s,
                                    {src.data(), dst.data(), road.flag, 8, channels, kWidth,
                                     kHeight, stride, stride},
                                    road.colour),
                          -3);
                // The failed run released whatever it had taken before the refused request.
                EXPECT_EQ(LiveBlocks(), pages);
                // Failing is switched off before the comparison, since the fresh reference page
                // also allocates.
                FailAllocation(0);
                EXPECT_EQ(
                    std::memcmp(dst.data(), lftest::TestPage(src.ni, 0x42).data(), dst.size()), 0);
            }
            // All requests granted: the road takes exactly that many.
            const int before = Allocations();
            EXPECT_EQ(RunFilter(s,
                                {src.data(), dst.data(), road.flag, 8, channels, kWidth, kHeight,
                                 stride, stride},
                                road.colour),
                      1);
            // The exact count shows the loop above reached the last request and no extra one is
            // left unchecked.
            EXPECT_EQ(Allocations() - before, road.allocations);
            EXPECT_EQ(LiveBlocks(), pages);
            // The successful run wrote the destination; the 0x42 fill is restored for the next
            // setting's failure checks.
            std::memset(dst.data(), 0x42, dst.size());
        }
    }
}

}  // namespace
