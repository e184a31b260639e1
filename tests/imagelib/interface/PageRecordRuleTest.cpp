// The page record rule at the exported calls that read a caller's page,
// one table per family of calls: each call gets the same drawn page in
// every record shape of CallerPage.h. Packed rows (BytesPerLine 0 or
// exact) and rows padded by one or four bytes give the same answer and the
// same output bytes; a non-zero stride below the row and a negative stride
// are refused with SS_ILLEGALDATA, a ScanMode naming another depth with
// SS_BITSUNSUPPORTED, before anything is read (AddressSanitizer reports a
// read past the block).
#include "CallerPage.h"
#include "DebugFixture.h"
#include "TestPage.h"

#include "blankpage/legacy/BplBlankPage.h"
#include "frame/Multistream.h"
#include "frame/PublicDefaults.h"
#include "interface/MultiCropSeam.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lftest::CallerPage;
using lftest::RecordShape;
using lftest::TestPage;

// What a call answered, with its output's pixels rows packed.
struct Answer {
    LF_MSG msg = 0;
    LF_STATUS status = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
};

struct CallRow {
    const char* name;
    TestPage (*draw)();
    Answer (*run)(CallerPage& page);
    LF_MSG refused = ERR_BADVALUE;
    LF_STATUS otherMode = SS_BITSUNSUPPORTED;  // the refusal of a mode of another depth
    bool writesPixels = true;
};

// Every shape through the call; the packed page's answer is the reference.
void ExpectRecordRule(const CallRow& row)
{
    const TestPage packed = row.draw();
    Answer reference;
    for (const lftest::NamedShape& s : lftest::kRecordShapes) {
        SCOPED_TRACE(std::string(row.name) + ", " + s.name);
        CallerPage page = lftest::LayOut(packed, s.shape);
        const Answer a = row.run(page);
        if (s.shape == RecordShape::kPackedZero) {
            reference = a;
            EXPECT_EQ(a.msg, ERR_SUCCESS) << "status " << a.status;
            EXPECT_EQ(!a.bytes.empty(), row.writesPixels);
        } else if (lftest::Readable(s.shape)) {
            EXPECT_EQ(a.msg, reference.msg);
            EXPECT_EQ(a.status, reference.status);
            EXPECT_EQ(a.width, reference.width);
            EXPECT_EQ(a.height, reference.height);
            EXPECT_TRUE(a.bytes == reference.bytes) << "the output differs from the packed page's";
        } else {
            EXPECT_EQ(a.msg, row.refused);
            EXPECT_EQ(a.status, lftest::BadStride(s.shape) ? SS_ILLEGALDATA : row.otherMode);
        }
    }
}

// ---- Pages ------------------------------------------------------------------
// Odd widths, so no packed row is a multiple of four bytes.

constexpr uint32_t kWidth = 101;
constexpr uint32_t kHeight = 61;

// Light paper with three dark lines of "text" bars, a grey patch and, in
// colour, a red one: content that every reader's answer depends on.
TestPage Document(uint8_t bits, uint16_t dpi = 200, uint32_t width = kWidth,
                  uint32_t height = kHeight)
{
    TestPage page(bits, width, height, bits == 1 ? 255 : 225, dpi);
    const int32_t w = static_cast<int32_t>(width);
    for (int32_t line = 0; line < 3; ++line)
        for (int32_t x = 8; x + 6 < w - 8; x += 9 + (x % 4))
            page.Fill({x, 10 + 14 * line, x + 6, 18 + 14 * line}, 20);
    if (bits != 1)
        page.Fill({w - 30, 48, w - 8, 58}, 120);
    if (bits == 24)
        page.FillColour({8, 50, 40, 58}, 210, 30, 20);
    return page;
}

TestPage Grey()
{
    return Document(8);
}
TestPage Colour()
{
    return Document(24);
}
TestPage OneBit()
{
    // A form line across the page and a few lone specks besides the bars.
    TestPage page = Document(1);
    page.Fill({0, 54, static_cast<int32_t>(kWidth), 56}, 0);
    page.Fill({50, 3, 51, 4}, 0);
    page.Fill({90, 45, 91, 46}, 0);
    return page;
}
TestPage Grey300()
{
    return Document(8, 300);
}

LF_MSG Free(void* block)
{
    return FreeMemory(block);
}

