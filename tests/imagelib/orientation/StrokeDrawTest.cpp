// The stroke analyser's debug pictures, read back from the test's debug
// folder with dumps on, and their kept canvases under the allocator hooks.
// Expected pictures are painted here pixel by pixel from the drawing rules.
#include "orientation/strokes/AOstroke.h"

#include "frame/Public.h"
#include "frame/tiff.h"

#include "AllocatorHooks.h"
#include "HandStrokes.h"
#include "StrokeLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using aotest::Pt;

// One pixel of a dumped picture; Read fills r, g and b from the three consecutive bytes of each
// pixel in that order.
struct Rgb {
    uint8_t r, g, b;
};
// Compares all three channels; ExpectPicture relies on it through EXPECT_TRUE.
bool operator==(const Rgb& a, const Rgb& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The colours the tests expect: strokes are red when horizontal, green when vertical, blue when
// left-falling and yellow when right-falling, gray for class 255 and magenta for classes 16 and 0;
// match outlines are red, green, blue, yellow and black for colours 1, 2, 3, 4 and 9.
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0},
    kGray{128, 128, 128}, kMagenta{255, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

// A colour picture, rows of width pixels.
struct Rgbs {
    // Both sizes stay 0 in a default picture, which is what Read returns when the file cannot be
    // opened.
    int32_t width = 0, height = 0;
    std::vector<Rgb> pixels;

    Rgbs() = default;
    // The pixel count is computed in size_t, and every pixel starts as fill.
    Rgbs(int32_t w, int32_t h, Rgb fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    // Pixels are stored row-major with no bounds check, so width 8 puts (2, 3) at index 2 * 8 + 3
    // = 19.
    Rgb& At(int32_t row, int32_t column) { return pixels[size_t(row) * width + column]; }
};

// A gray image of width x height whose pixel (r, c) is 10 r + c + 1.
std::vector<uint8_t> GrayImage(int32_t width, int32_t height)
{
    // The value is cut to uint8_t, so it wraps past 255: in the 20 x 40 image, (39, 19) holds 410
    // mod 256 = 154. With widths over 10, values repeat, so (0, 10) and (1, 0) both hold 11.
    std::vector<uint8_t> image(size_t(width) * height);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            image[size_t(r) * width + c] = uint8_t(10 * r + c + 1);
    return image;
}

// The gray image's first copyWidth columns painted over a canvas of fill.
Rgbs GrayPicture(int32_t width, int32_t height, int32_t copyWidth, Rgb fill)
{
    // Every pixel starts as fill, and only columns below copyWidth take the gray.
    Rgbs picture(width, height, fill);
    // The gray image is built at full width, so copyWidth limits only the copied columns, not the
    // row step; (r, c) reads index r * width + c.
    const std::vector<uint8_t> gray = GrayImage(width, height);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < copyWidth; ++c) {
            const uint8_t g = gray[size_t(r) * width + c];
            picture.At(r, c) = Rgb{g, g, g};
        }
    return picture;
}

// Uses folder, Exists and Lines from StrokeLog, and the library's global nDebugLevel word.
class StrokeDrawings : public StrokeLog {
protected:
    void SetUp() override
    {
        StrokeLog::SetUp();
        // The dump flag is set so the drawing calls write TIFF files; PicturesAreBuiltWithDumpsOff
        // clears it again to show that nothing is written then.
        nDebugLevel = LF_DEBUG_DUMPS | 1;
        // Stroke dumps go to Sketch or SketchS according to their mode, so both folders must exist
        // before any test draws.
        MakeFolder("Sketch");
        MakeFolder("SketchS");
    }
    void TearDown() override
    {
        // Dropping the kept canvases before the base teardown means each test begins with none, as
        // the allocator counts in later tests expect.
        ReleaseCanvases();
        StrokeLog::TearDown();
    }
    // Both kept canvases released, writing no file.
    static void ReleaseCanvases()
    {
        // The word is saved and zeroed so that the two releasing calls write no file, then
        // restored for the caller.
        const uint32_t word = nDebugLevel;
        nDebugLevel = 0;
        // Mode 1, the last argument, releases the kept stroke canvas without drawing.
        DrawStrokeRGB(nullptr, nullptr, 0, 0, 0, 0, 0, 1);
        // Action 1, the ninth argument, dumps and releases the kept match canvas; with the word at
        // 0, no file is written.
        DrawMatchCase(nullptr, 0, 0, 0, 0, 0, 0, 0, 1, 0);
        nDebugLevel = word;
    }
    void MakeFolder(const std::string& name) const
    {
        // Fails the test if the folder already exists or cannot be made; the ASSERT returns only
        // from this helper.
        ASSERT_EQ(mkdir(folder.file(name).c_str(), 0700), 0);
    }
    // The result of std::remove is ignored, so a file that is already missing is not an error.
    void RemoveFile(const std::string& name) const { std::remove(folder.file(name).c_str()); }

    // The dumped picture, 24 bits at 200 dpi.
    Rgbs Read(const std::string& name) const
    {
        // OpenTiff fills ni with the header and points image at the pixel bytes.
        NIDATA ni{};
        void* image = nullptr;
        Rgbs picture;
        // On failure image stays null, and the 0 x 0 picture makes ExpectPicture's size assertions
        // fail with the file name.
        EXPECT_EQ(OpenTiff(folder.file(name).c_str(), &ni, &image), 0) << name;
        if (image == nullptr)
            return picture;
        // Every dump is expected as 24-bit RGB at 200 dpi in both directions.
        EXPECT_EQ(ni.InImage.BitsPerPixel, 24);
        EXPECT_EQ(ni.InImage.XRes, 200);
        EXPECT_EQ(ni.InImage.YRes, 200);
        // Pixel is taken as the width and Line as the height.
        picture = Rgbs(int32_t(ni.InImage.Pixel), int32_t(ni.InImage.Line), kBlack);
        const auto* bytes = static_cast<const uint8_t*>(image);
        // The bytes are read as packed rows of 3 * width with no row padding.
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = Rgb{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
        // The buffer OpenTiff handed back is released here.
        FreeMemory(image);
        return picture;
    }
    void ExpectPicture(const std::string& name, const Rgbs& expected) const
    {
        const Rgbs got = Read(name);
        // Sizes are asserted first so that the pixel loop never indexes past expected.
        ASSERT_EQ(got.width, expected.width) << name;
        ASSERT_EQ(got.height, expected.height) << name;
        for (int32_t r = 0; r < got.height; ++r)
            for (int32_t c = 0; c < got.width; ++c) {
                const Rgb g = got.pixels[size_t(r) * got.width + c];
                const Rgb e = expected.pixels[size_t(r) * got.width + c];
                // Each differing pixel is reported with its row, column and both colours, rather
                // than stopping at the first one.
                EXPECT_TRUE(g == e) << name << " row " << r << ", column " << c << ": " << int(g.r)
                                    << "," << int(g.g) << "," << int(g.b) << " expected "
                                    << int(e.r) << "," << int(e.g) << "," << int(e.b);
            }
    }
};

// Only ori decides the colour a stroke is drawn in, so it is the only field set on top of the
// points.
AOStroke Points(uint8_t ori, const std::vector<Pt>& points)
{
    AOStroke s = aotest::StrokeOf(points);
    s.ori = ori;
    return s;
}

// --- DrawStrokeRGB ----------------------------------------------------------------

TEST_F(StrokeDrawings, StrokeDumpNamesFollowModeAndNumber)
{
    const std::vector<uint8_t> gray = GrayImage(6, 4);
    // Arguments are image, strokes, count, copyWidth, height, width, file number and mode. Mode 2
    // puts 7stoke.tif in SketchS, while modes 0 and 5 put theirs in Sketch.
    DrawStrokeRGB(gray.data(), nullptr, 0, 6, 4, 6, 7, 2);
    DrawStrokeRGB(gray.data(), nullptr, 0, 6, 4, 6, 12, 0);
    DrawStrokeRGB(gray.data(), nullptr, 0, 6, 4, 6, 13, 5);
    const Rgbs plain = GrayPicture(6, 4, 6, kWhite);
    ExpectPicture("SketchS/7stoke.tif", plain);
    ExpectPicture("Sketch/12stoke.tif", plain);
    ExpectPicture("Sketch/13stoke.tif", plain);
    // Each dump lands in one folder only.
    EXPECT_FALSE(Exists("Sketch/7stoke.tif"));
    EXPECT_FALSE(Exists("SketchS/12stoke.tif"));
}

TEST_F(StrokeDrawings, MissingSubFolderWritesNoFile)
{
    // Without Sketch, a mode-0 dump has nowhere to go.
    ASSERT_EQ(rmdir(folder.file("Sketch").c_str()), 0);
    const std::vector<uint8_t> gray = GrayImage(6, 4);
    DrawStrokeRGB(gray.data(), nullptr, 0, 6, 4, 6, 3, 0);
    EXPECT_FALSE(Exists("Sketch"));
    // The call does not fall back to the top folder either.
    EXPECT_FALSE(Exists("3stoke.tif"));
    // The canvas was still made and is used again.
    DrawStrokeRGB(gray.data(), nullptr, 0, 6, 4, 6, 3, 2);
    ExpectPicture("SketchS/3stoke.tif", GrayPicture(6, 4, 6, kWhite));
}

TEST_F(StrokeDrawings, StrokesInTheColourOfTheirClass)
{
    // 8 x 6 with the gray painted in columns 0..4; one stroke a class,
    // a later stroke over an earlier one at (5, 0), and points in the
    // white columns.
    const std::vector<uint8_t> gray = GrayImage(8, 6);
    // Points are (row, column); each row of the table gives one class, and the last two strokes
    // fall in magenta's classes.
    const AOStroke strokes[] = {
        Points(AO_ORI_HORIZONTAL, {{0, 0}, {0, 1}, {5, 0}}),
        Points(AO_ORI_VERTICAL, {{1, 1}, {2, 1}}),
        Points(AO_ORI_LEFT_FALLING, {{3, 2}}),
        Points(AO_ORI_RIGHT_FALLING, {{4, 3}, {5, 6}}),
        Points(255, {{1, 4}}),
        Points(16, {{2, 7}, {5, 0}}),
        Points(0, {{0, 5}}),
    };
    // Seven strokes with copyWidth 5, so columns 5 to 7 stay white except where strokes are drawn.
    DrawStrokeRGB(gray.data(), strokes, 7, 5, 6, 8, 1, 0);
    Rgbs expected = GrayPicture(8, 6, 5, kWhite);
    expected.At(0, 0) = expected.At(0, 1) = kRed;
    expected.At(1, 1) = expected.At(2, 1) = kGreen;
    expected.At(3, 2) = kBlue;
    expected.At(4, 3) = expected.At(5, 6) = kYellow;
    expected.At(1, 4) = kGray;
    // (5, 0) belongs to both the red first stroke and the class-16 stroke; strokes are drawn in
    // order, so the later magenta wins.
    expected.At(2, 7) = expected.At(5, 0) = kMagenta;
    expected.At(0, 5) = kMagenta;
    ExpectPicture("Sketch/1stoke.tif", expected);

    // Only the first strokeCount strokes are drawn.
    DrawStrokeRGB(gray.data(), strokes, 1, 5, 6, 8, 2, 0);
    Rgbs first = GrayPicture(8, 6, 5, kWhite);
    first.At(0, 0) = first.At(0, 1) = first.At(5, 0) = kRed;
    ExpectPicture("Sketch/2stoke.tif", first);
}

TEST_F(StrokeDrawings, PointsOutsideThePictureAreNotPainted)
{
    // A 40-row picture in an exactly sized canvas: row 200 and column 60
    // lie outside it.
    const std::vector<uint8_t> gray = GrayImage(20, 40);
    // (200, 3) lies below row 39 and (3, 60) right of column 19; only (39, 19), the last pixel, is
    // inside.
    const AOStroke s = Points(AO_ORI_VERTICAL, {{200, 3}, {3, 60}, {39, 19}});
    DrawStrokeRGB(gray.data(), &s, 1, 20, 40, 20, 4, 0);
    Rgbs expected = GrayPicture(20, 40, 20, kWhite);
    expected.At(39, 19) = kGreen;
    ExpectPicture("Sketch/4stoke.tif", expected);
}

TEST_F(StrokeDrawings, StrokeCanvasIsKeptAndOnlyGrows)
{
    // The hooks count allocation requests and live blocks while they are in scope.
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    const std::vector<uint8_t> big = GrayImage(10, 10);
    const std::vector<uint8_t> small = GrayImage(8, 6);
    const std::vector<uint8_t> wide = GrayImage(12, 6);
    const AOStroke s = Points(AO_ORI_HORIZONTAL, {{1, 1}});

    int requests = lftest::AllocatorHooks::Requests();
    DrawStrokeRGB(big.data(), &s, 1, 10, 10, 10, 1, 0);
    // The first call takes one block and keeps it after returning.
    EXPECT_EQ(lftest::AllocatorHooks::Requests() - requests, 1);
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 1u);

    // Smaller: the same canvas, refilled for 8 x 6.
    requests = lftest::AllocatorHooks::Requests();
    DrawStrokeRGB(small.data(), &s, 1, 8, 6, 8, 2, 0);
    // 8 x 6 fits in the 10 x 10 canvas: no new request, and the dump has the new size.
    EXPECT_EQ(lftest::AllocatorHooks::Requests() - requests, 0);
    Rgbs expected = GrayPicture(8, 6, 8, kWhite);
    expected.At(1, 1) = kRed;
    ExpectPicture("Sketch/2stoke.tif", expected);

    // Wider: a new canvas in place of the old one.
    requests = lftest::AllocatorHooks::Requests();
    DrawStrokeRGB(wide.data(), &s, 1, 12, 6, 12, 3, 0);
    // Width 12 exceeds the kept 10, so one new request is made while only one block stays live;
    // the old canvas was released.
    EXPECT_EQ(lftest::AllocatorHooks::Requests() - requests, 1);
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 1u);
    expected = GrayPicture(12, 6, 12, kWhite);
    expected.At(1, 1) = kRed;
    ExpectPicture("Sketch/3stoke.tif", expected);

    // Mode 1 releases it and draws nothing.
    DrawStrokeRGB(wide.data(), &s, 1, 12, 6, 12, 4, 1);
    // Releasing in mode 1 leaves no block and writes no file.
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
    EXPECT_FALSE(Exists("Sketch/4stoke.tif"));
}

