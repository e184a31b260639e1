// A cancel that comes right after a page start has released the waiting
// page-mode I/O thread, before that thread has woken: the thread ends the
// job at its wait with the job's last packet, the page's read thread takes
// that packet, and the page's end and the job's end must still return.
// The I/O thread is held in the second sheet's set-up (its first SET
// WINDOW) while the page starts and the cancel comes, so the order is the
// same every run. Likewise a cancel before the job's first page, while the
// I/O thread makes the job's downloads, feeds no sheet.
#include "BoundedCall.h"
#include "StartedJob.h"
#include "TestLine.h"
#include "engine/APReadThread.h"
#include "engine/JobStartEnd.h"
#include "engine/PageStartEnd.h"
#include "engine/ScanCancel.h"
#include "pipeline/ImageProcessStageTable.h"
#include "support/KwThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kCutPixels = 256;
constexpr uint32_t kCutLines = 40;
constexpr int32_t kCancelledPage = -QUIB_READ_ABORT;

// A page end or job end that waits for a thread that has ended fails the
// test instead of hanging it.
template <class F>
auto WithinSeconds(const char* what, F f) -> decltype(f())
{
    return BoundedCall(what, std::chrono::seconds(10), f);
}

// Holds the first command with the given opcode that another thread than
// the test's sends (the job start sends its commands on the test's
// thread), until let go.
class SetUpHold {
public:
    explicit SetUpHold(uint8_t opcode) : m_opcode(opcode) {}

    // Inside every exchange.
    void HoldIfWorkerSends(const ScriptedIo::Exchange& e)
    {
        if (e.Opcode() != m_opcode || std::this_thread::get_id() == m_testThread)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_held)
            return;
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_letGo; });
    }
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_held; });
    }
    void LetGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }

private:
    const uint8_t m_opcode;
    const std::thread::id m_testThread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false, m_letGo = false;
};

// What the page callback was handed.
struct CutPageDeliveries {
    std::mutex lock;
    std::vector<std::vector<int32_t>> statuses;  // one list a delivery
    KWLONG answer = 0;
};
CutPageDeliveries* g_cutPageDeliveries = nullptr;

KWLONG KeepCutPageDelivery(DWORD, DWORD*, BYTE*, DWORD, KWLONG, KWLONG, STATUSLIST_VER200* list)
{
    CutPageDeliveries& d = *g_cutPageDeliveries;
    std::vector<int32_t> codes;
    for (int i = 0; i < 6; ++i) {
        const int32_t code = list->Status[i];  // a packed record: copied, not bound
        if (code == 0)
            break;
        codes.push_back(code);
    }
    std::lock_guard<std::mutex> guard(d.lock);
    d.statuses.push_back(codes);
    return d.answer;
}

size_t SheetsFed(StartedJob& job)
{
    size_t fed = 0;
    for (const ScriptedIo::Command& c : job.Commands())
        fed += c.opcode == KW_OP_RESERVE_UNIT && c.parameter == 0;
    return fed;
}

struct CutPageCase {
    const char* what;
    uint16_t method;
    uint8_t arrangement;    // duplex only
    uint16_t demuxBlock;    // interleaved duplex only
    bool stageChain;        // an image-process thread before the read pipe
    KWLONG callbackAnswer;  // 1: the callback stops the read thread, 0: it reads on
};

