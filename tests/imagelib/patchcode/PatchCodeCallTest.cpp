// The exported PatchCode: creating and reading through the page record,
// its refusals, the running mark, and the start-up and shut-down resets.
#include "DebugFixture.h"
#include "PatchSheetFixture.h"
#include "TestPage.h"

#include "patchcode/PatchCode.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using lftest::MakePageRecord;

TEST(PatchCodeCall, CreatesAOneBitSheet)
{
    // A 1-bit page of 1700 by 2200 at 200 dpi; with a null source, a destination pointer and type
    // -1030, the call creates a sheet into pDes.
    NIDATA ni = MakePageRecord(1, 1700, 2200, 200);
    int32_t type = -1030;
    void* pDes = nullptr;
    LF_STATUS status = 1;
    EXPECT_EQ(PatchCode(nullptr, &pDes, &ni, &type, &status), ERR_SUCCESS);
    EXPECT_EQ(status, 0);
    ASSERT_NE(pDes, nullptr);
    // 1700 one-bit pixels need 212.5 bytes, so a row rounds up to 213.
    EXPECT_EQ(uint32_t{ni.OutImage.BW.BytesPerLine}, 213u);
    EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, 1700u);
    EXPECT_EQ(uint32_t{ni.OutImage.ImageHeight}, 2200u);
    EXPECT_FALSE(pcrIsRunning());

    // The sheet reads back through the same call.
    NIDATA read = MakePageRecord(1, 1700, 2200, 200);
    // A type of 0, with the sheet as source and no destination, asks for a read; the type found
    // comes back in status, here the -1030 it was made with.
    int32_t noType = 0;
    EXPECT_EQ(PatchCode(pDes, nullptr, &read, &noType, &status), ERR_SUCCESS);
    EXPECT_EQ(status, -1030);
    EXPECT_EQ(uint32_t{read.OutImage.ImageWidth}, 0u);  // reading writes no geometry
    FreeMemory(pDes);
}