TEST_F(StrokeDrawings, StrokeCanvasThatCannotBeHadDrawsNothing)
{
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    const std::vector<uint8_t> gray = GrayImage(8, 6);
    const std::vector<uint8_t> wide = GrayImage(12, 6);
    // With the next request failing, the call gets no canvas, writes nothing and keeps nothing.
    lftest::AllocatorHooks::FailRequest(1);
    DrawStrokeRGB(gray.data(), nullptr, 0, 8, 6, 8, 1, 0);
    EXPECT_FALSE(Exists("Sketch/1stoke.tif"));
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);

    // The failure is not remembered: this call takes a canvas and draws normally.
    DrawStrokeRGB(gray.data(), nullptr, 0, 8, 6, 8, 2, 0);
    ExpectPicture("Sketch/2stoke.tif", GrayPicture(8, 6, 8, kWhite));

    // The larger canvas fails: the old one is gone, the next call starts afresh.
    lftest::AllocatorHooks::FailRequest(1);
    // The grown canvas cannot be had, and the 8 x 6 canvas already kept is released as well.
    DrawStrokeRGB(wide.data(), nullptr, 0, 12, 6, 12, 3, 0);
    EXPECT_FALSE(Exists("Sketch/3stoke.tif"));
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
    DrawStrokeRGB(gray.data(), nullptr, 0, 8, 6, 8, 4, 0);
    ExpectPicture("Sketch/4stoke.tif", GrayPicture(8, 6, 8, kWhite));
    // Released here so the block count can be checked while the hooks are still in scope.
    ReleaseCanvases();
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
}

