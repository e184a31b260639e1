// The sizes a job is built with, and the pipe graph per selector.
#include "TestLine.h"
#include "WorkerTestJob.h"
#include "engine/JobSizing.h"
#include "engine/PipeGraph.h"
#include "pipeline/ExtPipe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Sizes below are binary megabytes: 128 * MiB is 134217728 bytes and 127 * MiB is 133169152.
constexpr int64_t MiB = 1024 * 1024;

// Each case names only mode, bits, pixels and lines; the fifth argument of workertest::Request is
// fixed at 0 and only the Ver200 view of the union is kept.
SCANPARAMETER_VER200 Req(uint32_t scanMode, uint8_t bits, uint32_t pixels, uint32_t lines)
{
    return workertest::Request(scanMode, bits, pixels, lines, 0).Ver200;
}

// By the cases, cache mode 0 with size 0 or anything above 0x20000000 falls back to 128 MiB, while
// exactly 0x20000000 is kept; mode 1 ignores its size. With rear set the divider is 4 and 100 MiB
// yields 50 MiB. The threshold sits 1 MiB under the limit, except when the limit (0x80000 here) is
// below that margin.
TEST(BatchScanSettings, HardLimitFromTheCacheSize)
{
    struct Case {
        uint8_t cacheMode;
        uint32_t cacheSize;
        bool rear;
        uint32_t divider;
        int64_t limit, threshold;
    } cases[] = {
        {0, 0, false, 2, 128 * MiB, 127 * MiB},
        {0, 0x20000001, false, 2, 128 * MiB, 127 * MiB},
        {0, 0x20000000, false, 2, 512 * MiB, 511 * MiB},
        {0, 100 * MiB, true, 4, 50 * MiB, 49 * MiB},
        {1, 100 * MiB, false, 2, 128 * MiB, 127 * MiB},
        {0, 0x80000, false, 2, 0x80000, 0x80000},  // below the margin: the limit itself
        {0, 0, true, 4, 128 * MiB, 127 * MiB},
    };
    for (const Case &c : cases) {
        // The same request is built each time; only the two cache fields differ between cases.
        SCANPARAMETER_VER200 a = Req(0x10, 8, 100, 100);
        a.CacheMode = c.cacheMode;
        a.CacheSize = c.cacheSize;
        const BatchScanSettingsRecord s = BatchScanSettingsFor(a, c.rear);
        SCOPED_TRACE(testing::Message() << "mode " << int{c.cacheMode} << " size " << c.cacheSize << " rear " << c.rear);
        EXPECT_EQ(s.PipeMemoryUsageDivider, c.divider);
        EXPECT_EQ(s.PipeDiskModeHardLimit, c.limit);
        EXPECT_EQ(s.BatchScanDisableThreshold, c.threshold);
        // The page range bounds are expected to be 2 and 4 whatever the cache mode, size or rear
        // flag.
        EXPECT_EQ(s.BatchScanPageRangeMinimum, 2u);
        EXPECT_EQ(s.BatchScanPageRangeMaximum, 4u);
    }
}

TEST(PageSizes, DeviceEstimateAndApplicationPage)
{
    const SCANPARAMETER_VER200 grey = Req(0x10, 8, 2500, 4000);
    // 2500 pixels at one byte times 4000 lines gives 10000000 bytes.
    EXPECT_EQ(PageImageSize(grey, false, false), 10000000);
    // With the second flag set, the same request yields 4 MiB rather than its 10000000 bytes.
    EXPECT_EQ(PageImageSize(grey, true, false), 4 * MiB);
    EXPECT_EQ(PageImageSize(grey, false, true), 300 * 14 * 2500);  // a 14-inch page

    // Infrared classes carry one plane more per line.
    const SCANPARAMETER_VER200 irColour = Req(0x08000004, 24, 1000, 200);
    // 24-bit colour at 1000 pixels counts four bytes per pixel here, one plane more than the three
    // that 24 bits alone would give.
    EXPECT_EQ(PageImageSize(irColour, false, false), 200 * 1000 * 4);
    EXPECT_EQ(PageImageSize(irColour, false, true), 1000 * 300 * 14 * 4);
    const SCANPARAMETER_VER200 uvOnly = Req(0x09000006, 24, 1000, 200);
    // This mode gets no extra plane: 1000 pixels at three bytes each give 3000 bytes per line.
    EXPECT_EQ(PageImageSize(uvOnly, false, false), 200 * 3000);

    // The application page: padded lines count whole.
    SCANPARAMETER_VER200 app = Req(0x10, 24, 2500, 1000);
    // 2500 pixels at three bytes give 7500 bytes per line, times 1000 lines.
    EXPECT_EQ(ApplicationPageSize(app, 1, false, false), 7500 * 1000);
    app.BytesPerLine = 7504;
    EXPECT_EQ(ApplicationPageSize(app, 1, false, false), 7504 * 1000);
    // With the first flag set, the value passed as the second argument is returned unchanged.
    EXPECT_EQ(ApplicationPageSize(app, 4 * MiB, true, false), 4 * MiB);
    EXPECT_EQ(ApplicationPageSize(app, 77, false, true), 77);
    // A line count beyond 32 bits of bytes stays exact.
    app.LineNum = 0xFFFFFFF0u;
    // 7504 * 4294967280 is about 3.2e13, so the product has to be formed in 64 bits.
    EXPECT_EQ(ApplicationPageSize(app, 1, false, false), int64_t{7504} * 0xFFFFFFF0u);
}

