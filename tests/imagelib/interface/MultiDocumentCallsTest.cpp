// DeskewCrop, SwitchBackground and GetMultipleImage on flatbed pages: what
// they hand the multi-document crop (through a stand-in that records the
// arguments and scripts the results), the hand-out of the documents one a
// call with their own angles, the release of the result lists, and the
// answers to the crop's failures. A few cases run the real crop on small
// drawn 100-dpi pages.
#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "TestPage.h"

#include "frame/PublicDefaults.h"
#include "frame/debug.h"
#include "interface/MultiCropSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- The stand-in crop ----------------------------------------------------

struct CropArgs {
    // Page size in pixels, as the crop was given it.
    int32_t xsize, ysize;
    uint8_t* src;
    int32_t mode;
    uint16_t resX, resY;
    int32_t option;
    uint8_t backR, backG, backB, backGrey;
    // The ret and out list pointers are kept separately so a test can check whether both name the
    // same list.
    uint8_t*** retImage;
    uint32_t** retWidth;
    uint32_t** retHeight;
    int32_t isAutoCrop;
    uint8_t backgroundIn;
    // The five margins in parameter order: up, down, left, right, between.
    double margins[5];
    uint32_t debugLevel;
    uint8_t*** outImage;
    uint32_t** outWidth;
    uint32_t** outHeight;
    int32_t* outNumber;
    int32_t* serialNumber;
    // The value *serialNumber held when the crop was entered, so serialNumber must not be null.
    int32_t serialAtCall;
    float** angle;
    int32_t adjTop, adjBottom, adjLeft, adjRight;
    // Kept so a test can check that the library's DetectAngle hook reaches the crop.
    LF_DETECT_ANGLE_FUNC hook;
};

// What the stand-in does: fills the lists with one image a size (channels
// bytes a pixel, every byte 10 x (i + 1)), the count and, when the angle
// list is NULL, the angles; then answers result.
struct CropScript {
    int32_t result = 0;
    // Width and height of each image to produce; empty leaves the lists and count untouched.
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    // May hold more entries than sizes, to model angles of documents whose images were not
    // returned.
    std::vector<float> angles;
    uint32_t channels = 1;
    // When set, the call is still recorded in g_calls before the real crop runs.
    bool real = false;  // only record, then run the real crop
};

// Reset by each test's SetUp and adjusted by individual tests before the call under test.
CropScript g_script;
std::vector<CropArgs> g_calls;

// Allocates a list of n elements through the library allocator, so the tracked block count
// includes it and the library's release code can free it.
template <typename T>
T* NewList(size_t n)
{
    return static_cast<T*>(AllocateMemory(nullptr, static_cast<uint32_t>(n * sizeof(T)), 0x40));
}

// Records every argument, then either forwards to the real crop or builds scripted lists the way
// the crop would hand them back.
int32_t FakeCrop(int32_t xsize, int32_t ysize, uint8_t* src, int32_t mode, uint16_t resX,
                 uint16_t resY, int32_t option, uint8_t backR, uint8_t backG, uint8_t backB,
                 uint8_t backGrey, uint8_t*** retImage, uint32_t** retWidth, uint32_t** retHeight,
                 int32_t isAutoCrop, uint8_t backgroundIn, double up, double down, double left,
                 double right, double between, uint32_t debugLevel, uint8_t*** outImage,
                 uint32_t** outWidth, uint32_t** outHeight, int32_t* outNumber,
                 int32_t* serialNumber, float** angle, int32_t adjTop, int32_t adjBottom,
                 int32_t adjLeft, int32_t adjRight, LF_DETECT_ANGLE_FUNC hook)
{
    g_calls.push_back({xsize,
                       ysize,
                       src,
                       mode,
                       resX,
                       resY,
                       option,
                       backR,
                       backG,
                       backB,
                       backGrey,
                       retImage,
                       retWidth,
                       retHeight,
                       isAutoCrop,
                       backgroundIn,
                       {up, down, left, right, between},
                       debugLevel,
                       outImage,
                       outWidth,
                       outHeight,
                       outNumber,
                       serialNumber,
                       *serialNumber,
                       angle,
                       adjTop,
                       adjBottom,
                       adjLeft,
                       adjRight,
                       hook});
    const CropScript& s = g_script;
    if (s.real)
        return mcdMultiCropDeskew(xsize, ysize, src, mode, resX, resY, option, backR, backG, backB,
                                  backGrey, retImage, retWidth, retHeight, isAutoCrop, backgroundIn,
                                  up, down, left, right, between, debugLevel, outImage, outWidth,
                                  outHeight, outNumber, serialNumber, angle, adjTop, adjBottom,
                                  adjLeft, adjRight, hook);
    // The three lists and the images are allocated before the result is returned, so failure cases
    // still leave blocks for the caller to release.
    if (!s.sizes.empty()) {
        const size_t n = s.sizes.size();
        *outImage = NewList<uint8_t*>(n);
        *outWidth = NewList<uint32_t>(n);
        *outHeight = NewList<uint32_t>(n);
        for (size_t i = 0; i < n; ++i) {
            // For example, a 40 x 30 image with one channel takes 1200 bytes.
            const uint32_t bytes = s.sizes[i].first * s.sizes[i].second * s.channels;
            (*outImage)[i] = static_cast<uint8_t*>(AllocateMemory(nullptr, bytes, 0x40));
            // The first image is filled with 10, the second with 20 and the third with 30, so
            // tests can tell which document they got.
            std::memset((*outImage)[i], static_cast<int>(10 * (i + 1)), bytes);
            (*outWidth)[i] = s.sizes[i].first;
            (*outHeight)[i] = s.sizes[i].second;
        }
        *outNumber = static_cast<int32_t>(n);
    }
    // Angles are written only into an empty list, so a list the caller left in place is kept.
    if (!s.angles.empty() && *angle == nullptr) {
        *angle = NewList<float>(s.angles.size());
        std::memcpy(*angle, s.angles.data(), s.angles.size() * sizeof(float));
    }
    return s.result;
}