void* Block(uint64_t size)
{
    return AllocateMemory(nullptr, static_cast<uint32_t>(size), LF_ALLOC_ZEROFILL);
}

uint64_t PackedRow(const NIDATA_INIMAGE& in)
{
    return (uint64_t{in.BitsPerPixel} * in.Pixel + 7) / 8;
}

// The caller's stride of the record (0: the packed row).
uint64_t InputStride(const NIDATA& ni)
{
    return ni.InImage.BytesPerLine == 0 ? PackedRow(ni.InImage) : ni.InImage.BytesPerLine;
}
uint64_t PackedStride(const NIDATA& ni)
{
    return PackedRow(ni.InImage);
}
uint64_t OneBitOutputStride(const NIDATA& ni)
{
    return ni.OutImage.BW.BytesPerLine;
}

// A call that hands back a new block of the page's size and depth, rows
// stride(record) apart.
Answer RunIntoNewBlock(LF_PAGE_FUNC call, CallerPage& page, uint64_t (*stride)(const NIDATA&))
{
    void* out = nullptr;
    Answer a;
    a.msg = call(page.data(), &out, &page.ni, nullptr, &a.status);
    const NIDATA_INIMAGE& in = page.ni.InImage;
    if (a.msg == ERR_SUCCESS)
        a.bytes = lftest::PackedRows(out, PackedRow(in), stride(page.ni), in.Line);
    Free(out);
    return a;
}

// ---- Binarisation, grey and streams -------------------------------------------

Answer RunThreshold(CallerPage& page)
{
    const uint64_t bwRow = (uint64_t{page.ni.InImage.Pixel} + 7) / 8;
    page.ni.OutImage.BW.BytesPerLine = static_cast<uint16_t>(bwRow);
    void* out = Block(bwRow * page.ni.InImage.Line);
    Answer a;
    a.msg = lThreshold(page.data(), &out, &page.ni, nullptr, &a.status);
    if (a.msg == ERR_SUCCESS)
        a.bytes = lftest::PackedRows(out, bwRow, bwRow, page.ni.InImage.Line);
    Free(out);
    return a;
}

Answer RunGrayQuality(CallerPage& page)
{
    const NIDATA_INIMAGE& in = page.ni.InImage;
    void* out = Block(uint64_t{in.Pixel} * in.Line);
    Answer a;
    a.msg = GrayQuality(page.data(), &out, &page.ni, nullptr, &a.status);
    if (a.msg == ERR_SUCCESS)
        a.bytes = lftest::PackedRows(out, in.Pixel, in.Pixel, in.Line);
    Free(out);
    return a;
}

Answer RunMultiStream(CallerPage& page)
{
    page.ni.OutImage.OutMode = 3;  // grey and black-and-white streams
    page.ni.OutImage.BW.Mode = 1;  // the binarisation engine
    Answer a;
    a.msg = MultiStream(page.data(), nullptr, &page.ni, nullptr, &a.status);
    for (const StreamNode* node = StreamLink; node != nullptr; node = node->next) {
        const std::vector<uint8_t> rows =
            lftest::PackedRows(node->data, node->bytesPerLine, node->bytesPerLine, node->height);
        a.bytes.insert(a.bytes.end(), rows.begin(), rows.end());
    }
    LFFreeStreamList();
    return a;
}

Answer RunJpegEncoder(CallerPage& page)
{
    page.ni.OutImage.Gray.Compression = 2;
    page.ni.OutImage.Gray.JPEGQuality = 0x0C;
    void* out = nullptr;
    uint32_t size = 0;
    Answer a;
    a.msg = JpegEncoder(page.data(), &out, &page.ni, &size, &a.status);
    a.width = page.ni.OutImage.ImageWidth;
    a.height = page.ni.OutImage.ImageHeight;
    if (a.msg == ERR_SUCCESS)
        a.bytes = lftest::PackedRows(out, size, size, 1);
    Free(out);
    return a;
}

TEST(PageRecordRule, BinarisationGreyAndStreams)
{
    const CallRow rows[] = {
        {"lThreshold", Grey, RunThreshold},
        {"GrayQuality", Colour, RunGrayQuality},
        {"MultiStream", Colour, RunMultiStream},
        {"JpegEncoder", Grey, RunJpegEncoder},
    };
    for (const CallRow& row : rows)
        ExpectRecordRule(row);
}