TEST(PatchCodeCall, ReadsWithTheCallersStride)
{
    // A grey sheet in rows of 768 bytes, the padding black: read with
    // 700-byte rows it would drift.
    const pcrtest::PageBytes sheet = pcrtest::CreateSheet(-1032, 8, 700, 800, 200, 200);
    // The page record carries a 768-byte stride; each 700-byte sheet row goes to the start of a
    // 768-byte row, leaving 68 bytes of padding after it.
    lftest::TestPage page(MakePageRecord(8, 700, 800, 200, 768), 0);
    for (int y = 0; y < 800; ++y)
        std::memcpy(page.data() + y * 768, &sheet.bytes[static_cast<size_t>(y) * 700], 700);
    int32_t noType = 0;
    LF_STATUS status = 1;
    EXPECT_EQ(PatchCode(page.data(), nullptr, &page.ni, &noType, &status), ERR_SUCCESS);
    EXPECT_EQ(status, -1032);
    // Without a type pointer it reads too.
    EXPECT_EQ(PatchCode(page.data(), nullptr, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, -1032);
    EXPECT_FALSE(pcrIsRunning());
}

TEST(PatchCodeCall, Refusals)
{
    lftest::TestPage page(8, 800, 800);
    int32_t noType = 0, create = -1027;
    void* pDes = nullptr;
    LF_STATUS status = 1;

    // A null page record is refused with ERR_BADVALUE and SS_BADNIDATA.
    EXPECT_EQ(PatchCode(page.data(), &pDes, nullptr, &create, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
    EXPECT_FALSE(pcrIsRunning());

    NIDATA ni = MakePageRecord(8, 800, 800);
    // A read with no source and a create with no destination pointer both end in
    // ERR_ILLEGALINPUTBUFFER.
    EXPECT_EQ(PatchCode(nullptr, &pDes, &ni, &noType, &status), ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(status, SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(PatchCode(nullptr, nullptr, &ni, &create, &status), ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(status, SS_ILLEGALINPUTBUFFER);
    EXPECT_FALSE(pcrIsRunning());

    NIDATA sixteen = MakePageRecord(8, 800, 800);
    sixteen.InImage.BitsPerPixel = 16;
    // 16 bits per pixel is refused and pDes is left null, so there is nothing to free.
    EXPECT_EQ(PatchCode(nullptr, &pDes, &sixteen, &create, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BITSUNSUPPORTED);
    EXPECT_EQ(pDes, nullptr);

    // A page side past 2^31 - 1 is refused by the module, not wrapped.
    NIDATA huge = MakePageRecord(8, 800, 800);
    // 0x80000000 is 2^31, one past the largest int32_t; both the read and the create refuse it
    // with SS_ILLEGALDATA.
    huge.InImage.Pixel = 0x80000000u;
    EXPECT_EQ(PatchCode(page.data(), nullptr, &huge, &noType, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(PatchCode(nullptr, &pDes, &huge, &create, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(pDes, nullptr);
    EXPECT_EQ(uint32_t{huge.OutImage.ImageWidth}, 0x80000000u);
    EXPECT_FALSE(pcrIsRunning());
}

TEST(PatchCodeCall, SmallSheetIsAWarning)
{
    // A 24-bit 600 by 600 sheet at 200 dpi is still created and handed out, but reported as
    // SS_WARNING, so it must be freed.
    NIDATA ni = MakePageRecord(24, 600, 600, 200);
    int32_t type = -1025;
    void* pDes = nullptr;
    LF_STATUS status = 1;
    EXPECT_EQ(PatchCode(nullptr, &pDes, &ni, &type, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_WARNING);
    ASSERT_NE(pDes, nullptr);
    const auto* p = static_cast<const uint8_t*>(pDes);
    // All 600 * 600 * 3 = 1,080,000 bytes are expected to be zero; ASSERT stops at the first other
    // byte and reports its index.
    for (size_t i = 0; i < 600u * 600u * 3u; ++i)
        ASSERT_EQ(p[i], 0) << i;
    FreeMemory(pDes);
}

using PatchCodeDumps = DebugFolderTest;

TEST_F(PatchCodeDumps, SourceAndSheetAreDumpedByPageNumber)
{
    // Dumps and interface logging turn on the file and log checks below.
    nDebugLevel = LF_DEBUG_DUMPS | LF_DEBUG_INTERFACE | 1;
    NIDATA ni = MakePageRecord(8, 700, 700, 200);
    // Page 12345 shows up in the dump names as 2345.
    ni.InImage.CurPages = 12345;
    int32_t type = -1033;
    void* pDes = nullptr;
    LF_STATUS status = 1;
    ASSERT_EQ(PatchCode(nullptr, &pDes, &ni, &type, &status), ERR_SUCCESS);
    // Creating dumps only the made sheet; the source dump appears once the sheet is read back
    // below.
    EXPECT_TRUE(Exists("LFPatchCode_2345_pDes.tif"));
    EXPECT_FALSE(Exists("LFPatchCode_2345_pSrc.tif"));
    int32_t noType = 0;
    ASSERT_EQ(PatchCode(pDes, nullptr, &ni, &noType, &status), ERR_SUCCESS);
    EXPECT_EQ(status, -1033);
    EXPECT_TRUE(Exists("LFPatchCode_2345_pSrc.tif"));
    const std::string log = Text("DebugLog.Log");
    EXPECT_NE(log.find("PatchCode Out: CreateType=-1033, OutImage.ImageWidth=700, "
                       "OutImage.ImageHeight=700"),
              std::string::npos);
    // The read call logs its CreateType as 0.
    EXPECT_NE(log.find("PatchCode Out: CreateType=0"), std::string::npos);
    FreeMemory(pDes);
}

TEST(PatchCodeRunningMark, StartUpAndShutDownClearIt)
{
    // A caller that died inside the module leaves the mark set.
    pcrRun();
    ASSERT_EQ(InitializeLib(nullptr), 0);
    EXPECT_FALSE(pcrIsRunning());
    pcrRun();
    ASSERT_EQ(TerminateLib(), 0);
    EXPECT_FALSE(pcrIsRunning());
}

}  // namespace