// A width or height below 1 draws nothing and leaves the kept canvas alone;
// the library's reset at TerminateLib releases both kept canvases.
TEST_F(StrokeDrawings, EmptySizesDrawNothingAndTheResetReleasesTheCanvases)
{
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    const std::vector<uint8_t> gray = GrayImage(8, 6);
    const AOStroke s = Points(AO_ORI_HORIZONTAL, {{1, 1}});
    DrawStrokeRGB(gray.data(), &s, 1, 8, 6, 8, 1, 0);
    ASSERT_TRUE(Exists("Sketch/1stoke.tif"));
    const struct {
        int32_t width, height, number;
    } sizes[] = {{0, 6, 2}, {8, 0, 3}, {-1, 6, 4}, {8, -3, 5}, {INT32_MIN, INT32_MIN, 6}};
    for (const auto& size : sizes) {
        DrawStrokeRGB(gray.data(), &s, 1, 8, size.height, size.width, size.number, 0);
        EXPECT_FALSE(Exists("Sketch/" + std::to_string(size.number) + "stoke.tif"))
            << size.width << " x " << size.height;
    }
    // The canvas from the first call is still the only block, untouched by the empty calls.
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 1u);

    // Arguments are image, top, left, bottom, right, copyWidth, height, width, action and colour.
    // Action 0 draws and keeps a second canvas.
    DrawMatchCase(gray.data(), 1, 1, 3, 3, 8, 6, 8, 0, 1);
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 2u);
    // TerminateLib releases both kept canvases.
    TerminateLib();
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
}