// ---- Filters ---------------------------------------------------------------------
// Their output keeps the input's stride: its rows are compared packed.

Answer RunFilter(CallerPage& page)
{
    page.ni.OutImage.Filter = 2;  // sharpen
    page.ni.OutImage.Mask.FilterMaskSize = 8;
    return RunIntoNewBlock(DoFilter, page, InputStride);
}

Answer RunBackgroundProcess(CallerPage& page)
{
    page.ni.OutImage.BackgroundSmooth = 0x40;  // replace the dominant background
    page.ni.OutImage.Mask.BackgroundSensitivity = 10;
    page.ni.OutImage.Color.BackgroundColorR = 250;
    return RunIntoNewBlock(BackgroundProcess, page, InputStride);
}

TEST(PageRecordRule, Filters)
{
    const CallRow rows[] = {
        {"DoFilter", Grey, RunFilter},
        {"BackgroundProcess", Colour, RunBackgroundProcess},
    };
    for (const CallRow& row : rows)
        ExpectRecordRule(row);
}

// ---- One-bit pages ------------------------------------------------------------------

Answer RunFormLines(CallerPage& page)
{
    return RunIntoNewBlock(FormLinesRemoval, page, OneBitOutputStride);
}

Answer RunDespeckle(CallerPage& page)
{
    page.ni.OutImage.Noise.ratio = 1;
    page.ni.OutImage.Noise.dotsNumber = 2;
    return RunIntoNewBlock(DoDespeckle, page, PackedStride);
}

// At 50 dpi: the detector works at that resolution and needs 41 x 23
// pixels of it.
TestPage OneBit50()
{
    TestPage page = OneBit();
    page.ni.InImage.XRes = page.ni.InImage.YRes = 50;
    return page;
}
TestPage Colour50()
{
    return Document(24, 50);
}

Answer RunBlankOneBit(CallerPage& page)
{
    Answer a;
    a.msg = BlankPageDetection(page.data(), nullptr, &page.ni, nullptr, &a.status);
    return a;
}

TEST(PageRecordRule, OneBitPages)
{
    const CallRow rows[] = {
        {"FormLinesRemoval", OneBit, RunFormLines},
        {"DoDespeckle", OneBit, RunDespeckle},
        {"BlankPageDetection", OneBit50, RunBlankOneBit, ERR_BADVALUE, SS_BITSUNSUPPORTED, false},
    };
    for (const CallRow& row : rows)
        ExpectRecordRule(row);
}

// The exported legacy detector takes loose arguments: its stride (read for
// one-bit pages) follows the same rule, refused with its mode error 3.
TEST(PageRecordRule, LegacyBlankPageStride)
{
    const TestPage packed = OneBit();
    uint8_t reference = 0xFF;
    for (const lftest::NamedShape& s : lftest::kRecordShapes) {
        if (s.shape == RecordShape::kOtherMode)
            continue;  // no mode in the record
        SCOPED_TRACE(s.name);
        const CallerPage page = lftest::LayOut(packed, s.shape);
        const NIDATA_INIMAGE& in = page.ni.InImage;
        const uint8_t answer =
            blank_page(page.data(), in.BytesPerLine, in.Pixel, in.Line, in.XRes, 1, 0.05, 1.0);
        if (s.shape == RecordShape::kPackedZero)
            reference = answer;
        else if (lftest::Readable(s.shape))
            EXPECT_EQ(answer, reference);
        else
            EXPECT_EQ(answer, 3);
    }
    EXPECT_EQ(reference, 0);  // bars and a form line: not blank
}

// ---- Page analysis ------------------------------------------------------------------

Answer RunBlankPage(CallerPage& page)
{
    Answer a;
    a.msg = BlankPageDetection(page.data(), nullptr, &page.ni, nullptr, &a.status);
    a.width = page.ni.OutImage.ImageWidth;
    return a;
}

Answer RunAutoResolution(CallerPage& page)
{
    page.ni.OutImage.OutMode = 2;
    void* out = nullptr;
    Answer a;
    a.msg = AutoResolution(page.data(), &out, &page.ni, nullptr, &a.status);
    a.width = page.ni.OutImage.ImageWidth;
    a.height = page.ni.OutImage.ImageHeight;
    if (a.msg == ERR_SUCCESS)
        a.bytes = lftest::PackedRows(out, a.width, a.width, a.height);
    Free(out);
    return a;
}