// Always fails; DeskewCropChoosesTheOptionAndPassesThePage only checks that this function's
// address is passed through.
int32_t FakeDetector(void*, int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*,
                     int32_t*, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t)
{
    return -4003;
}

// The stand-in crop in place, the result lists empty, the allocator tracked.
class MultiDocumentCalls : public DebugFolderTest {
protected:
    // The allocator hooks must be installed before any block is counted, because the leak checks
    // compare LiveBlocks before and after.
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        ASSERT_TRUE(hooks_.installed());
        g_calls.clear();
        g_script = CropScript{};
        // Installed after the script reset, so no call can see the previous test's script.
        g_lfMultiCrop = FakeCrop;
    }
    void TearDown() override
    {
        // The real crop is restored first, then any lists a test left behind are released and the
        // counters zeroed, so the next test starts with no pending documents.
        g_lfMultiCrop = mcdMultiCropDeskew;
        LFReleaseMultiCropLists(LFLastCropLists());
        MCD_OutNumber = 0;
        MCD_SerialNumber = 0;
        DebugFolderTest::TearDown();
    }
    std::string Log() const { return Text("DebugLog.Log"); }
    static size_t LiveBlocks() { return lftest::AllocatorHooks::LiveBlocks(); }

    lftest::ScopedAllocatorHooks hooks_;
};

using WholePageCall = LF_MSG (*)(void*, void**, NIDATA*, void*, LF_STATUS*);

// A flatbed grey page, 100 dpi.
lftest::TestPage Flatbed(uint8_t bits = 8, uint32_t w = 40, uint32_t h = 30)
{
    // A 100 dpi page with the given bits, width and height.
    lftest::TestPage page(bits, w, h, 20, 100);
    // ScanType 0 makes this a flatbed page, which these tests need before the multi-document crop
    // is used.
    page.ni.InImage.ScanType = 0;
    page.ni.InImage.CurPages = 1;
    return page;
}

// Fetches the next pending document with no handle. The block in *out is released by the call, so
// *out must be null or a live block.
LF_MSG FetchNext(NIDATA& ni, void** out, float* angle, LF_STATUS* status)
{
    return GetMultipleImage(nullptr, out, &ni, angle, status);
}

// ---- What the crop is handed ----------------------------------------------