void RunCutPage(const CutPageCase& c)
{
    StartedJob job;
    CScannerManagerScannerItem& item = job.t.item;
    job.t.model->features.insert(kFeaturePageMode);
    static CImageProcess_Parameter_ModifyWidth sameWidth = {kCutPixels, kCutPixels, 0};
    if (c.stageChain)
        job.t.model->imageList = {{kStageModifyWidth, &sameWidth}};
    job.Request(c.method, kCutPixels, kCutLines);
    job.SetCtrlMode(1);  // page mode
    const bool duplex = c.method == kScanMethodDuplex;
    if (duplex) {
        job.duplexReply = c.arrangement;
        job.t.model->duplexMode = c.arrangement;
        job.t.model->demuxBlock = c.demuxBlock;
    }
    const uint32_t side = kCutPixels * kCutLines;
    for (uint8_t sheet = 0; sheet < 3; ++sheet) {
        TestSheet s{TestBytes(c.demuxBlock != 0 ? 2 * side : side, sheet)};
        if (duplex && c.demuxBlock == 0)
            s.rear = TestBytes(side, static_cast<uint8_t>(sheet + 100));
        job.sheets.push_back(s);
    }
    SetUpHold hold(KW_OP_SET_WINDOW);
    const auto lampAndArrangement = job.answerFirst;
    job.answerFirst = [&](const ScriptedIo::Exchange& e, ScriptedIo::Reply* r) {
        hold.HoldIfWorkerSends(e);
        return lampAndArrangement(e, r);
    };
    CutPageDeliveries deliveries;
    deliveries.answer = c.callbackAnswer;
    g_cutPageDeliveries = &deliveries;

    ASSERT_TRUE(StartJob(&item)) << item.lStatus;
    for (int page = 0; page < (duplex ? 2 : 1); ++page) {
        EXPECT_EQ(job.ReadPage().size(), side) << "page " << page + 1;
        EXPECT_TRUE(EndPage(&item)) << "page " << page + 1;
        EXPECT_TRUE(item.blJobActive) << "paper is left, the job goes on";
    }
    if (!hold.WaitHeld()) {
        ADD_FAILURE() << "the I/O thread does not set up the second sheet";
        hold.LetGo();
        EndJob(&item);
        return;
    }

    // The second sheet's page start, as KWStartScan runs it: the release of
    // the I/O thread's wait, the page, its read thread; then the cancel,
    // all before the I/O thread has come to its wait.
    item.ReleasePageMode();
    ASSERT_TRUE(StartPage(&item));
    ++item.lPagesStarted;
    item.pfnImageBack = KeepCutPageDelivery;
    unsigned long threadId = 0;
    ASSERT_TRUE(CreateKwThread(&item.hAPReadThread, APReadThread, &item, &threadId));
    DoCancel(&item);
    hold.LetGo();

    // The page's stop, as KWStopScan(0) runs it, and the job's end.
    const bool jobOver = WithinSeconds("the page's end", [&] {
        item.blStopRead = true;
        WaitKwThread(&item.hAPReadThread);
        DestroyKwThread(&item.hAPReadThread);
        item.blStopRead = false;
        EndPage(&item);
        return !item.blJobActive;
    });
    EXPECT_TRUE(jobOver) << "the cancel ends the job";
    WithinSeconds("the job's end", [&] { return EndJob(&item); });
    g_cutPageDeliveries = nullptr;

    EXPECT_EQ(item.hIOThread, pthread_t{0});
    EXPECT_EQ(item.hImageProcessThread, pthread_t{0});
    EXPECT_EQ(item.hDeDuplexThread, pthread_t{0});
    EXPECT_EQ(item.pFrontReadPipe, nullptr);
    EXPECT_EQ(SheetsFed(job), 1u) << "the cancel comes before the second sheet is fed";
    const std::string commands = job.CommandShape();
    EXPECT_EQ(commands.substr(commands.size() - 8), "RELEASE2") << commands;
    // The cut page is reported cancelled, once.
    ASSERT_EQ(deliveries.statuses.size(), 1u);
    EXPECT_EQ(deliveries.statuses[0], std::vector<int32_t>{kCancelledPage});
}

TEST(CancelAtPageStart, ThePageEndAndTheJobEndReturn)
{
    const CutPageCase cases[] = {
        {"simplex, the callback stops", kScanMethodFeederFront, 0, 0, false, 1},
        {"simplex, the callback reads on", kScanMethodFeederFront, 0, 0, false, 0},
        {"simplex through the image-process thread", kScanMethodFeederFront, 0, 0, true, 1},
        {"duplex, rear side as bare bytes", kScanMethodDuplex, 0, 0, false, 1},
        {"duplex, rear side in packets (second line: as bare bytes)", kScanMethodDuplex, 7, 0,
         false, 0},
        {"duplex interleaved, through the de-duplex thread", kScanMethodDuplex, 1, 1024, false, 1},
    };
    for (const CutPageCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunCutPage(c);
    }
}

// A cancel that reaches the driver after the job's start and before its
// first page started (so it only cuts the waits), while the I/O thread
// makes the job's downloads: the I/O thread feeds no sheet and ends the
// job, and the page reads as cancelled.
TEST(CancelAtPageStart, ACancelBeforeTheFirstFeedFeedsNoSheet)
{
    StartedJob job;
    CScannerManagerScannerItem& item = job.t.item;
    job.Request(kScanMethodFeederFront, kCutPixels, kCutLines);
    job.sheets = {{TestBytes(kCutPixels * kCutLines, 1)}};
    SetUpHold hold(KW_OP_SEND);  // the I/O thread's gamma download
    const auto lamp = job.answerFirst;
    job.answerFirst = [&](const ScriptedIo::Exchange& e, ScriptedIo::Reply* r) {
        hold.HoldIfWorkerSends(e);
        return lamp(e, r);
    };
    ASSERT_TRUE(StartJob(&item)) << item.lStatus;
    const bool held = hold.WaitHeld();
    DoCancel(&item);
    hold.LetGo();
    EXPECT_TRUE(held) << "the I/O thread sends nothing before the feed";

    const std::vector<uint8_t> page = WithinSeconds("the page", [&] { return job.ReadPage(); });
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(item.lStatus, kCancelledPage);
    const bool jobOver = WithinSeconds("the page's end", [&] {
        EndPage(&item);
        return !item.blJobActive;
    });
    EXPECT_TRUE(jobOver) << "the cancel ends the job";
    WithinSeconds("the job's end", [&] { return EndJob(&item); });
    EXPECT_EQ(SheetsFed(job), 0u) << job.CommandShape();
}

}  // namespace
