// The shared frame of the per-page functions: order of checks, codes,
// log lines, dumps and the exception guard.
#include "DebugFixture.h"
#include "TestPage.h"

#include "interface/InterfaceFrame.h"

#include <cstring>
#include <stdexcept>

namespace {

// A per-page function built on the frame: copies the gray source.
LF_MSG CopyPage(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    // Asks the frame to refuse scan modes other than gray or colour, and depths other than 8 or 24
    // bits.
    LFPageChecks checks;
    checks.grayOrColour = checks.depth8or24 = true;
    // The frame runs its checks, logging and dumps around the lambda. The lambda reports failure
    // through call.Fail rather than a return value.
    return LFRunPageFrame("CopyPage", pSrc, ppDes, pNi, pStatus, checks, [](LFPageCall& call) {
        NIDATA& ni = *call.pNi;
        // Copies one byte per pixel: 4 × 2 = 8 bytes for GrayPage.
        const uint32_t bytes = ni.InImage.Pixel * ni.InImage.Line;
        void* out = AllocateMemory(*call.ppDes, bytes, 0);
        if (out == nullptr) {
            call.Fail(ERR_LOWMEMORY, SS_LOWMEMORY);
            return;
        }
        std::memcpy(out, call.pSrc, bytes);
        *call.ppDes = out;
        ni.OutImage.ImageWidth = ni.InImage.Pixel;
        ni.OutImage.ImageHeight = ni.InImage.Line;
    });
}

// Page 12345 appears in the log, and its last four digits name the dump files, as in
// LFCopyPage_2345_pSrc.tif.
NIDATA GrayPage()
{
    NIDATA ni = lftest::MakePageRecord(8, 4, 2, 200);
    ni.InImage.CurPages = 12345;
    return ni;
}

class Frame : public DebugFolderTest {};

// The record is checked first, so no record outranks no source. The buffers are checked before the
// mode, since "no destination" with mode 1 still gives ERR_ILLEGALINPUTBUFFER. Mode 0x81 is
// refused and 0x82 is accepted.
TEST_F(Frame, CheckOrderAndCodes)
{
    uint8_t page[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    void* out = nullptr;
    const struct {
        const char* what;
        bool src, des, nidata;
        uint8_t mode, bits;
        LF_MSG msg;
        LF_STATUS status;
    } cases[] = {
        {"no NIDATA", true, true, false, 2, 8, ERR_BADVALUE, SS_BADNIDATA},
        {"no NIDATA, no source", false, true, false, 2, 8, ERR_BADVALUE, SS_BADNIDATA},
        {"no source", false, true, true, 2, 8, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"no destination", true, false, true, 1, 8, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER},
        {"black and white", true, true, true, 0x81, 8, ERR_BADVALUE, SS_BADSCANMODE},
        {"16 bits", true, true, true, 2, 16, ERR_BADVALUE, SS_BITSUNSUPPORTED},
        {"gray", true, true, true, 0x82, 8, ERR_SUCCESS, SS_SUCCESS},
    };
    for (const auto& c : cases) {
        NIDATA ni = GrayPage();
        ni.InImage.ScanMode = c.mode;
        ni.InImage.BitsPerPixel = c.bits;
        LF_STATUS status = 77;
        const LF_MSG msg = CopyPage(c.src ? page : nullptr, c.des ? &out : nullptr,
                                    c.nidata ? &ni : nullptr, nullptr, &status);
        EXPECT_EQ(msg, c.msg) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
    // Only the gray case succeeds, so out holds its copy; byte 7 is the source's 8.
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(out)[7], 8);
    FreeMemory(out);
    // Without a status pointer the call still answers.
    NIDATA ni = GrayPage();
    // With a null status pointer the check still runs and returns the code.
    EXPECT_EQ(CopyPage(nullptr, &out, &ni, nullptr, nullptr), ERR_ILLEGALINPUTBUFFER);
}

TEST_F(Frame, LogLinesAndDumps)
{
    // At this debug level the frame writes the In and Out log lines and dumps both the source and
    // the result.
    nDebugLevel = 0x40000003;
    uint8_t page[8] = {};
    void* out = nullptr;
    NIDATA ni = GrayPage();
    LF_STATUS status = 0;
    ASSERT_EQ(CopyPage(page, &out, &ni, nullptr, &status), 0);
    const std::string log = Text("DebugLog.Log");
    for (const char* line :
         {"] CopyPage In\n", "] CopyPage In: pSrc=", "] CopyPage In: pNi->InImage.CurPages=12345\n",
          "] CopyPage Out: OutImage.ImageWidth=4, OutImage.ImageHeight=2\n", "] CopyPage Out: *pDes=",
          "] CopyPage Out: Msg=0, Status=0\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(log.find("[Interface:"), std::string::npos);
    EXPECT_TRUE(Exists("LFCopyPage_2345_pSrc.tif"));
    EXPECT_TRUE(Exists("LFCopyPage_2345_pDes.tif"));
    FreeMemory(out);
}

TEST_F(Frame, NoOutputDumpAfterAFailure)
{
    nDebugLevel = 0x40000001;
    uint8_t page[8] = {};
    void* out = nullptr;
    NIDATA ni = GrayPage();
    ni.InImage.BitsPerPixel = 16;
    CopyPage(page, &out, &ni, nullptr, nullptr);
    EXPECT_TRUE(Exists("LFCopyPage_2345_pSrc.tif"));
    EXPECT_FALSE(Exists("LFCopyPage_2345_pDes.tif"));
    // The refused depth of 16 is written after a "0x" prefix.
    EXPECT_NE(Text("DebugLog.Log").find("Error!!Bad value: pNi->InImage.BitsPerPixel=0x16\n"),
              std::string::npos);
}

// std::bad_alloc becomes ERR_LOWMEMORY with SS_LOWMEMORY, and any other exception becomes
// ERR_UNKNOWN with SS_PROCESSFAIL. LFGuardExport maps bad_alloc the same way and passes a returned
// code through.
TEST_F(Frame, ExceptionsBecomeCodes)
{
    uint8_t page[8] = {};
    void* out = nullptr;
    NIDATA ni = GrayPage();
    LF_STATUS status = 0;
    LFPageChecks checks;
    EXPECT_EQ(LFRunPageFrame("Throws", page, &out, &ni, &status, checks,
                             [](LFPageCall&) { throw std::bad_alloc(); }),
              ERR_LOWMEMORY);
    EXPECT_EQ(status, SS_LOWMEMORY);
    EXPECT_EQ(LFRunPageFrame("Throws", page, &out, &ni, &status, checks,
                             [](LFPageCall&) { throw std::runtime_error("x"); }),
              ERR_UNKNOWN);
    EXPECT_EQ(status, SS_PROCESSFAIL);
    EXPECT_EQ(LFGuardExport(&status, []() -> LF_MSG { throw std::bad_alloc(); }), ERR_LOWMEMORY);
    EXPECT_EQ(status, SS_LOWMEMORY);
    EXPECT_EQ(LFGuardExport(&status, []() -> LF_MSG { return ERR_NOTSUPPORT; }), ERR_NOTSUPPORT);
}

}  // namespace