// --- DrawMatchCase ----------------------------------------------------------------

struct Outline {
    // colour is the number passed as DrawMatchCase's last argument.
    int32_t top, left, bottom, right, colour;
};

TEST_F(StrokeDrawings, MatchCaseOutlines)
{
    // A box paints only its border; two rows have no interior, so both are filled; inverted bounds
    // paint nothing.
    const struct {
        const char* what;
        Outline o;
        Rgb colour;
        std::vector<Pt> painted;
    } cases[] = {
        {"one row", {3, 2, 3, 6, 1}, kRed, aotest::Steps({3, 2}, 0, 1, 5)},
        {"two rows, no sides",
         {3, 2, 4, 4, 2},
         kGreen,
         {{3, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 3}, {4, 4}}},
        {"box",
         {1, 1, 4, 3, 3},
         kBlue,
         {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 3}, {4, 1}, {4, 2}, {4, 3}}},
        {"one column", {2, 5, 4, 5, 4}, kYellow, {{2, 5}, {3, 5}, {4, 5}}},
        {"other colour", {0, 0, 0, 1, 9}, kBlack, {{0, 0}, {0, 1}}},
        {"bottom above top", {4, 2, 3, 6, 1}, kRed, {}},
        {"right left of left", {2, 6, 2, 2, 1}, kRed, {}},
    };
    const std::vector<uint8_t> gray = GrayImage(10, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Action 0 outlines the rectangle on a canvas made from gray at the first call.
        DrawMatchCase(gray.data(), c.o.top, c.o.left, c.o.bottom, c.o.right, 10, 8, 10, 0,
                      c.o.colour);
        // Action 1 dumps match.tif and releases the canvas, so each case starts afresh; the image
        // is not needed because the canvas already exists.
        DrawMatchCase(nullptr, 0, 0, 0, 0, 10, 8, 10, 1, 0);
        Rgbs expected = GrayPicture(10, 8, 10, kBlack);
        for (const Pt& p : c.painted)
            expected.At(p.x, p.y) = c.colour;
        ExpectPicture("match.tif", expected);
        // Removed so the next case reads only its own dump.
        RemoveFile("match.tif");
    }
}