TEST_F(MultiDocumentCalls, DeskewCropChoosesTheOptionAndPassesThePage)
{
    // Maps a pair of AutoCrop and Rotate values to the option the crop must receive.
    struct Case {
        uint8_t autoCrop, rotate;
        int32_t option;
    };
    // Rotate 9 falls back to option 0 for both AutoCrop 3 and 0. AutoCrop 0x21 gives the same
    // option as 3 for Rotate 4, while isAutoCrop is still passed through unchanged.
    const Case cases[] = {
        {3, 0, 2}, {3, 1, 0}, {3, 2, 4}, {3, 3, 9},     {3, 4, 13}, {3, 5, 17},
        {3, 9, 0}, {0, 1, 3}, {0, 2, 6}, {0, 3, 11},    {0, 4, 15}, {0, 5, 19},
        {0, 0, 0}, {0, 9, 0}, {1, 0, 2}, {0x21, 4, 13},
    };
    // The library's hook is swapped for FakeDetector so the test can see that DeskewCrop forwards
    // it; it is restored after the loop.
    const LF_DETECT_ANGLE_FUNC saved = DetectAngle;
    DetectAngle = FakeDetector;
    // Level 1 turns on the log lines checked after the loop and is expected back as the crop's
    // debugLevel.
    nDebugLevel = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "AutoCrop " << int{k.autoCrop} << " Rotate " << int{k.rotate});
        g_calls.clear();
        lftest::TestPage page = Flatbed(24, 40, 30);
        page.ni.OutImage.AutoCrop = k.autoCrop;
        page.ni.OutImage.Rotate = k.rotate;
        page.ni.InImage.YRes = 150;
        page.ni.OutImage.Color.BackgroundColorR = 1;
        page.ni.OutImage.Color.BackgroundColorG = 2;
        page.ni.OutImage.Color.BackgroundColorB = 3;
        page.ni.OutImage.Gray.BackgroundColor = 4;
        page.ni.OutImage.AdjCrop = {-5, 6, 7, -8};  // Left, Top, Right, Bottom
        void* out = nullptr;
        LF_STATUS status = 0;
        EXPECT_EQ(DeskewCrop(page.data(), &out, &page.ni, nullptr, &status), ERR_UNKNOWN);
        ASSERT_EQ(g_calls.size(), 1u);
        const CropArgs& a = g_calls[0];
        EXPECT_EQ(a.option, k.option);
        EXPECT_EQ(a.isAutoCrop, k.autoCrop);
        EXPECT_EQ(a.xsize, 40);
        EXPECT_EQ(a.ysize, 30);
        EXPECT_EQ(a.src, page.data());
        // The 24-bit page is handed over as mode 4.
        EXPECT_EQ(a.mode, 4);
        EXPECT_EQ(a.resX, 100);
        // X and Y resolution are passed separately: the page's X resolution is 100 dpi, and YRes
        // was raised to 150.
        EXPECT_EQ(a.resY, 150);
        EXPECT_EQ(a.backR, 1);
        EXPECT_EQ(a.backG, 2);
        EXPECT_EQ(a.backB, 3);
        EXPECT_EQ(a.backGrey, 4);
        EXPECT_EQ(a.backgroundIn, 0);
        const double margins[] = {2.0, 2.0, 2.0, 2.0, 12.7};
        for (int m = 0; m < 5; ++m)
            EXPECT_EQ(a.margins[m], margins[m]) << m;
        EXPECT_EQ(a.debugLevel, 1u);
        // DeskewCrop hands the crop the library's shared lists for both the ret and the out
        // pointers, which is what lets GetMultipleImage read them later.
        EXPECT_EQ(a.retImage, &MCD_pOutImage);
        EXPECT_EQ(a.outImage, &MCD_pOutImage);
        EXPECT_EQ(a.retWidth, &MCD_pOutWidth);
        EXPECT_EQ(a.outWidth, &MCD_pOutWidth);
        EXPECT_EQ(a.retHeight, &MCD_pOutHeight);
        EXPECT_EQ(a.outHeight, &MCD_pOutHeight);
        EXPECT_EQ(a.outNumber, &MCD_OutNumber);
        EXPECT_EQ(a.serialNumber, &MCD_SerialNumber);
        EXPECT_EQ(a.angle, &MCD_pAngle);
        // Top, bottom, left, right.
        EXPECT_EQ(a.adjTop, 6);
        EXPECT_EQ(a.adjBottom, -8);
        EXPECT_EQ(a.adjLeft, -5);
        EXPECT_EQ(a.adjRight, 7);
        EXPECT_EQ(a.hook, FakeDetector);
    }
    DetectAngle = saved;
    const std::string log = Log();
    // Both the plain and the trailing-space forms of the result line must be in the log.
    EXPECT_NE(log.find("[Interface]\tline: "), std::string::npos) << log;
    EXPECT_NE(log.find(": MCDResult=0\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": MCDResult=0 \n"), std::string::npos) << log;
}

TEST_F(MultiDocumentCalls, SwitchBackgroundReplacesTheBackingWithTheTablesMargins)
{
    // The reset table holds 2.0 mm margins and 12.7 mm between documents.
    GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_RESET, nullptr);
    const double table[] = {2.0, 2.0, 2.0, 2.0, 12.7};
    g_script.sizes = {{40, 30}};
    // Two angles but a single image, so the cleanup must also free angles that belong to no
    // returned image.
    g_script.angles = {1.0f, 2.0f};  // the angles of two documents
    lftest::TestPage page = Flatbed();
    // Counted after the page exists, so only blocks the call under test leaves behind would change
    // the count.
    const size_t pageBlocks = LiveBlocks();
    page.ni.OutImage.AutoCrop = 0;
    page.ni.OutImage.Rotate = 3;
    // The page needs 40 x 30 bytes = 1200, so the 8-byte block must be replaced.
    void* out = AllocateMemory(nullptr, 8, 0);  // too small: grown
    // A nonzero start value shows that status is overwritten with 0.
    LF_STATUS status = 77;
    EXPECT_EQ(SwitchBackground(page.data(), &out, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    const CropArgs& a = g_calls[0];
    // SwitchBackground uses option 1 for AutoCrop 0 and Rotate 3, where DeskewCrop would use 11.
    EXPECT_EQ(a.option, 1);
    for (int m = 0; m < 5; ++m)
        EXPECT_EQ(a.margins[m], table[m]) << m;
    // SwitchBackground does not use the shared lists, so it cannot disturb documents that
    // DeskewCrop has left pending.
    EXPECT_NE(a.outImage, &MCD_pOutImage);  // lists of its own
    EXPECT_EQ(a.retImage, a.outImage);
    // Its own serial counter starts at 0 for the call.
    EXPECT_EQ(a.serialAtCall, 0);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 40u);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, 30u);
    ASSERT_NE(out, nullptr);
    const std::vector<uint8_t> copy(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + 1200);
    // Every byte is 10, the first scripted image's fill.
    EXPECT_EQ(copy, std::vector<uint8_t>(1200, 10));
    FreeMemory(out);
    // Its own lists, angles included, are gone; the library's untouched.
    EXPECT_EQ(LiveBlocks(), pageBlocks);
    EXPECT_EQ(MCD_pOutImage, nullptr);
}

