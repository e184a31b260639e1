// The exported blank-page call: its checks, the depth it hands on, the
// mapping of the verdict to message and status, the output size, its log
// lines and input dump.
#include "AllocatorHooks.h"
#include "BlankPageTestPages.h"
#include "DebugFixture.h"
#include "TestPage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kDetectionPaper = 230;

// A 2 x 2 inch grey page at 300 dpi, paper at 230 with noise, and a copy
// with four lines of 12-pt text.
struct Pages {
    qtxtest::RawImage blank, text;
    Pages()
    {
        qtxtest::ScannerPageSpec spec =
            bptest::PaperOnBackingSpec(2, 2, 300, 1, kDetectionPaper, 40, 2.0, {}, 21);
        blank = qtxtest::MakeScannerPage(spec).image;
        spec.text.push_back(bptest::Paragraph(4, 14, 12, 300, 90, 120, 30, 8));
        text = qtxtest::MakeScannerPage(spec).image;
    }
};

const Pages& TestPages()
{
    static const Pages pages;
    return pages;
}

NIDATA Record(const qtxtest::RawImage& image, uint8_t scanMode = 2)
{
    NIDATA ni = lftest::MakePageRecord(8, static_cast<uint32_t>(image.width),
                                       static_cast<uint32_t>(image.height), 300);
    ni.InImage.ScanMode = scanMode;
    ni.OutImage.BlankThreshold = 50;
    return ni;
}

struct Outcome {
    LF_MSG msg;
    LF_STATUS status;
};

Outcome Detect(const qtxtest::RawImage& image, NIDATA& ni, bool withSource = true)
{
    Outcome out{0, 12345};
    std::vector<uint8_t> pixels = image.pixels;  // the call may not change it
    out.msg = BlankPageDetection(withSource ? pixels.data() : nullptr, nullptr, &ni, nullptr,
                                 &out.status);
    EXPECT_EQ(pixels, image.pixels);
    return out;
}

TEST(BlankPageDetection, MapsTheVerdictAndTheChecks)
{
    const Pages& pages = TestPages();
    struct Case {
        const char* name;
        const qtxtest::RawImage* page;
        uint8_t scanMode;
        bool zeroWidth;
        bool source;
        LF_MSG msg;
        LF_STATUS status;
    };
    const Case cases[] = {
        {"blank", &pages.blank, 2, false, true, ERR_SUCCESS, SS_BLANKPAGE},
        {"text", &pages.text, 2, false, true, ERR_SUCCESS, SS_SUCCESS},
        // A grey page decoded from JPEG keeps bit 7 and is still grey.
        {"blank, mode 0x82", &pages.blank, 0x82, false, true, ERR_SUCCESS, SS_BLANKPAGE},
        {"text, mode 0x82", &pages.text, 0x82, false, true, ERR_SUCCESS, SS_SUCCESS},
        {"no source", &pages.blank, 2, false, false, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        // The module refuses; the call knows no more specific reason.
        {"width 0", &pages.blank, 2, true, true, ERR_UNKNOWN, SS_SUCCESS},
        {"mode 3", &pages.blank, 3, false, true, ERR_UNKNOWN, SS_SUCCESS},
    };
    for (const Case& c : cases) {
        NIDATA ni = Record(*c.page, c.scanMode);
        if (c.zeroWidth)
            ni.InImage.Pixel = 0;
        const Outcome out = Detect(*c.page, ni, c.source);
        EXPECT_EQ(out.msg, c.msg) << c.name;
        EXPECT_EQ(out.status, c.status) << c.name;
        if (c.source) {
            const uint32_t width = c.zeroWidth ? 0u : static_cast<uint32_t>(c.page->width);
            EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, width) << c.name;
            EXPECT_EQ(uint32_t{ni.OutImage.ImageHeight}, static_cast<uint32_t>(c.page->height))
                << c.name;
        }
    }
}

TEST(BlankPageDetection, AMissingRecordIsRefusedAndAMissingStatusAccepted)
{
    const Pages& pages = TestPages();
    std::vector<uint8_t> pixels = pages.blank.pixels;
    LF_STATUS status = 12345;
    EXPECT_EQ(BlankPageDetection(pixels.data(), nullptr, nullptr, nullptr, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);

    NIDATA ni = Record(pages.text);
    EXPECT_EQ(BlankPageDetection(pixels.data(), nullptr, &ni, nullptr, nullptr), ERR_SUCCESS);
    EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, static_cast<uint32_t>(pages.text.width));
    EXPECT_EQ(uint32_t{ni.OutImage.ImageHeight}, static_cast<uint32_t>(pages.text.height));
}