TEST(PipeSizes, IOAndReadPipes)
{
    // CtrlMode bit 0 as the line reads it for the batch page count rule.
    constexpr bool kBatchBit = ByLine(false, true);
    // These settings supply the 127 MiB batch threshold that the "above the threshold" case relies
    // on.
    BatchScanSettingsRecord noCache = BatchScanSettingsFor(Req(0x10, 8, 1, 1), false);
    struct Case {
        const char *what;
        int64_t page, appPage;
        bool pageMode, unknown, deMux;
        int64_t ioMin, ioMax, h;
    } cases[] = {
        // 10 MB page, 1 MiB unit: 9 headers; four pages below the threshold.
        // The batch rule takes CtrlMode bit 0 clear on the first line and set
        // on the second; the other value takes the larger of IOmin and H.
        {"10 MB page", 10000000, 10000000, kBatchBit, false, false, 10000830, 40003320, 15000000},
        {"interleaved doubles", 10000000, 10000000, kBatchBit, false, true, 20001660, 80006640, 15000000},
        // Four pages above the 127 MiB threshold: the threshold.
        {"above the threshold", 50000000, 50000000, kBatchBit, false, false, 50001894, 127 * MiB, 75000000},
        {"unknown length", 4 * MiB, 4 * MiB, kBatchBit, true, false, 4 * MiB + 578 + 4 * 28, 6 * MiB, 6 * MiB},
        {"unknown length, other bit", 4 * MiB, 4 * MiB, !kBatchBit, true, false, 4 * MiB + 578 + 4 * 28, 6 * MiB,
         6 * MiB},
        {"larger of IOmin and H", 10000000, 10000000, !kBatchBit, false, false, 10000830, 15000000, 15000000},
        {"no batch for huge pages", 600000000, 600000000, kBatchBit, false, false, 600016594, 600016594,
         900000000},
        {"beyond the page limit", 150000000001, 1, kBatchBit, false, false, 150000000000, 150000000000,
         150000000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PipeSizeInput in = {};
        in.pageImageSize = c.page;
        in.applicationPageSize = c.appPage;
        in.transferSize = 1 * MiB;
        in.pageMode = c.pageMode;
        in.unknownLength = c.unknown;
        in.deMuxDuplex = c.deMux;
        in.settings = noCache;
        // Every expected ioMinimum fits page + 578 + 28 per whole 1 MiB transfer in the page:
        // 10000000 holds 9 of them, so 578 + 9 * 28 = 830. ioMaximum is four times that (40003320)
        // unless it is capped at 127 MiB, and the "interleaved doubles" case doubles both values.
        const PipeSizes s = ComputePipeSizes(in);
        EXPECT_EQ(s.ioMinimum, c.ioMin);
        EXPECT_EQ(s.ioMaximum, c.ioMax);
        // oneAndAHalfPages is 1.5 times the page in each case that fits the limit: 10000000 gives
        // 15000000.
        EXPECT_EQ(s.oneAndAHalfPages, c.h);
        // The two read sizes are the same in every case: 12 * (MiB + 28) and 20 * (MiB + 28),
        // whatever the page size.
        EXPECT_EQ(s.readMinimum, 12 * MiB + 336);
        EXPECT_EQ(s.readMaximum, 20 * MiB + 560);
    }
}

TEST(ReadBlock, LineUnitsAndBlocks)
{
    const LineGeometry g = {2, 16};
    EXPECT_EQ(LineUnit(Req(0x10, 24, 2500, 10), false, g), 2u * 7500);
    EXPECT_EQ(LineUnit(Req(0x01000004, 24, 2500, 10), false, {3, 16}), 6u * 7500);  // YCC: even lines
    // With the second argument true, the unit is the geometry's second value, 16, instead of a
    // count of whole lines.
    EXPECT_EQ(LineUnit(Req(0x03000004, 24, 2500, 10), true, g), 16u);
    EXPECT_EQ(LineUnit(Req(0x08000002, 8, 1000, 10), false, g), 2u * 1000 * 2);

    // In the first case 65536 holds 8 lines of 7500 but not 9 (67500), so the block is 60000. In
    // the second, a 100000-byte line exceeds 65536, so block and transfer both grow to that line.
    struct Case {
        const char *what;
        ReadBlockInput in;
        bool ok;
        uint32_t lineUnit, block, transfer;
    } cases[] = {
        {"whole lines below the unit", {7500, 0x10000, 7500, false, 0, false, false}, true, 7500, 60000, 0x10000},
        {"unit raised to one line", {100000, 0x10000, 100000, false, 0, false, false}, true, 100000, 100000, 100000},
        {"interleaved: pairs of blocks", {7500, 0x10000, 7500, true, 7500, false, false}, true, 15000, 60000, 0x10000},
        {"interleaved: unit raised to a pair", {0x100, 0x10000, 0x100, true, 0x9000, false, false}, true, 0x12000,
         0x12000, 0x12000},
        {"arrangement 3, fixed pair", {7500, 0x10000, 7500, true, 1000, true, true}, true, 7500, 2000, 0x10000},
        {"arrangement 3, pair and line", {7500, 0x10000, 7500, true, 1000, true, false}, true, 7500, 60000, 0x10000},
        {"no block size", {7500, 0x10000, 7500, true, 0, false, false}, false, 0, 0, 0},
        {"no line", {0, 0x10000, 0, false, 0, false, false}, false, 0, 0, 0},
        {"job buffer beyond 32 bits", {100, 0x10000, 100, true, 0x10000000, false, false}, false, 0, 0, 0},
        {"pair LCM beyond 32 bits", {7, 0x10000, 0xFFFFFFF, true, 0xFFFFFFB, true, false}, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ReadBlock b = ComputeReadBlock(c.in);
        EXPECT_EQ(b.ok, c.ok);
        // When ok was expected but not returned, the check above has already failed; the outputs
        // of a failed computation are not compared.
        if (!c.ok || !b.ok)
            continue;
        EXPECT_EQ(b.lineUnit, c.lineUnit);
        EXPECT_EQ(b.readBlockSize, c.block);
        EXPECT_EQ(b.transferSize, c.transfer);
    }
}

// The graph per selector: which pipe each role names (letters in creation
// order: a, b, ...; '-' none) and the pJobPipes order.
TEST(PipeGraph, SelectorTable)
{
    using S = ScannerJobState;
    // One member pointer per column of the roles strings, in the same left-to-right order.
    const PipeRoleField fields[] = {
        &S::pFrontIOPipe,      &S::pRearIOPipe,        &S::pFrontDeDuplexPipe, &S::pRearDeDuplexPipe,
        &S::pDeIRNormalPipe,   &S::pDeIRPipe,          &S::pDeIRUVPipe,        &S::pFrontIPInputPipe,
        &S::pRearIPInputPipe,  &S::pFrontIPOutputPipe, &S::pRearIPOutputPipe,  &S::pFrontReadPipe,
        &S::pRearReadPipe};
    struct Case {
        uint32_t selector;
        // FrontIO RearIO FDeDup RDeDup IRNormal IR IRUV FIPIn RIPIn FIPOut RIPOut FRead RRead
        const char *roles;
        const char *owned;
        const char *sizes;  // per created pipe: I(O) R(ead) H(alf pages) X (read to I/O)
    } cases[] = {
        {0, "a----------a-", "a", "I"},
        {1, "a------a-b-b-", "ba", "IR"},
        {4, "ab---------ab", "ba", "IH"},
        {12, "ab---------ab", "ba", "II"},
        {5, "ab-----abcdcd", "badc", "IIRH"},
        {13, "ab-----abcdcd", "badc", "IIRR"},
        {6, "a-bc-------bc", "acb", "IRH"},
        {14, "a-bc-------bc", "acb", "IRR"},
        {7, "a-bc---bcdede", "aedcb", "IRRRH"},
        {15, "a-bc---bcdede", "aedcb", "IRRRX"},
        {16, "a---cbc----c-", "acb", "IIR"},
        {17, "a---cbcc-d-d-", "adbc", "IIRR"},
    };
    // Each size kind gets a distinct value, so a pipe built with the wrong kind shows up as a
    // wrong requested minimum.
    PipeSizes sizes = {};
    sizes.ioMinimum = 1;
    sizes.ioMaximum = 3 * MiB;
    sizes.oneAndAHalfPages = 5 * MiB;
    sizes.readMinimum = 7 * MiB;
    sizes.readMaximum = 9 * MiB;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "selector " << c.selector);
        // A missing row stops this case, since the row is dereferenced next.
        const PipeGraphRow *row = FindPipeGraphRow(c.selector);
        ASSERT_NE(row, nullptr);
        // A fresh job state per case, so no pipe from an earlier selector can appear in roles or
        // slots.
        ScannerJobState job;
        BuildPipeGraph(&job, *row, sizes);

        // The created pipes in creation order, found through pJobPipes.
        std::vector<CExtPipe *> created;
        std::string kinds;
        for (int i = 0; i < row->pipeCount; ++i) {
            // row->owned lists the pipe names in pJobPipes order, so a name's offset in that
            // string is its slot in job.pJobPipes.
            const char *at = std::strchr(row->owned, row->pipes[i].name);
            ASSERT_NE(at, nullptr);
            CExtPipe *pipe = job.pJobPipes[at - row->owned];
            ASSERT_NE(pipe, nullptr);
            created.push_back(pipe);
            const PipeSizeKind kind = row->pipes[i].size;
            EXPECT_EQ(pipe->GetSizes().requestedMinimum, PipeMinimum(kind, sizes));
            // Any kind other than kIO, kRead or kHalfPages is written as 'X'.
            kinds += kind == PipeSizeKind::kIO          ? 'I'
                     : kind == PipeSizeKind::kRead      ? 'R'
                     : kind == PipeSizeKind::kHalfPages ? 'H'
                                                        : 'X';
        }
        // The letter is the pipe's creation index; a null role gives '-' and a pipe outside the
        // created list gives '?', which matches no expected string.
        auto letterOf = [&](CExtPipe *p) -> char {
            for (size_t i = 0; i < created.size(); ++i) {
                if (created[i] == p)
                    return static_cast<char>('a' + i);
            }
            return p == nullptr ? '-' : '?';
        };
        std::string roles;
        for (PipeRoleField f : fields)
            roles += letterOf(job.*f);
        std::string owned;
        // Empty slots are skipped, so the string lists only the filled pJobPipes slots, in slot
        // order.
        for (CExtPipe *p : job.pJobPipes) {
            if (p != nullptr)
                owned += letterOf(p);
        }
        EXPECT_EQ(roles, c.roles);
        EXPECT_EQ(owned, c.owned);
        EXPECT_EQ(kinds, c.sizes);
        // The test frees every pipe the job holds and clears its slot once the checks are done.
        for (CExtPipe *&p : job.pJobPipes) {
            delete p;
            p = nullptr;
        }
    }
}

TEST(PipeGraph, SelectorsOutsideTheTableHaveNoGraph)
{
    // Selectors 2, 3, 8 to 11 and 18 to 31 must find no row; the twelve that do are exactly those
    // in the SelectorTable cases.
    for (uint32_t selector = 0; selector < 32; ++selector) {
        const bool inTable = selector == 0 || selector == 1 || (selector >= 4 && selector <= 7) ||
                             (selector >= 12 && selector <= 17);
        EXPECT_EQ(FindPipeGraphRow(selector) != nullptr, inTable) << selector;
    }
}

}  // namespace