// ---- Refusals ---------------------------------------------------------------

TEST_F(MultiDocumentCalls, RefusedFlatbedPages)
{
    struct Case {
        const char* what;
        uint8_t scanMode, bits, backing;
        LF_MSG msg;
        LF_STATUS status;
        bool reachesCrop;
    };
    // Cases with reachesCrop false are refused by the interface before the crop is called. The
    // others reach the real crop, because real is set below, and the crop's own refusal is
    // reported.
    const Case cases[] = {
        {"light backing", 2, 8, 0x80, ERR_NOTSUPPORT, SS_ILLEGALDATA, false},
        {"a backing the crop refuses", 2, 8, 1, ERR_NOTSUPPORT, SS_BADSCANMODE, true},
        {"scan mode 3", 3, 8, 0, ERR_NOTSUPPORT, SS_BADSCANMODE, true},
        {"a JFIF-source bit", 0x82, 8, 0, ERR_NOTSUPPORT, SS_BADSCANMODE, true},
        {"colour of 8 bits", 4, 8, 0, ERR_BADVALUE, SS_BITSUNSUPPORTED, false},
        {"grey of 16 bits", 2, 16, 0, ERR_BADVALUE, SS_BITSUNSUPPORTED, false},
    };
    nDebugLevel = 0x80000001;
    // Each refusal must hold for DeskewCrop and SwitchBackground alike.
    for (const WholePageCall call : {WholePageCall{DeskewCrop}, WholePageCall{SwitchBackground}}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            g_calls.clear();
            g_script.real = true;
            lftest::TestPage page = Flatbed();
            page.ni.InImage.ScanMode = k.scanMode;
            page.ni.InImage.BitsPerPixel = k.bits;
            page.ni.InImage.BackgroundColor = k.backing;
            page.ni.OutImage.ImageWidth = 7;
            void* out = nullptr;
            float angle = 3.5f;
            LF_STATUS status = 0;
            EXPECT_EQ(call(page.data(), &out, &page.ni, &angle, &status), k.msg);
            EXPECT_EQ(status, k.status);
            EXPECT_EQ(g_calls.size(), k.reachesCrop ? 1u : 0u);
            // A refused page leaves no output, keeps the caller's angle and leaves the output
            // width unchanged.
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(angle, 3.5f);
            EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 7u);
        }
    }
    const std::string log = Log();
    // The final check covers only DeskewCrop's BITSUNSUPPORTED line.
    EXPECT_NE(log.find("] DeskewCrop not support\n"), std::string::npos);
    EXPECT_NE(log.find("] SwitchBackground not support\n"), std::string::npos);
    EXPECT_NE(log.find("] DeskewCrop DeskewCrop out(not support)\n"), std::string::npos);
    EXPECT_NE(log.find("] SwitchBackground SwitchBackground out(not support)\n"),
              std::string::npos);
    EXPECT_NE(log.find("] DeskewCrop DeskewCrop out(BITSUNSUPPORTED)\n"), std::string::npos);
}

// The crop's failures: lists released (images a failed crop left included),
// nothing handed out.
TEST_F(MultiDocumentCalls, CropFailuresReleaseTheLists)
{
    struct Case {
        int32_t result;
        LF_MSG msg;
        LF_STATUS status;
        const char* line;
    };
    // Results 1 and 7 both map to ERR_UNKNOWN and SS_PROCESSFAIL.
    const Case cases[] = {
        {2, ERR_LOWMEMORY, SS_LOWMEMORY, "out(Fail-Low Memory)\n"},
        {3, ERR_NOTSUPPORT, SS_BADSCANMODE, "out(not support)\n"},
        {1, ERR_UNKNOWN, SS_PROCESSFAIL, "out(unknow fail)\n"},  // the page handed back
        {7, ERR_UNKNOWN, SS_PROCESSFAIL, "out(unknow fail)\n"},
    };
    nDebugLevel = 1;
    for (const Case& k : cases) {
        for (const bool deskew : {true, false}) {
            const char* name = deskew ? "DeskewCrop" : "SwitchBackground";
            SCOPED_TRACE(testing::Message() << name << " result " << k.result);
            g_script.result = k.result;
            g_script.sizes = {{40, 30}};
            g_script.angles = {0.5f};
            lftest::TestPage page = Flatbed();
            const size_t pageBlocks = LiveBlocks();
            page.ni.OutImage.ImageWidth = 7;
            page.ni.OutImage.ImageHeight = 7;
            void* out = nullptr;
            LF_STATUS status = 0;
            const LF_MSG msg =
                deskew ? DeskewCrop(page.data(), &out, &page.ni, nullptr, &status)
                       : SwitchBackground(page.data(), &out, &page.ni, nullptr, &status);
            EXPECT_EQ(msg, k.msg);
            EXPECT_EQ(status, k.status);
            EXPECT_EQ(out, nullptr);
            // No leftover lists, images or angles survive the failure, and the shared pointers are
            // cleared.
            EXPECT_EQ(LiveBlocks(), pageBlocks);
            EXPECT_EQ(MCD_pOutImage, nullptr);
            EXPECT_EQ(MCD_pAngle, nullptr);
            // SwitchBackground reports the size of what came back on an
            // unknown failure; DeskewCrop leaves the sizes.
            const uint32_t w = (!deskew && k.msg == ERR_UNKNOWN) ? 40u : 7u;
            EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, w);
            EXPECT_NE(Log().find(std::string("] ") + name + " " + name + " " + k.line),
                      std::string::npos);
        }
    }
}