// Office paper scanned with a white calibration: the paper peaks near 240
// and most rows and columns of a content box hold a paper sample above
// 240. A short line of six characters (grey, paper 240) and a page number
// alone (colour, paper 234) are content; the same paper empty or with
// specks is blank. 2 x 3 inches at 300 dpi, noise sigma 4. Darker paper
// keeps 240 as the level a line's samples must not pass: on paper at 200
// or 225 with noise sigma 7, which passes 10 levels above the paper in
// nearly every line of a word's box but 15 in few, the short line is
// content and the empty page blank.
TEST(BlankPageDetection, BrightPaperKeepsItsFewWords)
{
    struct Case {
        const char* name;
        int components, paper;
        bool words, specks;
        LF_STATUS status;
        double sigma = 4.0;
    };
    const Case cases[] = {
        {"short line, grey, paper 240", 1, 240, true, false, SS_SUCCESS},
        {"page number, colour, paper 234", 3, 234, true, false, SS_SUCCESS},
        {"empty, grey, paper 240", 1, 240, false, false, SS_BLANKPAGE},
        {"empty, colour, paper 234", 3, 234, false, false, SS_BLANKPAGE},
        {"specks, grey, paper 240", 1, 240, false, true, SS_BLANKPAGE},
        {"specks, colour, paper 234", 3, 234, false, true, SS_BLANKPAGE},
        {"short line, grey, paper 200", 1, 200, true, false, SS_SUCCESS, 7.0},
        {"empty, grey, paper 200", 1, 200, false, false, SS_BLANKPAGE, 7.0},
        {"short line, grey, paper 225", 1, 225, true, false, SS_SUCCESS, 7.0},
        {"empty, grey, paper 225", 1, 225, false, false, SS_BLANKPAGE, 7.0},
    };
    for (const Case& c : cases) {
        qtxtest::ScannerPageSpec spec =
            bptest::PaperOnBackingSpec(2, 3, 300, c.components, c.paper, 40, c.sigma, {}, 33);
        if (c.words && c.components == 1)
            spec.text.push_back(bptest::Paragraph(1, 6, 12, 300, 180, 300, 30, 4));
        if (c.words && c.components == 3) {
            qtxtest::TextBlockSpec number = bptest::Paragraph(1, 2, 10, 300, 280, 790, 40, 4);
            number.lines = {"17"};
            spec.text.push_back(number);
        }
        if (c.specks) {
            spec.paperSpecks = 12;
            spec.speckSize = 3;
            spec.speckLevel = 50;
            spec.speckSpacingInch = 0.3;
        }
        const qtxtest::RawImage page = qtxtest::MakeScannerPage(spec).image;
        NIDATA ni = lftest::MakePageRecord(c.components == 3 ? 24 : 8,
                                           static_cast<uint32_t>(page.width),
                                           static_cast<uint32_t>(page.height), 300);
        ni.OutImage.BlankThreshold = 50;
        EXPECT_EQ(Detect(page, ni).status, c.status) << c.name;
    }
}

class BlankPageDetectionMemory : public FailingAllocator {};

TEST_F(BlankPageDetectionMemory, AModuleOutOfMemoryIsReportedWithStatus0)
{
    const Pages& pages = TestPages();
    NIDATA ni = Record(pages.text);
    FailAllocation(1);
    const Outcome out = Detect(pages.text, ni);
    EXPECT_EQ(out.msg, ERR_LOWMEMORY);
    EXPECT_EQ(out.status, SS_SUCCESS);
    EXPECT_EQ(LiveBlocks(), 0u);
}

class BlankPageDetectionLog : public DebugFolderTest {};

TEST_F(BlankPageDetectionLog, LogsItsOwnLinesAndDumpsItsInput)
{
    nDebugLevel = LF_DEBUG_DUMPS | 1;
    const Pages& pages = TestPages();
    NIDATA ni = Record(pages.blank);
    ni.OutImage.BlankThreshold = 40;
    EXPECT_EQ(Detect(pages.blank, ni).status, SS_BLANKPAGE);
    EXPECT_TRUE(Exists("Blank_in.tif"));
    const std::string log = Text("DebugLog.Log");
    EXPECT_NE(log.find("] BlankPageDetection in(new): TH= 40 \n"), std::string::npos);
    EXPECT_NE(log.find("]  pNi->InImage.BytesPerLine=600, pNi->InImage.Pixel=600, "
                       "pNi->InImage.Line=600, pNi->InImage.XRes=300,mode=8\n"),
              std::string::npos);
    EXPECT_NE(log.find("] BlankPageDetection out(Success-blank) \n"), std::string::npos);
    EXPECT_NE(log.find("blank_page out \n"), std::string::npos);
    // The verdict's count, its markers, and the elapsed time with the result.
    EXPECT_NE(log.find("NumInfo = "), std::string::npos);
    EXPECT_TRUE(Exists("blank_Info.tif"));
    EXPECT_TRUE(Exists("blank_pInfoArea.tif"));
    EXPECT_NE(log.find("\t1\t\n"), std::string::npos);
    // Not the frame's lines.
    EXPECT_EQ(log.find("LFBlankPageDetection_"), std::string::npos);
    EXPECT_EQ(log.find("BlankPageDetection In\n"), std::string::npos);
}

}  // namespace