Answer RunPunchHoles(CallerPage& page)
{
    return RunIntoNewBlock(PunchHoleRemoval, page, PackedStride);
}

TEST(PageRecordRule, PageAnalysis)
{
    const CallRow rows[] = {
        {"BlankPageDetection", Colour50, RunBlankPage, ERR_BADVALUE, SS_BITSUNSUPPORTED, false},
        {"AutoResolution", Grey300, RunAutoResolution},
        {"PunchHoleRemoval", Grey, RunPunchHoles},
    };
    for (const CallRow& row : rows)
        ExpectRecordRule(row);
}

// ---- Colour calls ------------------------------------------------------------------------

Answer RunColourCall(LF_PAGE_FUNC call, CallerPage& page)
{
    const NIDATA_INIMAGE& in = page.ni.InImage;
    const uint64_t size = uint64_t{in.Pixel} * in.Line * 3;
    page.ni.OutImage.OutMode = 2;
    page.ni.OutImage.Gray.ColorFilter = 1;
    void* out = Block(size);
    Answer a;
    a.msg = call(page.data(), &out, &page.ni, nullptr, &a.status);
    a.width = page.ni.OutImage.ImageWidth;
    a.height = page.ni.OutImage.ImageHeight;
    a.bytes = lftest::PackedRows(out, size, size, 1);
    Free(out);
    return a;
}

Answer RunAutoColor(CallerPage& page)
{
    return RunColourCall(AutoColorDetection, page);
}
Answer RunKeep(CallerPage& page)
{
    return RunColourCall(AdvColorKeep, page);
}
Answer RunDrop(CallerPage& page)
{
    return RunColourCall(AdvColorDrop, page);
}

TEST(PageRecordRule, ColourCalls)
{
    // A grey mode on a colour page is not a colour page to these calls.
    const CallRow rows[] = {
        {"AutoColorDetection", Colour, RunAutoColor, ERR_BADVALUE, SS_NOTCOLORINPUT},
        {"AdvColorKeep", Colour, RunKeep, ERR_BADVALUE, SS_NOTCOLORINPUT},
        {"AdvColorDrop", Colour, RunDrop, ERR_BADVALUE, SS_NOTCOLORINPUT},
    };
    for (const CallRow& row : rows)
        ExpectRecordRule(row);
}

// ---- Flatbed crops ----------------------------------------------------------------------

// A 100-dpi flatbed page of dark backing with two bright documents.
TestPage TwoDocuments()
{
    TestPage page(24, 253, 151, 20, 100);
    page.ni.InImage.ScanType = 0;
    page.ni.InImage.CurPages = 1;
    page.FillColour({20, 20, 120, 90}, 200, 190, 170);
    page.FillColour({150, 40, 235, 135}, 230, 230, 235);
    page.FillColour({40, 40, 90, 50}, 30, 30, 30);
    return page;
}

Answer RunCrop(LF_PAGE_FUNC call, CallerPage& page)
{
    page.ni.OutImage.AutoCrop = 3;
    page.ni.OutImage.Gray.BackgroundColor = 255;
    GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_RESET, nullptr);
    void* out = nullptr;
    float angle = 0.0f;
    Answer a;
    a.msg = call(page.data(), &out, &page.ni, &angle, &a.status);
    a.width = page.ni.OutImage.ImageWidth;
    a.height = page.ni.OutImage.ImageHeight;
    if (a.msg == ERR_SUCCESS)
        a.bytes = lftest::PackedRows(out, uint64_t{a.width} * 3, uint64_t{a.width} * 3, a.height);
    Free(out);
    LFReleaseMultiCropLists(LFLastCropLists());
    return a;
}

Answer RunDeskewCrop(CallerPage& page)
{
    return RunCrop(DeskewCrop, page);
}
Answer RunSwitchBackground(CallerPage& page)
{
    return RunCrop(SwitchBackground, page);
}

TEST(PageRecordRule, FlatbedCrops)
{
    const CallRow rows[] = {
        {"DeskewCrop", TwoDocuments, RunDeskewCrop},
        {"SwitchBackground", TwoDocuments, RunSwitchBackground},
    };
    for (const CallRow& row : rows)
        ExpectRecordRule(row);
}

}  // namespace