TEST_F(MultiDocumentCalls, SwitchBackgroundReleasesItsListsWhenTheCopyFails)
{
    nDebugLevel = 1;
    g_script.sizes = {{40, 30}};
    // Two angles for one image, so the angle list must be freed along with the rest.
    g_script.angles = {0.5f, 1.5f};
    lftest::TestPage page = Flatbed();
    const size_t pageBlocks = LiveBlocks();
    void* out = nullptr;
    LF_STATUS status = 0;
    // The stand-in makes five blocks (three lists, the image, the angles);
    // the copy's block is the sixth request.
    lftest::AllocatorHooks::FailRequest(6);
    EXPECT_EQ(SwitchBackground(page.data(), &out, &page.ni, nullptr, &status), ERR_LOWMEMORY);
    // Turned off straight away so later allocations, including the leak check, succeed.
    lftest::AllocatorHooks::FailRequest(0);
    EXPECT_EQ(status, SS_LOWMEMORY);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(LiveBlocks(), pageBlocks);
    EXPECT_NE(Log().find("SwitchBackground out(Fail-Low Memory)"), std::string::npos);
}

// ---- The hand-out -----------------------------------------------------------

TEST_F(MultiDocumentCalls, ThreeDocumentsOneACallWithTheirOwnAngles)
{
    nDebugLevel = 1;
    // Three documents filled with 10, 20 and 30, with widths 10, 6 and 3.
    g_script.sizes = {{10, 5}, {6, 4}, {3, 2}};
    g_script.angles = {1.25f, -2.5f, 4.0f};
    lftest::TestPage page = Flatbed();
    const size_t pageBlocks = LiveBlocks();
    page.ni.OutImage.AutoCrop = 3;
    page.ni.OutImage.Rotate = 1;
    // DeskewCrop frees the block *out holds before handing out the first document, so this block
    // does not count as a leak.
    void* out = AllocateMemory(nullptr, 16, 0);  // released: the caller's old block
    float angle = 0.0f;
    LF_STATUS status = 0;
    ASSERT_EQ(DeskewCrop(page.data(), &out, &page.ni, &angle, &status), ERR_SUCCESS);
    // Status is the number of documents still to fetch: 2 after the first of three.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(angle, 1.25f);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 10u);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, 5u);
    ASSERT_NE(out, nullptr);
    // Index 49 is the last byte of the 10 x 5 first document.
    EXPECT_EQ(static_cast<uint8_t*>(out)[49], 10);
    // The slot is emptied when its image is handed out, so releasing the lists later cannot free
    // the caller's block.
    EXPECT_EQ(MCD_pOutImage[0], nullptr);  // the caller's now
    // The serial number is the index of the next document to hand out.
    EXPECT_EQ(MCD_SerialNumber, 1);

    const uint32_t widths[] = {6, 3}, heights[] = {4, 2};
    const float angles[] = {-2.5f, 4.0f};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        void* next = out;  // each call releases the block it is given
        ASSERT_EQ(FetchNext(page.ni, &next, &angle, &status), ERR_SUCCESS);
        // Status counts down from 1 to 0, and angles follow the document order.
        EXPECT_EQ(status, 1 - k);
        EXPECT_EQ(angle, angles[k]);
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, widths[k]);
        EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, heights[k]);
        ASSERT_NE(next, nullptr);
        // The last byte of each document, for example 6 x 4 - 1 = 23 for the second, holds its
        // fill of 20.
        EXPECT_EQ(static_cast<uint8_t*>(next)[widths[k] * heights[k] - 1], 10 * (k + 2));
        out = next;
    }
    // Once the third document is handed out the lists are freed, and only the caller's block
    // remains.
    EXPECT_EQ(LiveBlocks(), pageBlocks + 1);  // the last document alone
    EXPECT_EQ(MCD_pOutImage, nullptr);
    EXPECT_EQ(MCD_pOutWidth, nullptr);
    EXPECT_EQ(MCD_pOutHeight, nullptr);
    EXPECT_EQ(MCD_pAngle, nullptr);
    // The serial resets, but OutNumber keeps the count of 3.
    EXPECT_EQ(MCD_SerialNumber, 0);
    EXPECT_EQ(MCD_OutNumber, 3);

    // Nothing more: the block is not released, only no longer pointed to.
    void* held = out;
    angle = 99.0f;
    // With nothing pending, the fetch fails, nulls *out and leaves the angle unwritten.
    EXPECT_EQ(FetchNext(page.ni, &out, &angle, &status), ERR_ILLEGALDATA);
    EXPECT_EQ(status, SS_NOMOREIMAGE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(angle, 99.0f);
    FreeMemory(held);
    EXPECT_EQ(LiveBlocks(), pageBlocks);

    const std::string log = Log();
    EXPECT_NE(log.find("] DeskewCrop DeskewCrop out(Success)\n"), std::string::npos);
    EXPECT_NE(log.find("] GetMultipleImage GetMultipleImage out(Success)\n"), std::string::npos);
}