TEST_F(StrokeDrawings, MatchCaseKeepsItsFirstPicture)
{
    // Rectangles accumulate on the first call's picture; later images are
    // not read, other actions draw nothing, and columns beyond copyWidth
    // keep the zero fill.
    const std::vector<uint8_t> gray = GrayImage(10, 8);
    // Every byte is 200, so any use of this image would show up as 200 gray.
    const std::vector<uint8_t> other(80, 200);
    // copyWidth 7 here, so columns 7 to 9 keep the zero fill.
    DrawMatchCase(gray.data(), 0, 0, 0, 2, 7, 8, 10, 0, 1);
    DrawMatchCase(other.data(), 7, 7, 7, 9, 10, 8, 10, 0, 2);
    // Action 2 draws nothing, even with a valid rectangle.
    DrawMatchCase(other.data(), 3, 3, 5, 5, 10, 8, 10, 2, 3);
    DrawMatchCase(other.data(), 0, 0, 0, 0, 10, 8, 10, 1, 0);
    Rgbs expected = GrayPicture(10, 8, 7, kBlack);
    for (const Pt& p : aotest::Steps({0, 0}, 0, 1, 3))
        expected.At(p.x, p.y) = kRed;
    for (const Pt& p : aotest::Steps({7, 7}, 0, 1, 3))
        expected.At(p.x, p.y) = kGreen;
    ExpectPicture("match.tif", expected);

    // Released: the next call starts from its own image.
    RemoveFile("match.tif");
    // With no kept canvas, action 1 builds its picture from the image it is given, here all 200.
    DrawMatchCase(other.data(), 0, 0, 0, 0, 10, 8, 10, 1, 0);
    ExpectPicture("match.tif", Rgbs(10, 8, Rgb{200, 200, 200}));
}

