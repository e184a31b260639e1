// Scanning single sides: JPEG pages that decode to the scanner's picture,
// the page end on the transfer that carries the last byte, the feeder
// counting down, raw pages, the scanner's own JPEG header and tables.
#include "ScanHost.h"
#include "TempDir.h"

#include <algorithm>
#include <chrono>

namespace vscantest {
namespace {

// Page size of the default WindowSpec (160 x 120 pixels). The sense-block checks compare against
// these values, so they must match WindowSpec's defaults.
constexpr uint32_t kPixels = 160;
constexpr uint32_t kLines = 120;

class ScanTest : public VscanTest {
protected:
    // Open loads the profile. StartJob then sends RESERVE 2, the lamp READ, SET WINDOW and the
    // tables, in that order. The default tables are flat 8s, which is also what the tests pass to
    // Decode, so a test that sends other tables must decode with those.
    void Start(const std::string &profile, const WindowSpec &w = {}, const Tables &t = FlatTables(8))
    {
        Open(profile);
        host_ = std::make_unique<ScanHost>(link());
        host_->StartJob(w, t);
    }
    ScanHost &host() { return *host_; }
    std::unique_ptr<ScanHost> host_;
};

// Turns a page's bare entropy-coded bytes into a picture. WrapEntropy builds the JFIF header from
// the tables and from the window's size and colour. The decoder must then report success with no
// warnings. These checks are non-fatal, so a failed decode still returns whatever image the result
// holds.
qtxtest::RawImage Decode(const Bytes &entropy, const Tables &t, const WindowSpec &w)
{
    const Bytes jfif = WrapEntropy(entropy, t, w.pixels, w.lines, w.colour);
    qtxtest::JpegDecodeOptions o;
    o.fast_integer_no_fancy = false;
    const qtxtest::JpegDecodeResult r = qtxtest::DecodeJpeg(jfif, o);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, 0);
    return r.image;
}

// One page scanned from a profile source. Tolerance 0 demands an exact decode. Tolerance 255 lets
// any difference pass, so for the pattern only the band samples and the PSNR check the picture.
struct PageCase {
    bool colour;
    const char *source;
    int tolerance;  // largest pixel difference after JPEG
};

// Names the case in test output, such as "grey flat:200".
void PrintTo(const PageCase &c, std::ostream *os)
{
    *os << (c.colour ? "colour " : "grey ") << c.source;
}

class PageTest : public ScanTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageTest, TheEntropyDataDecodesToTheScannersPicture)
{
    const PageCase c = GetParam();
    WindowSpec w;
    w.colour = c.colour;
    Start(std::string("[sheet 1]\nfront = ") + c.source + "\n", w);
    ASSERT_EQ(host().Reserve(0), 0);
    // Reads 1000-byte transfers until the page event. The last transfer must be a check condition
    // (status 2) with code 0x8004.
    const std::vector<Transfer> page = host().ReadPage(1000);
    ASSERT_FALSE(page.empty());
    ASSERT_EQ(page.back().status, 2);
    EXPECT_EQ(page.back().code(), 0x8004);
    // PageBytes keeps only the end size of the last transfer, so the bytes stop where the page
    // stops. The last two bytes must then be the EOI marker FF D9.
    const Bytes entropy = PageBytes(page);
    ASSERT_GE(entropy.size(), 2u);
    EXPECT_EQ(entropy[entropy.size() - 2], 0xFF);
    EXPECT_EQ(entropy.back(), 0xD9);