TEST_F(MultiDocumentCalls, HandedOutDocumentsAreDumpedByNumber)
{
    // LF_DEBUG_DUMPS makes each handed-out document be written to a numbered file.
    nDebugLevel = 1 | LF_DEBUG_DUMPS;
    g_script.sizes = {{10, 5}, {6, 4}, {3, 2}};
    lftest::TestPage page = Flatbed();
    void* out = nullptr;
    LF_STATUS status = 0;
    ASSERT_EQ(DeskewCrop(page.data(), &out, &page.ni, nullptr, &status), ERR_SUCCESS);
    for (int k = 0; k < 2; ++k)
        ASSERT_EQ(FetchNext(page.ni, &out, nullptr, &status), ERR_SUCCESS);
    // The third document's block is the caller's to free, since no further fetch would release it.
    FreeMemory(out);
    // File numbers start at 1 and follow the hand-out order.
    for (const char* name :
         {"DeskewCrop_FB_out1.tif", "DeskewCrop_FB_out2.tif", "DeskewCrop_FB_out3.tif"})
        EXPECT_TRUE(Exists(name)) << name;
}

TEST_F(MultiDocumentCalls, OneDocumentReleasesTheListsAtOnce)
{
    g_script.sizes = {{10, 5}};
    // One image with two angles: the first angle goes to the caller and the other is freed with
    // the lists.
    g_script.angles = {2.0f, 3.0f};  // a crop of the first of two documents
    lftest::TestPage page = Flatbed();
    const size_t pageBlocks = LiveBlocks();
    page.ni.OutImage.AutoCrop = 1;
    page.ni.OutImage.Rotate = 1;
    void* out = nullptr;
    float angle = 0.0f;
    LF_STATUS status = 9;
    ASSERT_EQ(DeskewCrop(page.data(), &out, &page.ni, &angle, &status), ERR_SUCCESS);
    // A single document returns status 0, and the lists are released inside DeskewCrop, so nothing
    // is left pending.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(angle, 2.0f);
    EXPECT_EQ(MCD_pOutImage, nullptr);
    EXPECT_EQ(MCD_pAngle, nullptr);
    EXPECT_EQ(MCD_SerialNumber, 0);
    FreeMemory(out);
    EXPECT_EQ(LiveBlocks(), pageBlocks);
    // No documents remain, so the fetch fails even though the lists were never fetched from.
    EXPECT_EQ(FetchNext(page.ni, &out, &angle, &status), ERR_ILLEGALDATA);
    EXPECT_EQ(status, SS_NOMOREIMAGE);
}

TEST_F(MultiDocumentCalls, ANewPageReleasesWhatTheLastOneLeft)
{
    g_script.sizes = {{10, 5}, {6, 4}, {3, 2}};
    g_script.angles = {1.0f, 2.0f, 3.0f};
    lftest::TestPage page = Flatbed();
    const size_t pageBlocks = LiveBlocks();
    void* out = nullptr;
    float angle = 0.0f;
    LF_STATUS status = 0;
    ASSERT_EQ(DeskewCrop(page.data(), &out, &page.ni, &angle, &status), ERR_SUCCESS);
    ASSERT_EQ(FetchNext(page.ni, &out, &angle, &status), ERR_SUCCESS);
    // The second document's angle, showing the hand-out moved on by one.
    EXPECT_EQ(angle, 2.0f);
    // The third document was never fetched. The next page starts afresh:
    // the crop gets empty lists and the hand-out starts at its first.
    g_script.sizes = {{7, 7}, {8, 8}};
    g_script.angles = {5.0f, 6.0f};
    // out holds the second document here, and DeskewCrop frees it as the caller's old block. The
    // unfetched third document is freed with the old lists.
    ASSERT_EQ(DeskewCrop(page.data(), &out, &page.ni, &angle, &status), ERR_SUCCESS);
    ASSERT_EQ(g_calls.size(), 2u);
    // The crop starts at serial 0 rather than where the previous page stopped.
    EXPECT_EQ(g_calls[1].serialAtCall, 0);
    // Two new documents: the first is handed out and one remains.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(angle, 5.0f);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 7u);
    ASSERT_EQ(FetchNext(page.ni, &out, &angle, &status), ERR_SUCCESS);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(angle, 6.0f);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 8u);
    FreeMemory(out);
    // Nothing from either page survives, which shows the leftover third document was released.
    EXPECT_EQ(LiveBlocks(), pageBlocks);
}

