// The de-IR thread against hand-written infrared packets: grey and colour
// splits with their page information, the order of a class-10 sheet, the
// special IR/UV mode, and a hold pipe that must grow to take a long IR page.
#include "engine/DeIRThread.h"

#include "support/KwThread.h"

#include "WorkerTestJob.h"

#include <gtest/gtest.h>

using namespace workertest;

namespace {

// Device scan modes handed to Request; the tests pair kIrGrey with 8 bits (one plane) and
// kIrColour with 24 bits (three planes), so every group the thread splits holds planes + 1 lines
// of pixels bytes.
constexpr uint32_t kIrGrey = 0x08000002;
constexpr uint32_t kIrColour = 0x08000004;
constexpr uint32_t kIrAndUvColour = 0x0A000004;

class DeIRTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        item().pFrontIOPipe = in;
        // The normal, UV and read outputs are one pipe, so TakeJob(out) sees every page the thread
        // sends in the order it sends them.
        item().pDeIRNormalPipe = item().pDeIRUVPipe = item().pFrontReadPipe = out;
        item().pDeIRPipe = hold;
        item().blIRUV = true;
    }
    CScannerManagerScannerItem &item() { return job.item; }

    // Device lines of (planes + 1) x pixels bytes; the application asks for
    // its own mode.
    void Scan(uint32_t deviceMode, uint8_t deviceBits, uint32_t pixels, uint32_t appMode = 0)
    {
        const SCANPARAMETER_UNION device = Request(deviceMode, deviceBits, pixels, 100, kScanMethodFeederFront);
        SCANPARAMETER_UNION app = device;
        // Zero keeps the device's mode for the application; any other value replaces only
        // ScanMode, and the device parameters stay as requested.
        if (appMode != 0)
            app.Ver200.ScanMode = appMode;
        job.SetScan(app, device);
    }

    // Starts the thread on its own and drains out before joining it, so the reader takes packets
    // while the thread still writes.
    std::vector<Packet> Run()
    {
        pthread_t thread = 0;
        unsigned long id = 0;
        EXPECT_TRUE(CreateKwThread(&thread, DeIRThread, &item(), &id));
        std::vector<Packet> packets = TakeJob(out);
        WaitKwThread(&thread);
        return packets;
    }

    static PageFields InfoOf(const Packet &p)
    {
        PIPE_PAGE_INFO info = {};
        EXPECT_EQ(p.payload.size(), sizeof info);
        // A short payload has already been recorded as a failure by the line above; the min keeps
        // the copy from reading past it.
        std::memcpy(&info, p.payload.data(), std::min(p.payload.size(), sizeof info));
        return Fields(info);
    }

    WorkerTestJob job;
    CExtPipe *in = job.NewPipe();
    CExtPipe *out = job.NewPipe();
    CExtPipe *hold = job.NewPipe();
};

// Groups of (planes + 1) x pixels bytes: the IR line, then the planes.
struct Split {
    Bytes normal, ir;
};
// Reference split: for pixels 4 and planes 3 a group is 16 bytes; bytes 0..3 go to ir, and pixel x
// takes raw[4+x], raw[8+x], raw[12+x] in turn for normal.
Split SplitReference(const Bytes &raw, uint32_t pixels, uint32_t planes)
{
    Split s;
    const size_t group = size_t{planes + 1} * pixels;
    // The bound drops a trailing part shorter than a whole group.
    for (size_t g = 0; g + group <= raw.size(); g += group) {
        s.ir.insert(s.ir.end(), raw.begin() + g, raw.begin() + g + pixels);
        for (uint32_t x = 0; x < pixels; ++x) {
            for (uint32_t k = 1; k <= planes; ++k)
                s.normal.push_back(raw[g + k * pixels + x]);
        }
    }
    return s;
}