    const qtxtest::RawImage got = Decode(entropy, FlatTables(8), w);
    const qtxtest::RawImage want = Expected(1, 0, w.pixels, w.lines, w.colour);
    EXPECT_LE(MaxDifference(got, want), c.tolerance);
    if (std::string(c.source) == "pattern") {
        // The grey bands, sampled in the middle of each band and page.
        for (int band = 0; band < 8; ++band) {
            const size_t x = (2 * static_cast<size_t>(band) + 1) * w.pixels / 16;
            const size_t at = (w.lines / 2 * w.pixels + x) * static_cast<size_t>(got.components);
            EXPECT_NEAR(got.pixels[at], want.pixels[at], 3) << "band " << band;
        }
        EXPECT_GT(qtxtest::Psnr(got, want), 25.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageTest,
                         ::testing::Values(PageCase{false, "flat:200", 0}, PageCase{true, "flat:72", 0},
                                           PageCase{false, "pattern", 255}, PageCase{true, "pattern", 255}));

TEST_F(ScanTest, ThePageEndsOnTheTransferThatCarriesItsLastByte)
{
    Start("");
    ASSERT_EQ(host().Reserve(0), 0);
    // 256-byte transfers are small enough that the default page takes at least two of them.
    const std::vector<Transfer> page = host().ReadPage(256);
    ASSERT_GE(page.size(), 2u);
    // Every transfer before the last reports good status; only the last one carries the page end.
    for (size_t i = 0; i + 1 < page.size(); ++i)
        EXPECT_EQ(page[i].status, 0) << i;
    const Transfer &last = page.back();
    ASSERT_EQ(last.status, 2);
    EXPECT_EQ(last.code(), 0x8004);
    EXPECT_EQ(last.data.size(), 256u);  // the full request, whatever the end size
    // Bytes in the page: every earlier transfer counts whole and the last counts its end size.
    // With three transfers and an end size of 100, that is 2 * 256 + 100 = 612.
    const uint32_t total = static_cast<uint32_t>(256 * (page.size() - 1) + last.endSize());
    EXPECT_GT(last.endSize(), 0u);
    EXPECT_LE(last.endSize(), 256u);
    // The page information of the sense block.
    EXPECT_EQ(last.senseWord(19), kPixels);
    EXPECT_EQ(last.senseWord(23), kLines);
    EXPECT_EQ(last.senseWord(27), total);
    EXPECT_EQ(last.senseWord(33), kPixels);
    EXPECT_EQ(last.senseWord(37), 0x10u);
    // Data type 0 carries no control-id echo.
    EXPECT_NE(page[0].data[0] << 8 | page[0].data[1], kControlId);
}

// A profile, and whether the page end is reported on the READ that delivers the last byte or on
// the READ after it.
struct BoundaryCase {
    const char *profile;
    bool endOnSameRead;
};

void PrintTo(const BoundaryCase &c, std::ostream *os)
{
    *os << (c.endOnSameRead ? "same READ" : "next READ");
}

class BoundaryTest : public ScanTest, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(BoundaryTest, APageEndingOnATransferBoundary)
{
    // First learn the page's size, then scan the same page again with
    // transfers that end exactly on it.
    Start(GetParam().profile);
    ASSERT_EQ(host().Reserve(0), 0);
    // A single 1 MiB transfer holds the whole page, so PageBytes gives its exact byte count.
    const uint32_t size = static_cast<uint32_t>(PageBytes(host().ReadPage(1 << 20)).size());
    Start(std::string(GetParam().profile) + "\n");
    ASSERT_EQ(host().Reserve(0), 0);
    // A READ of exactly the page's size ends on its last byte.
    const Transfer first = host().Read(size);
    if (GetParam().endOnSameRead) {
        EXPECT_EQ(first.status, 2);
        EXPECT_EQ(first.endSize(), size);
    } else {
        EXPECT_EQ(first.status, 0);
        const Transfer second = host().Read(size);
        ASSERT_EQ(second.status, 2);
        EXPECT_EQ(second.code(), 0x8004);
        EXPECT_EQ(second.endSize(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Boundaries, BoundaryTest,
                         ::testing::Values(BoundaryCase{"", true},
                                           BoundaryCase{"[scanner]\npage-end-on-boundary = next\n", false}));

TEST_F(ScanTest, MediaCheckCountsTheStackDownToZero)
{
    // Three sheets in the feeder. Each reservation takes one, so the count left falls 2, 1, 0.
    Start("[scanner]\nsheets = 3\n");
    for (int sheet = 1; sheet <= 3; ++sheet) {
        // Bit 0 of the media-check byte stays set while paper is in the feeder.
        EXPECT_EQ(host().MediaCheck() & 1, 1) << sheet;
        ASSERT_EQ(host().Reserve(0), 0) << sheet;
        EXPECT_EQ(vscan_sheets_left(0), 3 - sheet);
        const std::vector<Transfer> page = host().ReadPage(4096);
        EXPECT_EQ(page.back().code(), 0x8004);
        EXPECT_EQ(host().Release(0), 0);
        EXPECT_EQ(host().MediaCheck() & 1, sheet < 3 ? 1 : 0) << sheet;
    }
    // An empty feeder: the reservation fails with "no paper".
    EXPECT_EQ(host().Reserve(0), 2);
    // REQUEST SENSE by hand: command 0xE3 with an allocation length of 44 at byte 10, read back as
    // 44 bytes. Bytes 7 and 8 hold the code.
    std::array<uint8_t, 12> b = Block(0xE3);
    b[10] = 44;
    const Bytes sense = link().Exchange(b, 44).data;
    EXPECT_EQ(sense[7] << 8 | sense[8], 0x8003);
    // Releases the reservation of kind 2 that StartJob took.
    EXPECT_EQ(host().Release(2), 0);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(ScanTest, AnEmptyFeederAtJobStart)
{
    // Even with no sheets, the job's opening steps run; only the media check shows the empty
    // feeder.
    Start("[scanner]\nsheets = 0\n");
    EXPECT_EQ(host().MediaCheck() & 1, 0);
}

TEST_F(ScanTest, ARawGreyPageIsThePictureItself)
{
    WindowSpec w;
    w.jpeg = false;
    Start("", w);
    ASSERT_EQ(host().Reserve(0), 0);
    // Uncompressed grey is one byte per pixel, so the page bytes must equal the expected picture
    // byte for byte.
    const Bytes raw = PageBytes(host().ReadPage(1000));
    const qtxtest::RawImage want = Expected(1, 0, w.pixels, w.lines, false);
    EXPECT_EQ(raw, want.pixels);
}

TEST_F(ScanTest, TheScannersOwnHeaderMakesAWholeStream)
{
    WindowSpec w;
    w.colour = true;
    // framing = header makes the scanner send its own JPEG header, so the page bytes decode
    // without WrapEntropy.
    Start("[scanner]\nframing = header\n", w);
    ASSERT_EQ(host().Reserve(0), 0);
    const std::vector<Transfer> page = host().ReadPage(512);
    ASSERT_GT(page.size(), 1u);
    EXPECT_EQ(page[0].data[0], 0xFF);
    EXPECT_EQ(page[0].data[1], 0xD8);
    EXPECT_EQ(page[0].data[2], 0xFF);
    const qtxtest::JpegDecodeResult r = qtxtest::DecodeJpeg(PageBytes(page));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.image.width, static_cast<int>(w.pixels));
    EXPECT_EQ(r.image.height, static_cast<int>(w.lines));
    EXPECT_GT(qtxtest::Psnr(r.image, Expected(1, 0, w.pixels, w.lines, true)), 25.0);
}

TEST_F(ScanTest, SubsampledColourFollowsTheWindowsVariant)
{
    for (int variant : {1, 2}) {  // 0x03000004 (4:2:0), 0x04000004 (4:2:2)
        WindowSpec w;
        w.colour = true;
        w.variant = variant;
        Start("[scanner]\nframing = header\n", w);
        ASSERT_EQ(host().Reserve(0), 0);
        const Bytes stream = PageBytes(host().ReadPage(1 << 16));
        // SOF0's first component: sampling 0x22 or 0x21.
        const uint8_t marker[2] = {0xFF, 0xC0};
        // Finds the first FF C0 (SOF0). Offset 11 is the first component's sampling byte, after
        // the marker, length, precision, height, width, component count and component id. 0x22
        // means 2 x 2 and 0x21 means 2 x 1.
        const auto sof = std::search(stream.begin(), stream.end(), std::begin(marker), std::end(marker));
        ASSERT_NE(sof, stream.end());
        EXPECT_EQ(*(sof + 11), variant == 1 ? 0x22 : 0x21);
        const qtxtest::JpegDecodeResult r = qtxtest::DecodeJpeg(stream);
        ASSERT_TRUE(r.ok) << r.error;
        // Subsampled chroma loses more detail, hence the lower PSNR bound of 20.
        EXPECT_GT(qtxtest::Psnr(r.image, Expected(1, 0, w.pixels, w.lines, true)), 20.0);
    }
}

TEST_F(ScanTest, AWindowOfUnknownLengthScansTheSheet)
{
    WindowSpec w;
    // An all-ones line count leaves the length to the sheet, whose profile gives 600 lines.
    w.lines = 0xFFFFFFFF;
    Start("[sheet 1]\nlength = 600\n", w);
    ASSERT_EQ(host().Reserve(0), 0);
    const std::vector<Transfer> page = host().ReadPage(1 << 16);
    EXPECT_EQ(page.back().senseWord(23), 600u);  // 2 inches at 300 dpi
}

TEST_F(ScanTest, APnmPictureIsScanned)
{
    qtxtest::TempDir dir;
    const std::string path = dir.file("page.pgm");
    // A 4 x 2 binary grey PNM with a comment line and a maxval of 255, followed by its eight pixel
    // bytes.
    std::string pgm = "P5\n# a test page\n4 2\n255\n";
    pgm += std::string("\x10\x20\x30\x40\x50\x60\x70\x80", 8);
    qtxtest::WriteFile(path, pgm);
    WindowSpec w;
    w.jpeg = false;
    w.pixels = 6;
    w.lines = 3;
    Start("[sheet 1]\nfront = " + path + "\n", w);
    ASSERT_EQ(host().Reserve(0), 0);
    // Cropped to the picture, white where the page is larger.
    EXPECT_EQ(PageBytes(host().ReadPage(64)),
              (Bytes{0x10, 0x20, 0x30, 0x40, 255, 255, 0x50, 0x60, 0x70, 0x80, 255, 255, 255, 255, 255, 255, 255, 255}));
    // Loading a profile whose front names a missing file fails with -1 and leaves the reason in
    // the last error.
    EXPECT_EQ(vscan_load_profile_text(("[sheet 1]\nfront = " + dir.file("missing.pgm") + "\n").c_str()), -1);
    EXPECT_NE(std::string(vscan_last_error()).find("cannot read page image"), std::string::npos);
}

TEST_F(ScanTest, JpegTablesAreKeptAndReadBack)
{
    // Opens without StartJob, so the table READ and SEND run outside any job.
    Open();
    ScanHost h(link());
    // Data type 0x8B returns 132 bytes. The control-id echo sits at bytes 0 and 1, the luminance
    // table starts at byte 4, and the chrominance table ends at byte 131.
    const Transfer own = h.Read(132, 0x8B);
    ASSERT_EQ(own.status, 0);
    EXPECT_EQ(own.data[0] << 8 | own.data[1], kControlId);
    EXPECT_EQ(own.data[4], 8);  // quality 75: 16 scaled to 8
    Tables t = FlatTables(5);
    // Changing the last chrominance entry shows that both whole tables are stored, not just the
    // first value.
    t.chrominance[63] = 77;
    EXPECT_EQ(h.SendTables(t), 0);
    const Transfer sent = h.Read(132, 0x8B);
    EXPECT_EQ(sent.data[4], 5);
    EXPECT_EQ(sent.data[131], 77);
    // A zero step is refused and changes nothing.
    EXPECT_EQ(h.SendTables(FlatTables(0)), 2);
    EXPECT_EQ(h.Read(132, 0x8B).data[4], 5);
}

TEST_F(ScanTest, TheEndOfFileSplitsAPageIntoStreamsOfTheirOwn)
{
    // front.eof = 48 ends the first stream after 48 of the 120 lines.
    Start("[sheet 1]\nfront.eof = 48\n");
    ASSERT_EQ(host().Reserve(0), 0);
    const std::vector<Transfer> first = host().ReadPage(700);
    // The first part ends with code 0x8022 and reports 48 lines. The second part ends with the
    // usual 0x8004 and reports the remaining 72.
    ASSERT_EQ(first.back().code(), 0x8022);
    EXPECT_EQ(first.back().senseWord(23), 48u);
    const std::vector<Transfer> second = host().ReadPage(700);
    ASSERT_EQ(second.back().code(), 0x8004);
    EXPECT_EQ(second.back().senseWord(23), kLines - 48);

    const qtxtest::RawImage whole = Expected(1, 0, kPixels, kLines, false);
    WindowSpec part;
    part.lines = 48;
    const qtxtest::RawImage top = Decode(PageBytes(first), FlatTables(8), part);
    part.lines = kLines - 48;
    const qtxtest::RawImage bottom = Decode(PageBytes(second), FlatTables(8), part);
    ASSERT_EQ(top.height + bottom.height, static_cast<int>(kLines));
    // Rows of equal width and component count simply follow each other. Appending the bottom
    // pixels to the top and setting the full height rebuilds the 120-line picture.
    qtxtest::RawImage joined = top;
    joined.height = whole.height;
    joined.pixels.insert(joined.pixels.end(), bottom.pixels.begin(), bottom.pixels.end());
    EXPECT_GT(qtxtest::Psnr(joined, whole), 25.0);
}

TEST_F(ScanTest, AFlatbedPageNeedsNoPaper)
{
    WindowSpec w;
    w.method = 0;
    // Even with sheets = 0, reservation succeeds for a flatbed window. The picture comes from the
    // flatbed source, which is sheet 0 in Expected.
    Start("[scanner]\nsheets = 0\nflatbed = flat:128\n", w);
    ASSERT_EQ(host().Reserve(0), 0);
    const std::vector<Transfer> page = host().ReadPage(4096);
    ASSERT_EQ(page.back().code(), 0x8004);
    const qtxtest::RawImage got = Decode(PageBytes(page), FlatTables(8), w);
    EXPECT_EQ(MaxDifference(got, Expected(0, 0, w.pixels, w.lines, false)), 0);
}

TEST_F(ScanTest, BackgroundRasterInTheBackgroundColours)
{
    WindowSpec w;
    w.colour = true;
    w.jpeg = false;
    // A duplex, colour, raw window; no reservation is made before the reads.
    w.method = 4;
    Start("", w);
    // Two successive 30-byte READs of type 0x9B give the front and then the rear background; only
    // their first bytes are checked.
    const Transfer front = host().Read(30, 0x9B);
    const Transfer rear = host().Read(30, 0x9B);
    EXPECT_EQ(front.data[0], 230);
    EXPECT_EQ(rear.data[0], 226);
}

TEST_F(ScanTest, PacingSpreadsImageDataOverTime)
{
    // With rate = 1000000, the test expects 20000 bytes to be held back for 20000 us, which is the
    // 20 ms bound below.
    Start("rate = 1000000\n");
    ASSERT_EQ(host().Reserve(0), 0);
    const auto start = std::chrono::steady_clock::now();
    host().Read(20000);
    // A lower bound only: the stand-in holds the data back at least that long.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    const std::vector<vscan_exchange> ex = Exchanges();
    // Searches from the newest exchange backwards for the READ (command byte 0xA8), whose note
    // records the pacing.
    const auto read = std::find_if(ex.rbegin(), ex.rend(), [](const vscan_exchange &e) { return e.command[0] == 0xA8; });
    ASSERT_NE(read, ex.rend());
    EXPECT_NE(std::string(read->note).find("paced 20000 us"), std::string::npos) << read->note;
}

}  // namespace
}  // namespace vscantest