TEST_F(MultiDocumentCalls, TerminateLibReleasesDocumentsNobodyFetched)
{
    g_script.sizes = {{10, 5}, {6, 4}, {3, 2}};
    g_script.angles = {1.0f, 2.0f, 3.0f};
    lftest::TestPage page = Flatbed();
    const size_t pageBlocks = LiveBlocks();
    void* out = nullptr;
    float angle = 0.0f;
    LF_STATUS status = 0;
    ASSERT_EQ(DeskewCrop(page.data(), &out, &page.ni, &angle, &status), ERR_SUCCESS);
    FreeMemory(out);
    // Two documents and the lists are still held; a front-end that closes
    // now ends the library.
    ASSERT_GT(LiveBlocks(), pageBlocks);
    // The library is initialised and ended so that termination can release the pending lists.
    InitializeLib(nullptr);
    TerminateLib();
    EXPECT_EQ(LiveBlocks(), pageBlocks);
    EXPECT_EQ(MCD_OutNumber, 0);
    EXPECT_EQ(MCD_SerialNumber, 0);
    // The block was freed at FreeMemory above, and a fetch would free it again, so it is cleared
    // first.
    out = nullptr;
    EXPECT_EQ(FetchNext(page.ni, &out, &angle, &status), ERR_ILLEGALDATA);
    EXPECT_EQ(status, SS_NOMOREIMAGE);
}

TEST_F(MultiDocumentCalls, FetchWithoutDocumentsReleasesWhatIsLeft)
{
    // A single result (as a direct caller of the crop may leave) is not
    // handed out, and goes.
    MCD_pOutImage = NewList<uint8_t*>(1);
    MCD_pOutImage[0] = static_cast<uint8_t*>(AllocateMemory(nullptr, 4, 0x40));
    MCD_pOutWidth = NewList<uint32_t>(1);
    MCD_pOutHeight = NewList<uint32_t>(1);
    MCD_pAngle = NewList<float>(1);
    MCD_OutNumber = 1;
    NIDATA ni = lftest::MakePageRecord(8, 8, 8);
    void* out = nullptr;
    LF_STATUS status = 0;
    // A count of 1 with serial 0 is not handed out: the fetch fails and frees everything.
    EXPECT_EQ(FetchNext(ni, &out, nullptr, &status), ERR_ILLEGALDATA);
    EXPECT_EQ(status, SS_NOMOREIMAGE);
    EXPECT_EQ(MCD_pOutImage, nullptr);
    EXPECT_EQ(MCD_pAngle, nullptr);
    // All five hand-made blocks are gone.
    EXPECT_EQ(LiveBlocks(), 0u);
}

// ---- The real crop on drawn pages ------------------------------------------

class MultiDocumentPages : public MultiDocumentCalls {
protected:
    void SetUp() override
    {
        MultiDocumentCalls::SetUp();
        g_lfMultiCrop = mcdMultiCropDeskew;
    }
};

// A 500 x 300 100-dpi grey page of dark backing with three bright boxes.
lftest::TestPage ThreeBoxes(uint8_t bits)
{
    lftest::TestPage page = Flatbed(bits, 500, 300);
    // Bytes per pixel: 1 for 8 bits and 3 for 24 bits, each byte given the box's level.
    const uint32_t n = bits / 8;
    // Inclusive left, top, right and bottom corners. For example, the first box spans 160 x 100
    // pixels, and the three boxes do not touch.
    const int32_t boxes[3][4] = {{30, 30, 189, 129}, {260, 40, 449, 149}, {60, 180, 259, 269}};
    // Distinct levels, so the centre pixel of a returned document tells which box it is.
    const uint8_t levels[3] = {120, 170, 220};
    for (int d = 0; d < 3; ++d)
        for (int32_t y = boxes[d][1]; y <= boxes[d][3]; ++y)
            for (int32_t x = boxes[d][0]; x <= boxes[d][2]; ++x)
                std::memset(page.data() + (static_cast<size_t>(y) * 500 + x) * n, levels[d], n);
    return page;
}

TEST_F(MultiDocumentPages, EveryBoxIsHandedOutOnce)
{
    for (const uint8_t bits : {uint8_t{8}, uint8_t{24}}) {
        SCOPED_TRACE(int{bits});
        lftest::TestPage page = ThreeBoxes(bits);
        const size_t pageBlocks = LiveBlocks();
        page.ni.OutImage.AutoCrop = 3;
        page.ni.OutImage.Rotate = 0;  // the boxes as they lie
        std::vector<int> seen;
        void* out = nullptr;
        LF_STATUS status = 0;
        float angle = 0.0f;
        ASSERT_EQ(DeskewCrop(page.data(), &out, &page.ni, &angle, &status), ERR_SUCCESS);
        // Three boxes found: one handed out and two pending.
        ASSERT_EQ(status, 2);
        for (;;) {
            const uint32_t w = page.ni.OutImage.ImageWidth, h = page.ni.OutImage.ImageHeight;
            const uint8_t* px = static_cast<uint8_t*>(out);
            // The pixel at the document's centre. Rows are taken as w x bytes per pixel, so the
            // level read names the box.
            seen.push_back(px[(h / 2 * w + w / 2) * (bits / 8)]);
            if (status == 0)
                break;
            ASSERT_EQ(FetchNext(page.ni, &out, &angle, &status), ERR_SUCCESS);
        }
        // Sorted because the test does not depend on the order the crop returns documents in.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<int>{120, 170, 220}));
        FreeMemory(out);
        EXPECT_EQ(LiveBlocks(), pageBlocks);
        EXPECT_EQ(MCD_pOutImage, nullptr);
    }
}