TEST_F(StrokeDrawings, MatchCaseDumpsWithoutAKeptCanvas)
{
    const std::vector<uint8_t> gray = GrayImage(6, 5);
    // A dump with nothing kept copies the first 4 columns of gray and leaves the rest black.
    DrawMatchCase(gray.data(), 0, 0, 0, 0, 4, 5, 6, 1, 0);
    ExpectPicture("match.tif", GrayPicture(6, 5, 4, kBlack));
}

TEST_F(StrokeDrawings, MatchCaseStaysInsideItsCanvas)
{
    // Made 10 x 10, then a rectangle and the dump named 20 x 20: the dump
    // has the canvas's size and the outline is cut at its edges.
    const std::vector<uint8_t> gray = GrayImage(10, 10);
    // Action 3 makes the 10 x 10 canvas without drawing, so (0, 0) stays gray.
    DrawMatchCase(gray.data(), 0, 0, 0, 0, 10, 10, 10, 3, 0);
    // Rows 5 to 15 and columns 7 to 15 are cut at 9: only the top row and the left column fall
    // inside.
    DrawMatchCase(nullptr, 5, 7, 15, 15, 20, 20, 20, 0, 1);
    // The top and left sides lie above and left of the canvas; only row 2, columns 0 to 2, and
    // column 2, rows 0 to 1, remain.
    DrawMatchCase(nullptr, -3, -2, 2, 2, 20, 20, 20, 0, 2);
    DrawMatchCase(nullptr, 0, 0, 0, 0, 20, 20, 20, 1, 0);
    Rgbs expected = GrayPicture(10, 10, 10, kBlack);
    for (int32_t c = 7; c <= 9; ++c)
        expected.At(5, c) = kRed;
    for (int32_t r = 6; r <= 9; ++r)
        expected.At(r, 7) = kRed;
    for (int32_t c = 0; c <= 2; ++c)
        expected.At(2, c) = kGreen;
    for (int32_t r = 0; r <= 1; ++r)
        expected.At(r, 2) = kGreen;
    ExpectPicture("match.tif", expected);
}

