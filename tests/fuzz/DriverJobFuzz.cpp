// A whole job against a hostile device, on one reply script: the device's
// opening (INQUIRY, NVM), then the job as the SANE backend runs it through
// the driver's exports (job reset, media check, scan request, gamma tables,
// the job start's window, gamma and parameter sends and its lamp and duplex
// reads, every page with its read thread and page callback, the page and
// job ends). Every exchange is answered by the input's next reply (data of
// any length, a check condition with any sense block, a failed transfer, a
// status the transport or, on image reads, the command layer may give);
// once the input runs out, or after a bound on the exchanges, every
// transfer fails. Every answer, every status a delivery carries and every
// failed step's status must be a listed code, every page must end in
// bounded time with a delivery that carries its status, and the job must
// end: no worker thread, buffer or pipe is left.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "DeviceScript.h"
#include "FakeModel.h"
#include "FuzzSupport.h"
#include "ManagedDevice.h"
#include "ScriptedIo.h"
#include "api/DeviceOpening.h"
#include "api/ScannerManager.h"
#include "device/DeviceFeatures.h"
#include "device/ScanParameter.h"
#include "engine/ScannerItem.h"
#include "kwdriver.h"

namespace {

constexpr DWORD kAppId = 0x00001234;
// The job's bounds: exchanges before the device stops answering, pages
// (an end-of-file restart counts as one) before the job is stopped.
constexpr uint32_t kMostExchanges = 4096;
constexpr int kMostPages = 6;
// The longest reply to an exchange that does not ask for its own length.
constexpr uint32_t kMostData = 0x3000;
// How long a started page may take to deliver its status.
constexpr auto kPageBound = std::chrono::seconds(15);

// The statuses a transfer may fail with beyond those of a sense block: the
// transport's own, and on image reads also the command layer's page-end
// series and start of page, which stay inside the driver.
constexpr int32_t kTransportStatuses[] = {-QUIB_SYSTEM_ERROR, -QUIB_NOT_FOUND_SCANNER};
constexpr int32_t kImageReadStatuses[] = {
    -QUIB_SYSTEM_ERROR,       -QUIB_NOT_FOUND_SCANNER,
    -QUIB_END_OF_PAGE,        KW_STATUS_END_OF_FILE,
    KW_STATUS_EOP_MULTI_FEED, KW_STATUS_EOP_BLANK_PAGE,
    -QUIB_MULTI_FEED,         -QUIB_READ_ABORT,
    -QUIB_INTERNAL_SOP,       -QUIB_INTERNAL_MULTI_EOPSOP,
    -QUIB_INTERNAL_MULTI_EOP, -QUIB_PAPER_JAM,
};

template <size_t N>
int32_t Pick(const int32_t (&codes)[N], int32_t raw)
{
    return codes[static_cast<uint32_t>(raw) % N];
}

// The codes the exports are listed to answer: 0, a negated QUIB_STATUS
// (not the driver-internal ones) or a KW_STATUS_ code.
bool Listed(int32_t code)
{
    if (code == 0)
        return true;
    switch (code) {
    case KW_STATUS_END_OF_FILE:
    case KW_STATUS_BLANK_PAGE:
    case KW_STATUS_SENSE_8023:
    case KW_STATUS_LAMP_OFF:
    case KW_STATUS_EOP_MULTI_FEED:
    case KW_STATUS_EOP_BLANK_PAGE:
        return true;
    default:
        break;
    }
    const int32_t q = -code;
    return (q >= QUIB_DRIVER_BUSY && q <= QUIB_AFE_RW_TEST_ERROR) || q == QUIB_UNKNOW_ERROR ||
           (q >= QUIB_FB_HOME_SENSOR_ERR && q <= QUIB_SCANNER_BUSY_CURRENT_TASK) ||
           q == QUIB_MULTI_FEED ||
           (q >= QUIB_MANUAL_CALIBRATION_FAIL && q <= QUIB_ADF_NEXT_PAGE_GAP_ERR) ||
           (q >= QUIB_CUSTOM_PAPER_JAM_MIN && q <= QUIB_CUSTOM_PAPER_JAM_MAX) ||
           q == QUIB_CARD_LENGTH_EXCEED ||
           (q >= QUIB_IP_FORMAT_INCORRECT && q <= QUIB_IP_DISCONTINUEOUS);
}

// QTX_FUZZ_VERBOSE set: every exchange, reply and answer is logged.
const bool g_verbose = std::getenv("QTX_FUZZ_VERBOSE") != nullptr;

void RequireListed(const char* what, int32_t code)
{
    if (g_verbose)
        std::fprintf(stderr, "%s answered %d\n", what, code);
    if (!Listed(code)) {
        std::fprintf(stderr, "%s answered %d\n", what, code);
        FUZZ_REQUIRE(Listed(code));
    }
}

// The page callback's side: every delivery's statuses checked, the count of
// deliveries that carry one (the page's end, an error or a cancel).
struct Deliveries {
    std::atomic<int> ended{0};
    std::atomic<int> unlisted{0};
    std::atomic<uint32_t> bytes{0};
};
Deliveries* g_deliveries = nullptr;

KWLONG PageCallback(DWORD, DWORD*, BYTE* ptr, DWORD size, KWLONG, KWLONG, STATUSLIST_VER200* list)
{
    Deliveries& d = *g_deliveries;
    if (ptr != nullptr && size > 0) {
        // Reads every delivered byte (the sanitizers check the block).
        uint32_t sum = 0;
        for (DWORD i = 0; i < size; ++i)
            sum += ptr[i];
        d.bytes.fetch_add(sum, std::memory_order_relaxed);
    }
    // The list is packed: its codes are read byte-wise.
    int32_t last = 0;
    for (size_t i = 0; i < sizeof list->Status / sizeof list->Status[0]; ++i) {
        int32_t code = 0;
        std::memcpy(&code, reinterpret_cast<const uint8_t*>(list->Status) + i * sizeof code,
                    sizeof code);
        if (code == 0)
            break;
        if (!Listed(code)) {
            std::fprintf(stderr, "delivery status %d\n", code);
            d.unlisted.fetch_add(1);
        }
        last = code;
    }
    if (last != 0)
        d.ended.fetch_add(1, std::memory_order_acq_rel);
    return last;
}

// Waits until the page delivered a status; false after the bound.
bool WaitPageEnd(const Deliveries& d, int endedBefore)
{
    const auto limit = std::chrono::steady_clock::now() + kPageBound;
    while (d.ended.load(std::memory_order_acquire) == endedBefore) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

SCANPARAMETER_VER200 RequestFromInput(qtxfuzz::ByteReader& in)
{
    static const uint32_t kModes[] = {2, 4, 0x06000002, 0x05000004};
    static const uint16_t kMethods[] = {kScanMethodFlatbed, kScanMethodFeederFront,
                                        kScanMethodFeederRear, kScanMethodDuplex};
    static const uint16_t kResolutions[] = {150, 200, 300, 600};
    const uint8_t choice = in.Take<uint8_t>();
    const uint32_t mode = kModes[choice & 3];
    SCANPARAMETER_VER200 p = {};
    p.Version = 200;
    p.Size = sizeof p;
    p.BaseRes = 300;
    p.XRes = p.YRes = kResolutions[(choice >> 2) & 3];
    p.ScanMethod = kMethods[(choice >> 4) & 3];
    p.PixelNum = in.Range(1, 1024);
    p.LineNum = in.Range(1, 512);
    p.Width = p.PixelNum * 300 / p.XRes;
    p.Length = p.LineNum * 300 / p.YRes;
    p.Left = p.Width < 2550 ? (2550 - p.Width) / 2 : 0;
    const bool colour = (mode & 0xFF) == 4;
    p.BytesPerLine = colour ? 3 * p.PixelNum : p.PixelNum;
    p.BitsPerPixel = colour ? 24 : 8;
    p.ScanMode = mode;
    p.Compression = (mode >> 24) != 0 ? 0x84 : 0;
    p.Highlight = 255;
    p.Threshold = 128;
    p.ExtParam0 = in.Take<uint32_t>();
    p.CtrlMode = in.Take<uint16_t>();
    return p;
}

// The job's pages as the backend runs them; false when a page did not end.
bool RunPages(DWORD& handle, const SCANPARAMETER_VER200& request, Deliveries& d)
{
    for (int page = 0; page < kMostPages; ++page) {
        const int before = d.ended.load();
        const KWLONG started = KWStartScan(kAppId, &handle, PageCallback, 0);
        RequireListed("KWStartScan", started);
        if (started != 0)
            return true;
        if (!WaitPageEnd(d, before))
            return false;
        RequireListed("KWStopScan", KWStopScan(kAppId, &handle, 0));
        KWLONG sensor = 0;
        BYTE paper = 0;
        RequireListed("KWSensorStatus", KWSensorStatus(kAppId, &handle, &sensor, &paper, 0));
        if (request.ScanMethod == kScanMethodFlatbed || paper == 0)
            return true;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qtxfuzz::ByteReader in(data, size);
    const uint8_t setup = in.Take<uint8_t>();
    const SCANPARAMETER_VER200 request = RequestFromInput(in);

    FUZZ_REQUIRE(KWInitializeDriver(kAppId) == 0);
    auto* io = new ScriptedIo;
    auto* model = new FakeModel;
    if ((setup & 1) != 0)
        model->features.insert(kFeatureInquiryRetry);
    if ((setup & 2) != 0)
        model->features.insert(kFeatureNoCalibration);
    // The command object asks under its own lock (several threads exchange).
    uint32_t exchanges = 0;
    io->SetResponder([&](const ScriptedIo::Exchange& e) {
        if (g_verbose)
            std::fprintf(stderr, "exchange %u: %02X type %02X in %u out %u, input left %zu\n",
                         exchanges, e.Opcode(), e.DataType(), e.inLength, e.outLength, in.Left());
        ScriptedIo::Reply r;
        if (++exchanges > kMostExchanges || !qtxfuzz::ReplyFromInput(in, e, kMostData, &r)) {
            r = {};
            r.transportFails = true;
        }
        if (r.forcedStatus != 0) {
            const bool imageRead = e.Opcode() == KW_OP_READ && e.DataType() == 0;
            r.forcedStatus = imageRead ? Pick(kImageReadStatuses, r.forcedStatus)
                                       : Pick(kTransportStatuses, r.forcedStatus);
        }
        if (g_verbose)
            std::fprintf(stderr, "  reply: %zu bytes, status %u, sense %zu, fails %d, forced %d\n",
                         r.data.size(), r.status, r.sense.size(), r.transportFails, r.forcedStatus);
        return r;
    });
    DWORD handle = 0;
    CScannerManagerScannerItem* item = AddManagedDevice(io, model, &handle);
    FUZZ_REQUIRE(item != nullptr);

    Deliveries deliveries;
    g_deliveries = &deliveries;
    item->lStatus = 0;
    if (!InternalInitializeScanner(item)) {
        RequireListed("the opening", item->lStatus);
        FUZZ_REQUIRE(item->lStatus != 0);
    } else {
        const KWLONG reset = KWStartJob(kAppId, &handle);
        RequireListed("KWStartJob", reset);
        KWLONG sensor = 0;
        BYTE paper = 0;
        RequireListed("KWSensorStatus", KWSensorStatus(kAppId, &handle, &sensor, &paper, 0));
        const KWLONG set = KWSetParameter(kAppId, &handle, &request);
        RequireListed("KWSetParameter", set);
        if (reset == 0 && set == 0) {
            BYTE identity[256];
            for (int i = 0; i < 256; ++i)
                identity[i] = static_cast<BYTE>(i);
            for (DWORD filter = 1; filter <= 3; ++filter)
                RequireListed("KWSetGamma",
                              KWSetGamma(kAppId, &handle, identity, 256, 8, filter, 0));
            const bool pagesEnded = RunPages(handle, request, deliveries);
            if (!pagesEnded)
                std::fprintf(stderr, "a page delivered no status within the bound\n");
            FUZZ_REQUIRE(pagesEnded);
        }
        RequireListed("KWStopJob", KWStopJob(kAppId, &handle));
        // The job ended: no worker thread, job buffer or pipe is left.
        FUZZ_REQUIRE(!item->blJobActive);
        FUZZ_REQUIRE(item->hIOThread == pthread_t{0});
        FUZZ_REQUIRE(item->hImageProcessThread == pthread_t{0});
        FUZZ_REQUIRE(item->pJobBuffer == nullptr);
        FUZZ_REQUIRE(item->pFrontReadPipe == nullptr);
    }
    if (g_verbose)
        std::fprintf(stderr, "exchanges %u, status %d, deliveries with a status %d\n", exchanges,
                     item->lStatus.load(), deliveries.ended.load());
    FUZZ_REQUIRE(deliveries.unlisted.load() == 0);
    g_deliveries = nullptr;
    KWTerminateDriver(kAppId);
    return 0;
}