TEST_F(DeIRTest, SplitsGreyAndColourPagesAndAdjustsTheirPageInformation)
{
    struct Case {
        const char *name;
        uint32_t mode;
        uint8_t bits;
        uint32_t pixels;
        uint32_t bytes;
        PageFields readInfo, normalInfo, irInfo;
    };
    // Image size and bytes per line are split by planes: grey's 2000 bytes a line become 1000 and
    // 1000, colour's 4000 become 3000 for the normal page and 1000 for the IR page; the height is
    // taken as given, not from the bytes sent.
    const Case cases[] = {
        {"grey, 10 groups of 1000 + 1000", kIrGrey, 8, 1000, 20000, {1000, 10, 20000, 7, 2000, 0x10},
         {1000, 10, 10000, 7, 1000, 0x10}, {1000, 10, 10000, 7, 1000, 0x400}},
        {"colour, groups of 4 x 100", kIrColour, 24, 100, 4 * 100 * 5, {1000, 1000, 4000000, 7, 4000, 0x80},
         {1000, 1000, 3000000, 7, 3000, 0x80}, {1000, 1000, 1000000, 7, 1000, 0x400}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkerTestJob local;
        CScannerManagerScannerItem &it = local.item;
        CExtPipe *i = local.NewPipe();
        CExtPipe *o = local.NewPipe();
        it.pFrontIOPipe = i;
        it.pDeIRNormalPipe = it.pDeIRUVPipe = o;
        it.pDeIRPipe = local.NewPipe();
        it.blIRUV = true;
        local.SetScan(Request(c.mode, c.bits, c.pixels, 100, kScanMethodFeederFront));
        const Bytes raw = Pattern(c.bytes, 3);
        PutImage(i, raw, true);
        PIPE_PAGE_INFO info = PageInfo(c.readInfo.width, c.readInfo.height, c.readInfo.imageSize,
                                       c.readInfo.bytesPerLine, c.readInfo.modeBits);
        PutPageEnd(i, info, true);

        RunDeIR(&it);
        const std::vector<Packet> packets = TakeJob(o);
        // Each page ends with its own job-end packet: the normal page's is a copy, the IR page's
        // is the one read from in.
        ASSERT_EQ(Types(packets), (std::vector<int32_t>{PIPE_PACKET_IMAGE, PIPE_PACKET_PAGE_INFO, PIPE_PACKET_EOP,
                                                        PIPE_PACKET_END_JOB, PIPE_PACKET_IMAGE, PIPE_PACKET_PAGE_INFO,
                                                        PIPE_PACKET_EOP, PIPE_PACKET_END_JOB}));
        const uint32_t planes = c.bits / 8;
        const Split want = SplitReference(raw, c.pixels, planes);
        EXPECT_EQ(packets[0].payload, want.normal);
        // Grey: 20000 bytes in groups of 2, so 1 x 10000 effective bytes; colour: 2000 bytes in
        // groups of 4, so 3 x 500.
        EXPECT_EQ(packets[0].header.dwEffectiveSize, planes * (c.bytes / (planes + 1)));
        EXPECT_EQ(InfoOf(packets[1]), c.normalInfo);
        EXPECT_EQ(packets[3].header.blJobEnd, 0) << "the copy closes the normal page";
        EXPECT_EQ(packets[3].header.bADFStatus, 1);
        EXPECT_EQ(packets[4].payload, want.ir);
        EXPECT_EQ(InfoOf(packets[5]), c.irInfo);
        EXPECT_EQ(packets[7].header.blJobEnd, 1) << "the packet as it came";
    }
}

TEST_F(DeIRTest, ColourPixelsTakeTheirSamplesFromTheThreePlanes)
{
    const uint32_t P = 4;
    Scan(kIrColour, 24, P);
    // One group: the IR line first, then the three planes, 4 bytes each.
    Bytes group = Pattern(4 * P, 10);  // IR 10..13, planes 14..17, 18..21, 22..25
    PutImage(in, group, true);
    PutJobEnd(in);
    RunDeIR(&item());
    const std::vector<Packet> packets = TakeJob(out);
    // With only a job end after the image, each page is an image packet then a job-end packet:
    // normal, end, IR, end.
    EXPECT_EQ(packets[0].payload, (Bytes{14, 18, 22, 15, 19, 23, 16, 20, 24, 17, 21, 25}));
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[2].payload, (Bytes{10, 11, 12, 13}));
}