TEST_F(StrokeDrawings, MatchCanvasThatCannotBeHadDrawsNothing)
{
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    const std::vector<uint8_t> gray = GrayImage(6, 5);
    const std::vector<uint8_t> other(30, 90);
    lftest::AllocatorHooks::FailRequest(1);
    // The canvas cannot be had, so the outline is lost and nothing is kept.
    DrawMatchCase(gray.data(), 0, 0, 0, 5, 6, 5, 6, 0, 1);
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
    lftest::AllocatorHooks::FailRequest(1);
    // Even a dump with nothing kept needs a buffer; when that fails, no file is written.
    DrawMatchCase(gray.data(), 0, 0, 0, 0, 6, 5, 6, 1, 0);
    EXPECT_FALSE(Exists("match.tif"));
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
    // Nothing was kept from gray, so the dump is built from other and is uniformly 90.
    DrawMatchCase(other.data(), 0, 0, 0, 0, 6, 5, 6, 1, 0);
    ExpectPicture("match.tif", Rgbs(6, 5, Rgb{90, 90, 90}));
    // The dump's own buffer is released after writing.
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
}

// --- DrawStrokeSection --------------------------------------------------------------

TEST_F(StrokeDrawings, SectionPaintsMarkedPixelsRed)
{
    const std::vector<uint8_t> gray = GrayImage(7, 5);
    std::vector<uint8_t> marks(35, 0);
    // Arguments are image, marks, copyWidth, height and width; marks has one byte per pixel of the
    // full width.
    DrawStrokeSection(gray.data(), marks.data(), 7, 5, 7);
    ExpectPicture("strokeSection.tif", GrayPicture(7, 5, 7, kBlack));
    // The log holds exactly the entry and exit lines of DrawStrokeSection.
    EXPECT_EQ(Lines(),
              "[AOstroke:8594] DrawStrokeSection in \n[AOstroke:8632] DrawStrokeSection out\n");

    // Marks in the painted columns turn red; those beyond copyWidth stay
    // in the zero fill.
    marks[0] = 1;
    // Any nonzero mark counts, whether 1, 255 or 9.
    marks[2 * 7 + 3] = 255;
    // Column 6 is past copyWidth 5, so this mark stays black.
    marks[4 * 7 + 6] = 9;
    DrawStrokeSection(gray.data(), marks.data(), 5, 5, 7);
    Rgbs expected = GrayPicture(7, 5, 5, kBlack);
    expected.At(0, 0) = expected.At(2, 3) = kRed;
    ExpectPicture("strokeSection.tif", expected);
}

TEST_F(StrokeDrawings, SectionCanvasThatCannotBeHadDrawsNothing)
{
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    const std::vector<uint8_t> gray = GrayImage(7, 5);
    const std::vector<uint8_t> marks(35, 0);
    lftest::AllocatorHooks::FailRequest(1);
    // No file and no block, but the call still logs its entry and exit.
    DrawStrokeSection(gray.data(), marks.data(), 7, 5, 7);
    EXPECT_FALSE(Exists("strokeSection.tif"));
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
    EXPECT_EQ(Lines(),
              "[AOstroke:8594] DrawStrokeSection in \n[AOstroke:8632] DrawStrokeSection out\n");
    // The section canvas is not kept: the count returns to 0 after a successful call.
    DrawStrokeSection(gray.data(), marks.data(), 7, 5, 7);
    ExpectPicture("strokeSection.tif", GrayPicture(7, 5, 7, kBlack));
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
}

TEST_F(StrokeDrawings, PicturesAreBuiltWithDumpsOff)
{
    // Dumps off: no file, but the canvases are taken and kept as before.
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    // Only the level bit stays set; LF_DEBUG_DUMPS is cleared.
    nDebugLevel = 1;
    const std::vector<uint8_t> gray = GrayImage(6, 4);
    DrawStrokeRGB(gray.data(), nullptr, 0, 6, 4, 6, 1, 0);
    DrawMatchCase(gray.data(), 0, 0, 0, 1, 6, 4, 6, 0, 1);
    // One block is the stroke canvas and the other the match canvas, kept just as when dumps are
    // on.
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 2u);
    EXPECT_FALSE(Exists("Sketch/1stoke.tif"));
    ReleaseCanvases();
    EXPECT_EQ(lftest::AllocatorHooks::LiveBlocks(), 0u);
}

}  // namespace