TEST_F(MultiDocumentPages, APageWithoutDocumentsComesBackWhole)
{
    lftest::TestPage page = Flatbed(8, 200, 150);  // backing only
    const size_t pageBlocks = LiveBlocks();
    // A marked pixel makes the byte comparison below show the page itself came back.
    page.data()[0] = 77;
    void* out = nullptr;
    float angle = 3.5f;
    LF_STATUS status = 9;
    ASSERT_EQ(DeskewCrop(page.data(), &out, &page.ni, &angle, &status), ERR_SUCCESS);
    // A page with no documents is handed back whole as a single result, with status 0.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(angle, 3.5f);  // no document, no angle
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 200u);
    ASSERT_NE(out, nullptr);
    // 200 x 150 bytes, the whole 8-bit page.
    EXPECT_EQ(std::memcmp(out, page.data(), 200 * 150), 0);
    FreeMemory(out);
    EXPECT_EQ(LiveBlocks(), pageBlocks);
}

TEST_F(MultiDocumentPages, SwitchBackgroundFillsTheBackingOnAPageSizeCopy)
{
    lftest::TestPage page = ThreeBoxes(8);
    const size_t pageBlocks = LiveBlocks();
    // The backing is replaced with white, 255.
    page.ni.OutImage.Gray.BackgroundColor = 255;
    GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_RESET, nullptr);  // the margins
    void* out = nullptr;
    LF_STATUS status = 9;
    ASSERT_EQ(SwitchBackground(page.data(), &out, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, 500u);
    ASSERT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, 300u);
    const uint8_t* px = static_cast<uint8_t*>(out);
    // Row 150 lies below the first two boxes (which end at rows 129 and 149) and above the third
    // (which starts at row 180).
    EXPECT_EQ(px[150 * 500 + 220], 255);  // backing between the documents
    // Row 80 at column 100 falls inside the first box, which keeps its level of 120.
    EXPECT_EQ(px[80 * 500 + 100], 120);   // inside the first document
    FreeMemory(out);
    EXPECT_EQ(LiveBlocks(), pageBlocks);
}

TEST_F(MultiDocumentPages, FailedAllocationsLeakNothing)
{
    lftest::TestPage page = ThreeBoxes(8);
    const size_t pageBlocks = LiveBlocks();
    for (const bool deskew : {true, false}) {
        // The same allocation-failure sweep is run for both whole-page calls.
        auto run = [&](void** out, LF_STATUS* status) {
            return deskew ? DeskewCrop(page.data(), out, &page.ni, nullptr, status)
                          : SwitchBackground(page.data(), out, &page.ni, nullptr, status);
        };
        // The requests of a whole call, then each of them failing in turn.
        void* out = nullptr;
        LF_STATUS status = 0;
        const int before = lftest::AllocatorHooks::Requests();
        ASSERT_EQ(run(&out, &status), ERR_SUCCESS);
        // The number of allocations one successful call makes, so each of them can be failed in
        // turn below.
        const int requests = lftest::AllocatorHooks::Requests() - before;
        // Drains the pending documents so their lists are freed before the failure runs start.
        while (status > 0)
            ASSERT_EQ(FetchNext(page.ni, &out, nullptr, &status), ERR_SUCCESS);
        FreeMemory(out);
        ASSERT_GT(requests, 0);
        // Request n fails while all others succeed; every outcome must either be success or a
        // clean low-memory failure.
        for (int n = 1; n <= requests; ++n) {
            SCOPED_TRACE(testing::Message() << (deskew ? "DeskewCrop" : "SwitchBackground")
                                            << " request " << n << " of " << requests);
            out = nullptr;
            lftest::AllocatorHooks::FailRequest(n);
            const LF_MSG msg = run(&out, &status);
            lftest::AllocatorHooks::FailRequest(0);
            // A failure inside the crop that it survives (a working copy it
            // can do without) still ends in success.
            EXPECT_TRUE(msg == ERR_SUCCESS || (msg == ERR_LOWMEMORY && status == SS_LOWMEMORY))
                << msg;
            if (msg != ERR_SUCCESS) {
                // A failed call hands out nothing.
                EXPECT_EQ(out, nullptr);
            }
            // After a success, the remaining documents are fetched so the lists are freed before
            // the leak check.
            while (msg == ERR_SUCCESS && status > 0)
                ASSERT_EQ(FetchNext(page.ni, &out, nullptr, &status), ERR_SUCCESS);
            FreeMemory(out);
            // Whichever request failed, the block count returns to the page's own.
            EXPECT_EQ(LiveBlocks(), pageBlocks);
        }
    }
}

}  // namespace