// Class 10: a UV page follows every normal page; per sheet the reader gets
// the normal page, the IR page, then the UV page.
TEST_F(DeIRTest, ClassTenSheetsComeAsNormalThenIRThenUVPage)
{
    // Two pixels with three planes give groups of 8 bytes, so sheet is three groups; the UV page's
    // 6 bytes are passed on unsplit.
    Scan(kIrAndUvColour, 24, 2);
    item().blUVPlane = true;
    const Bytes sheet = Pattern(8 * 3, 0);  // three lines
    const Bytes uv = Pattern(6, 200);
    PutImage(in, sheet, true);
    PutPageEnd(in, PageInfo(2, 3, 24, 8, 0x80));
    PutImage(in, uv, true);
    PutPageEnd(in, PageInfo(2, 3, 6, 2, 0x800));
    PutJobEnd(in);

    const std::vector<Packet> packets = Run();
    const Split want = SplitReference(sheet, 2, 3);
    struct Expect {
        int32_t type;
        Bytes payload;  // image packets only
    };
    const std::vector<Expect> order = {
        {PIPE_PACKET_IMAGE, want.normal}, {PIPE_PACKET_PAGE_INFO, {}}, {PIPE_PACKET_EOP, {}},
        {PIPE_PACKET_END_JOB, {}},        {PIPE_PACKET_IMAGE, want.ir}, {PIPE_PACKET_PAGE_INFO, {}},
        {PIPE_PACKET_EOP, {}},            {PIPE_PACKET_END_JOB, {}},    {PIPE_PACKET_IMAGE, uv},
        {PIPE_PACKET_PAGE_INFO, {}},      {PIPE_PACKET_EOP, {}},        {PIPE_PACKET_END_JOB, {}},
        {PIPE_PACKET_END_JOB, {}},        {PIPE_PACKET_END_JOB, {}},
    };
    // The two job-end packets after the UV page complete the expected order; any extra or missing
    // packet fails here before the loop indexes past it.
    ASSERT_EQ(packets.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(packets[i].header.type, order[i].type);
        if (order[i].type == PIPE_PACKET_IMAGE) {
            EXPECT_EQ(packets[i].payload, order[i].payload);
        }
    }
    EXPECT_EQ(InfoOf(packets[9]), (PageFields{2, 3, 6, 7, 2, 0x800})) << "the UV page passes unchanged";
    EXPECT_EQ(in->GetSizes().pageCount, 0u);
    EXPECT_EQ(out->GetSizes().pageCount, 3u) << "normal, IR and UV page; the job's end moves none";
}

// In the special IR/UV modes only the IR page leaves the thread.
TEST_F(DeIRTest, SpecialModeDeliversOnlyTheIRPage)
{
    // raw is 4 groups of 100 IR bytes and 100 grey bytes; only the IR half, 400 bytes, is expected
    // to leave the thread.
    Scan(kIrGrey, 8, 100, 6);
    job.model->features = {62};
    const Bytes raw = Pattern(2 * 100 * 4, 9);
    PutImage(in, raw, true);
    PutPageEnd(in, PageInfo(100, 4, 800, 200), true);

    const std::vector<Packet> packets = Run();
    EXPECT_EQ(Types(packets), (std::vector<int32_t>{PIPE_PACKET_PAGE_INFO, PIPE_PACKET_IMAGE, PIPE_PACKET_PAGE_INFO,
                                                    PIPE_PACKET_EOP, PIPE_PACKET_END_JOB}));
    EXPECT_EQ(packets[1].payload, SplitReference(raw, 100, 1).ir);
    EXPECT_EQ(out->GetSizes().pageCount, 0u) << "the job's end moves no count";
}

// The hold pipe takes the whole IR page before the normal page is over: it
// grows past its maximum instead of blocking its own writer.
TEST_F(DeIRTest, TheHoldPipeGrowsToTakeALongIRPage)
{
    CExtPipe *small = job.NewPipe(0, 0);
    item().pDeIRPipe = small;
    // The input and output pipes are large so that only the hold pipe's size can stop the writer.
    CExtPipe *bigIn = job.NewPipe(16 << 20, 16 << 20);
    CExtPipe *bigOut = job.NewPipe(16 << 20, 16 << 20);
    item().pFrontIOPipe = bigIn;
    item().pDeIRNormalPipe = item().pDeIRUVPipe = bigOut;
    const uint32_t P = 1024;
    Scan(kIrGrey, 8, P);
    const int64_t holdTotal = small->GetSizes().total;
    const uint32_t packet = WorkerTestJob::kTransferSize;  // 32 IR lines
    // Each packet's IR half is packet / 2 bytes; holdTotal / (packet / 2) packets fill the hold
    // pipe, and 8 more push the IR page past it.
    const uint32_t packets = static_cast<uint32_t>(holdTotal / (packet / 2)) + 8;
    for (uint32_t k = 0; k < packets; ++k)
        PutImage(bigIn, Pattern(packet, k), k + 1 == packets);
    // The page information declares 32 lines a packet, matching the transfer size.
    PutPageEnd(bigIn, PageInfo(P, packets * 32, packets * packet, 2 * P), true);

    RunDeIR(&item());
    EXPECT_GT(small->GetSizes().total, holdTotal);
    const std::vector<Packet> all = TakeJob(bigOut);
    uint64_t ir = 0;
    bool inIRPage = false;
    // The first job-end packet closes the normal page; every image packet after it belongs to the
    // IR page.
    for (const Packet &p : all) {
        if (p.header.type == PIPE_PACKET_END_JOB)
            inIRPage = true;
        else if (inIRPage && p.header.type == PIPE_PACKET_IMAGE)
            ir += p.payload.size();
    }
    EXPECT_EQ(ir, uint64_t{packets} * packet / 2) << "the whole IR page";
    // Growing the hold pipe is not reported as an error in the job's status.
    EXPECT_EQ(item().lStatus.load(), 0);
}

}  // namespace
