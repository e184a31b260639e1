// Cancels as front-ends make them, through libsane's loader (which loads
// our backend from the test's own dll.conf) against the virtual scanner,
// on both driver lines: a row of the table below is one case, run on the
// lines it names.
//
// A cancel returns at once wherever it comes from (a signal handler
// between two calls, another thread during a start, the front-end right
// after a start), the job ends, and the next sane_start scans a whole
// page. A feeder check whose answer is late does not hold sane_start; its
// outcome comes from the first sane_read. The only time bound is a
// watchdog: a step that has not returned after a few seconds ends the
// program, naming the row and the step.
//
// A row whose handler ends libsane (sane_close and sane_exit from a signal
// handler, then maybe exit() as a network daemon does) runs each round in
// a process of its own, this program again with the case alone
// (QTX_CANCEL_ALONE holds the round): the process must exit 0, never die
// on a signal, and the table goes on.
//
// Run by frontend/libsane-cancel.sh, which provides the namespace, the
// device list naming both lines' builds (QTX_LINE1_PRODUCT and
// QTX_LINE2_PRODUCT give their product ids) and the library path.
#include "StepWatchdog.h"

#include <sane/sane.h>
#include <sane/saneopts.h>
#include <vscan.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// A round that ends the process from a handler leaves the device open, and
// the driver holds its ability texts only through the unaligned pointers
// of the packed ability record, which the leak checker does not see.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:Inquiry2ToScannerDeviceAbility200\n";
}
#endif

namespace {

const char kDevice[] = "mardosk_qtxseries:libusb:001:005";

// How long one step may take before the row counts as hung: a late
// command is cut within a second, a page of this size takes a fraction.
// It lives to the end of the process: a handler may end the process with
// exit() in the middle of a step.
StepWatchdog& Dog()
{
    static StepWatchdog& dog = *new StepWatchdog(std::chrono::seconds(8));
    return dog;
}

// A round run in a process of its own that has not ended after this long
// is ended by SIGALRM (the parent's watchdog waits a little longer).
const unsigned kAloneRoundLimitSeconds = 7;

// The handle a SIGUSR1 handler cancels, as scanimage's Ctrl-C handler does.
std::atomic<SANE_Handle> g_handlerHandle{nullptr};

void CancelOnSignal(int)
{
    sane_cancel(g_handlerHandle.load());
}

// A network daemon's handler for a lost client (SIGUSR2 here): the handle
// closed and libsane ended, which unloads the backend; with
// g_exitAfterClose the daemon then tidies up its own things for a moment
// and ends the process.
std::atomic<bool> g_exitAfterClose{false};

void CloseAndExitOnSignal(int)
{
    sane_close(g_handlerHandle.load());
    sane_exit();
    if (g_exitAfterClose.load()) {
        const struct timespec tidyingUp = {0, 20 * 1000 * 1000};
        nanosleep(&tidyingUp, nullptr);
        std::exit(0);
    }
}

unsigned ProductOfLine(int line)
{
    const char* value = std::getenv(line == 1 ? "QTX_LINE1_PRODUCT" : "QTX_LINE2_PRODUCT");
    return value != nullptr ? static_cast<unsigned>(std::strtoul(value, nullptr, 0)) : 0;
}

// Notes the virtual scanner wrote for the exchanges so far.
std::vector<std::string> ExchangeNotes()
{
    std::vector<std::string> notes;
    for (size_t i = 0, n = vscan_exchange_count(); i < n; ++i) {
        vscan_exchange exchange;
        if (vscan_exchange_get(i, &exchange) == 0)
            notes.push_back(exchange.note);
    }
    return notes;
}

// Opcodes of the commands rows wait for.
const unsigned char kMediaCheck = 0xE8;
const unsigned char kReleaseUnit = 0xE7;

// The exchanges of command `opcode` from exchange `from` on.
std::vector<vscan_exchange> ExchangesFrom(size_t from, unsigned char opcode)
{
    std::vector<vscan_exchange> found;
    vscan_exchange exchange;
    for (size_t i = from, n = vscan_exchange_count(); i < n; ++i)
        if (vscan_exchange_get(i, &exchange) == 0 && exchange.command[0] == opcode)
            found.push_back(exchange);
    return found;
}

// Another thread of the front-end, which calls sane_cancel once `seen`
// holds for the exchanges of command `opcode` from exchange `from` on.
template <typename Seen>
std::thread CancelOnceSeen(SANE_Handle handle, size_t from, unsigned char opcode, Seen seen)
{
    return std::thread([handle, from, opcode, seen] {
        while (!seen(ExchangesFrom(from, opcode)))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sane_cancel(handle);
    });
}

size_t CountNotes(const std::string& text)
{
    size_t count = 0;
    for (const std::string& note : ExchangeNotes())
        count += note.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// One session of a row: libsane started, the scanner opened with a small
// grey page from the feeder (20 x 20 mm at 100 dpi); closed and libsane
// ended on destruction. Every call is a step of the watchdog.
class Scan {
public:
    Scan(const std::string& row, int line)
        : row_(row + " (line " + std::to_string(line) + ")"), line_(line)
    {
        Step("sane_init");
        EXPECT_EQ(sane_init(nullptr, nullptr), SANE_STATUS_GOOD);
        Step("sane_open");
        EXPECT_EQ(sane_open(kDevice, &handle_), SANE_STATUS_GOOD);
        if (handle_ == nullptr)
            return;
        SetString(SANE_NAME_SCAN_SOURCE, "ADF Front");
        SetString(SANE_NAME_SCAN_MODE, "Gray");
        SetWord(SANE_NAME_SCAN_RESOLUTION, 100);
        SetWord(SANE_NAME_SCAN_TL_X, 0);
        SetWord(SANE_NAME_SCAN_TL_Y, 0);
        SetWord(SANE_NAME_SCAN_BR_X, SANE_FIX(20.0));
        SetWord(SANE_NAME_SCAN_BR_Y, SANE_FIX(20.0));
        g_handlerHandle = handle_;
    }
    ~Scan()
    {
        if (handle_ != nullptr) {
            Step("sane_close");
            sane_close(handle_);
        }
        g_handlerHandle = nullptr;
        if (!ended_) {
            Step("sane_exit");
            sane_exit();
        }
        Dog().Step("");
    }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    bool Opened() const { return handle_ != nullptr; }
    SANE_Handle Handle() const { return handle_; }

    void Step(const std::string& what) { Dog().Step(row_ + round_ + ": " + what); }
    // Steps from now on belong to round `round` of the row.
    void Round(int round) { round_ = ", round " + std::to_string(round); }

    SANE_Status Start()
    {
        Step("sane_start");
        return sane_start(handle_);
    }
    void Cancel()
    {
        Step("sane_cancel");
        sane_cancel(handle_);
    }
    // sane_cancel from a signal handler that interrupts this thread between
    // two calls, as a Ctrl-C does.
    void CancelFromHandler()
    {
        Step("sane_cancel from a signal handler");
        pthread_kill(pthread_self(), SIGUSR1);
    }
    // Reads the page while a signal, `delay` into the first sane_read,
    // closes the handle and ends libsane from its handler
    // (CloseAndExitOnSignal): the status of the read the signal
    // interrupted, or of the last read when the page ended first.
    SANE_Status ReadInterruptedByCloseAndExit(std::chrono::microseconds delay)
    {
        Step("sane_read, sane_close and sane_exit from a signal handler");
        std::atomic<bool> reading{false};
        const pthread_t reader = pthread_self();
        std::thread signaller([&reading, delay, reader] {
            while (!reading.load())
                std::this_thread::yield();
            std::this_thread::sleep_for(delay);
            pthread_kill(reader, SIGUSR2);
        });
        std::vector<SANE_Byte> buffer(4096);
        SANE_Status status;
        SANE_Int n = 0;
        reading = true;
        do
            status = sane_read(handle_, buffer.data(), static_cast<SANE_Int>(buffer.size()), &n);
        while (status == SANE_STATUS_GOOD);
        Step("the signalling thread");
        signaller.join();
        // The handler closed the handle and ended libsane.
        handle_ = nullptr;
        ended_ = true;
        return status;
    }
    // Reads up to `bytes` (or to the end), keeping them in `kept` when
    // given; the status of the last read, EOF once the page has ended.
    SANE_Status Read(size_t bytes, size_t* got, std::vector<SANE_Byte>* kept = nullptr)
    {
        Step("sane_read");
        std::vector<SANE_Byte> buffer(4096);
        *got = 0;
        while (*got < bytes) {
            SANE_Int n = 0;
            SANE_Int want = static_cast<SANE_Int>(std::min(buffer.size(), bytes - *got));
            SANE_Status status = sane_read(handle_, buffer.data(), want, &n);
            if (status != SANE_STATUS_GOOD)
                return status;
            if (kept != nullptr)
                kept->insert(kept->end(), buffer.begin(), buffer.begin() + n);
            *got += static_cast<size_t>(n);
        }
        return SANE_STATUS_GOOD;
    }
    // The page read to its end: EOF after the bytes the parameters promise.
    void ReadWholePage(SANE_Parameters* read = nullptr, std::vector<SANE_Byte>* kept = nullptr)
    {
        SANE_Parameters p = {};
        Step("sane_get_parameters");
        ASSERT_EQ(sane_get_parameters(handle_, &p), SANE_STATUS_GOOD);
        size_t got = 0;
        EXPECT_EQ(Read(SIZE_MAX, &got, kept), SANE_STATUS_EOF);
        EXPECT_EQ(got, static_cast<size_t>(p.lines) * static_cast<size_t>(p.bytes_per_line));
        if (read != nullptr)
            *read = p;
    }
    // The page read to its end is the front of `sheet`: nearer to what
    // the scanner sees there than to any other sheet of the feeder (the
    // sheets differ only in their printed number).
    void ReadSheet(int sheet, int sheets)
    {
        SANE_Parameters p = {};
        std::vector<SANE_Byte> page;
        ReadWholePage(&p, &page);
        ASSERT_EQ(p.format, SANE_FRAME_GRAY);
        ASSERT_EQ(page.size(),
                  static_cast<size_t>(p.lines) * static_cast<size_t>(p.pixels_per_line));
        int nearest = 0;
        double nearestDistance = 0;
        for (int candidate = 1; candidate <= sheets; ++candidate) {
            std::vector<unsigned char> seen(page.size());
            ASSERT_EQ(
                vscan_render_page(0, candidate, 0, p.pixels_per_line, p.lines, 1, seen.data()), 0)
                << vscan_last_error();
            double distance = 0;
            for (size_t i = 0; i < page.size(); ++i)
                distance += (double(page[i]) - seen[i]) * (double(page[i]) - seen[i]);
            if (nearest == 0 || distance < nearestDistance) {
                nearest = candidate;
                nearestDistance = distance;
            }
        }
        EXPECT_EQ(nearest, sheet) << "the page read is another sheet";
    }
    // The scan area: a square of `mm` from the top-left corner.
    void SetSquare(double mm)
    {
        SetWord(SANE_NAME_SCAN_BR_X, SANE_FIX(mm));
        SetWord(SANE_NAME_SCAN_BR_Y, SANE_FIX(mm));
    }
    // After a cancel: the next read answers CANCELLED, and the next
    // sane_start scans a whole page.
    void ExpectCancelledThenNextStartScans()
    {
        size_t got = 0;
        EXPECT_EQ(Read(1, &got), SANE_STATUS_CANCELLED);
        EXPECT_EQ(got, 0u);
        ExpectNextStartScans();
    }
    void ExpectNextStartScans()
    {
        ASSERT_EQ(Start(), SANE_STATUS_GOOD);
        ReadWholePage();
    }
    // Paper put into the feeder: the scanner is loaded with `sheets` fresh
    // sheets (the open handle reaches it) and no fault.
    void PutPaperIn(int sheets)
    {
        char profile[96];
        std::snprintf(profile, sizeof profile, "product = 0x%04X\n[scanner]\nsheets = %d\n",
                      ProductOfLine(line_), sheets);
        ASSERT_EQ(vscan_load_profile_text(profile), 0) << vscan_last_error();
    }

private:
    int Find(const char* name)
    {
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, i);
            if (d == nullptr)
                return -1;
            if (d->name != nullptr && std::strcmp(d->name, name) == 0)
                return i;
        }
    }
    void SetString(const char* name, const char* value)
    {
        std::vector<char> text(value, value + std::strlen(value) + 1);
        text.resize(64, '\0');
        ASSERT_EQ(
            sane_control_option(handle_, Find(name), SANE_ACTION_SET_VALUE, text.data(), nullptr),
            SANE_STATUS_GOOD)
            << name;
    }
    void SetWord(const char* name, SANE_Word value)
    {
        ASSERT_EQ(sane_control_option(handle_, Find(name), SANE_ACTION_SET_VALUE, &value, nullptr),
                  SANE_STATUS_GOOD)
            << name;
    }

    std::string row_;
    int line_;
    std::string round_;
    SANE_Handle handle_ = nullptr;
    bool ended_ = false;  // a handler ended libsane
};

// The threads of this process.
size_t ThreadCount()
{
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
    return count;
}

// The round of a case running in a process of its own, or -1.
int AloneRound()
{
    const char* value = std::getenv("QTX_CANCEL_ALONE");
    return value != nullptr ? std::atoi(value) : -1;
}

// sane_start while another thread cancels (`canceller`): the start answers
// GOOD or CANCELLED by when the cancel came, and the next read CANCELLED.
void StartWhileCancelled(Scan& scan, std::thread& canceller)
{
    const SANE_Status started = scan.Start();
    scan.Step("the cancelling thread");
    canceller.join();
    EXPECT_TRUE(started == SANE_STATUS_GOOD || started == SANE_STATUS_CANCELLED)
        << sane_strstatus(started);
    size_t got = 0;
    EXPECT_EQ(scan.Read(1, &got), SANE_STATUS_CANCELLED);
}

// ---- the rows ----

// The feeder check of page 1 is answered a minute late: sane_start does not
// wait for it; a cancel ends the job without a sheet fed.
void LateFeederCheckOnPage1(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    scan.Cancel();
    size_t got = 0;
    EXPECT_EQ(scan.Read(1, &got), SANE_STATUS_CANCELLED);
    EXPECT_EQ(CountNotes(" fed, "), 0u);
    scan.ExpectNextStartScans();
}

// The same at page 2's start (the check before the second sheet).
void LateFeederCheckOnPage2(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    scan.ReadWholePage();
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    scan.Cancel();
    size_t got = 0;
    EXPECT_EQ(scan.Read(1, &got), SANE_STATUS_CANCELLED);
    EXPECT_EQ(CountNotes("sheet 2 fed"), 0u);
    EXPECT_EQ(CountNotes("job ends"), 1u);
    scan.ExpectNextStartScans();
}

// A feeder answered in time: an empty one still fails sane_start itself.
void EmptyFeederOnPage1(Scan& scan)
{
    EXPECT_EQ(scan.Start(), SANE_STATUS_NO_DOCS);
}

void EmptyFeederOnPage2(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    scan.ReadWholePage();
    EXPECT_EQ(scan.Start(), SANE_STATUS_NO_DOCS);
}

// A late answer that the feeder is empty (or that the check failed)
// comes from the first sane_read. The empty feeder's answer comes 1.2 s
// after the asking: past sane_start's wait for it, not far past.
void LateAnswerNoPaper(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    size_t got = 0;
    EXPECT_EQ(scan.Read(1, &got), SANE_STATUS_NO_DOCS);
}

void LateAnswerCheckFailed(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    size_t got = 0;
    EXPECT_EQ(scan.Read(1, &got), SANE_STATUS_IO_ERROR);
    scan.ExpectNextStartScans();
}

void HandlerCancelAfterStart(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    scan.CancelFromHandler();
    scan.ExpectCancelledThenNextStartScans();
}

void HandlerCancelAfterFirstRead(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    size_t got = 0;
    ASSERT_EQ(scan.Read(100, &got), SANE_STATUS_GOOD);
    scan.CancelFromHandler();
    scan.ExpectCancelledThenNextStartScans();
}

void HandlerCancelAfterPageEnd(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    scan.ReadWholePage();
    scan.CancelFromHandler();
    scan.ExpectNextStartScans();
    EXPECT_EQ(CountNotes("job starts"), 2u);
}

// The front-end holds stderr's lock (it was printing) when the signal
// lands, with the backend logging at level 3 on the job's threads.
void HandlerCancelWhileStderrIsHeld(Scan& scan)
{
    flockfile(stderr);
    SANE_Status started = scan.Start();
    scan.CancelFromHandler();
    funlockfile(stderr);
    ASSERT_EQ(started, SANE_STATUS_GOOD);
    scan.ExpectCancelledThenNextStartScans();
}

// Every RELEASE UNIT's status is a minute late: the page is read, then the
// handler cancels; the job's end is cut short, not waited for.
void HandlerCancelWithALateRelease(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    scan.ReadWholePage();
    scan.CancelFromHandler();
    scan.ExpectNextStartScans();
}

// A cancel after a page read leaves its job's end owed, and the page's
// closing RELEASE is late: the next sane_start ends that job (the RELEASE
// cut short) and checks the feeder of the new one, whose answer is late
// too. Whether that answer falls inside sane_start or into the first
// sane_read, the page scans, and so does the one after it.
void LateFeederCheckAfterAnOwedJobEnd(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    scan.ReadWholePage();
    scan.Cancel();
    scan.ExpectNextStartScans();
    EXPECT_EQ(CountNotes("job starts"), 2u);
    scan.ExpectNextStartScans();
}

// The feeder ran empty behind the only sheet and the front-end cancelled
// after its page instead of asking for another; then paper is put in. The
// job's end finds the feeder empty, but the next job asks the scanner
// again.
void PaperPutInAfterTheLastPageWasCancelled(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    scan.ReadWholePage();
    scan.Cancel();
    scan.PutPaperIn(1);
    scan.ExpectNextStartScans();
}

// Page 1 read, page 2 started, cancelled at once: the job end after the
// page's start does not hang, round after round.
void CancelRightAfterPage2Start(Scan& scan)
{
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        scan.Round(round);
        ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
        scan.ReadWholePage();
        ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
        scan.Cancel();
        size_t got = 0;
        ASSERT_EQ(scan.Read(1, &got), SANE_STATUS_CANCELLED);
    }
}

// Another thread cancels while page 2's sane_start runs (a little before,
// during or after it): whatever the start answers, nothing hangs.
void CancelFromAnotherThreadDuringPage2Start(Scan& scan)
{
    std::mt19937 random(170);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        scan.Round(round);
        ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
        scan.ReadWholePage();
        std::atomic<bool> go{false};
        const auto delay = std::chrono::microseconds(random() % 3000);
        SANE_Handle handle = scan.Handle();
        std::thread canceller([&go, delay, handle] {
            while (!go.load())
                std::this_thread::yield();
            std::this_thread::sleep_for(delay);
            sane_cancel(handle);
        });
        go = true;
        SANE_Status started = scan.Start();
        scan.Step("the cancelling thread");
        canceller.join();
        EXPECT_TRUE(started == SANE_STATUS_GOOD || started == SANE_STATUS_CANCELLED)
            << sane_strstatus(started);
        // The page may have begun before the cancel came, or after it.
        size_t got = 0;
        SANE_Status read = scan.Read(SIZE_MAX, &got);
        EXPECT_TRUE(read == SANE_STATUS_CANCELLED || read == SANE_STATUS_EOF)
            << sane_strstatus(read);
        scan.Cancel();
    }
}

// Every feeder check answers 800 ms late, and another thread cancels while
// sane_start waits for the first: the cancel is that start's alone. The
// starts after it scan, each the next sheet in the feeder, their checks
// as late as before.
void CancelDuringALateFeederCheck(Scan& scan)
{
    const int sheets = vscan_sheets_left(0);
    // A square large enough for the printed sheet number to tell sheets
    // apart after JPEG.
    scan.SetSquare(50.0);
    const size_t mark = vscan_exchange_count();
    SANE_Handle handle = scan.Handle();
    // The check is under way: sent, its answer not yet read.
    std::thread canceller =
        CancelOnceSeen(handle, mark, kMediaCheck, [](const std::vector<vscan_exchange>& checks) {
            return !checks.empty() && checks.back().data_in_read == 0;
        });
    StartWhileCancelled(scan, canceller);
    scan.Cancel();
    EXPECT_EQ(CountNotes(" fed, "), 0u);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        scan.Round(round);
        const int next = sheets - vscan_sheets_left(0) + 1;
        const SANE_Status status = scan.Start();
        ASSERT_EQ(status, SANE_STATUS_GOOD) << sane_strstatus(status);
        scan.ReadSheet(next, sheets);
    }
}

// The job's own feeder check (the second MEDIA CHECK: the first is the
// backend's) answers as its first wait for it would give up, so the cancel
// reaches the driver while the check waits and the answer still comes:
// the job ends without feeding a sheet, and the next start scans.
void CancelWhileTheJobsOwnFeederCheckWaits(Scan& scan)
{
    const size_t mark = vscan_exchange_count();
    SANE_Handle handle = scan.Handle();
    // The job's check is under way: sent, its answer not yet read.
    std::thread canceller =
        CancelOnceSeen(handle, mark, kMediaCheck, [](const std::vector<vscan_exchange>& checks) {
            return checks.size() == 2 && checks.back().data_in_read == 0;
        });
    StartWhileCancelled(scan, canceller);
    EXPECT_EQ(CountNotes(" fed, "), 0u);
    // Answered, not cut: the start went on past the check.
    const std::vector<vscan_exchange> checks = ExchangesFrom(mark, kMediaCheck);
    ASSERT_GE(checks.size(), 2u);
    EXPECT_TRUE(checks[1].status_read) << "the job's feeder check was cut, not answered";
    scan.ExpectNextStartScans();
}

// Every RELEASE UNIT's status is a minute late. Page 1 is read and
// cancelled; the next sane_start ends that job, and another thread cancels
// while the job's closing RELEASE waits (until the request cuts it): that
// cancel is the start's, which answers CANCELLED and feeds no sheet; the
// start after it scans.
void CancelWhileTheStartEndsTheLastJob(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    scan.ReadWholePage();
    scan.Cancel();
    const size_t mark = vscan_exchange_count();
    // The job's closing RELEASE, sent by the start's end of the job.
    std::thread canceller = CancelOnceSeen(
        scan.Handle(), mark, kReleaseUnit,
        [](const std::vector<vscan_exchange>& releases) { return !releases.empty(); });
    const SANE_Status started = scan.Start();
    scan.Step("the cancelling thread");
    canceller.join();
    EXPECT_EQ(started, SANE_STATUS_CANCELLED) << sane_strstatus(started);
    size_t got = 0;
    EXPECT_EQ(scan.Read(1, &got), SANE_STATUS_CANCELLED);
    EXPECT_EQ(CountNotes("sheet 2 fed"), 0u);
    scan.ExpectNextStartScans();
}

// sane_close and sane_exit from a handler while sane_read waits for a page
// whose data comes a minute late; the handler returns. libsane has
// unloaded the backend meanwhile, yet the read returns (cancelled), the
// job ends, and the process exits 0.
void HandlerClosesAndExitsDuringRead(Scan& scan)
{
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    EXPECT_EQ(scan.ReadInterruptedByCloseAndExit(std::chrono::milliseconds(100)),
              SANE_STATUS_CANCELLED);
}

// A network daemon's way out: close, exit, then exit() from the handler,
// at a moment that differs from round to round (while the page's start
// ends on the device and while the page arrives). No thread of the job
// may crash or abort the process meanwhile: it exits 0.
void HandlerClosesExitsAndEndsTheProcess(Scan& scan)
{
    g_exitAfterClose = true;
    const int round = std::max(AloneRound(), 0);
    ASSERT_EQ(scan.Start(), SANE_STATUS_GOOD);
    scan.ReadInterruptedByCloseAndExit(std::chrono::microseconds(round * 500));
    ADD_FAILURE() << "the handler did not end the process";
}

struct Row {
    const char* name;
    std::vector<int> lines;
    const char* profile;  // after the line's product id
    void (*run)(Scan&);
    const char* debugLevel = nullptr;  // SANE_DEBUG_MARDOSK_QTXSERIES for the row
    int aloneRounds = 0;  // rounds in processes of their own (the handler ends libsane)
};

// clang-format off
const Row kRows[] = {
    {"LateFeederCheckOnPage1", {1, 2},
     "[scanner]\nsheets = 2\n[fault]\ncommand = MEDIA-CHECK\nnth = 1\ndelay-ms = 60000\n",
     LateFeederCheckOnPage1},
    {"LateFeederCheckOnPage2", {1, 2},
     "[scanner]\nsheets = 3\n[fault]\ncommand = MEDIA-CHECK\nnth = 3\ndelay-ms = 60000\n",
     LateFeederCheckOnPage2},
    {"EmptyFeederOnPage1", {1, 2}, "[scanner]\nsheets = 0\n", EmptyFeederOnPage1},
    {"EmptyFeederOnPage2", {1, 2}, "[scanner]\nsheets = 1\n", EmptyFeederOnPage2},
    {"LateAnswerNoPaper", {1, 2},
     "[scanner]\nsheets = 0\n[fault]\ncommand = MEDIA-CHECK\nnth = 1\ndelay-ms = 1200\n",
     LateAnswerNoPaper},
    {"LateAnswerCheckFailed", {1},
     "[scanner]\nsheets = 1\n[fault]\ncommand = MEDIA-CHECK\nnth = 1\ndelay-ms = 2000\nsense = invalid-field\n",
     LateAnswerCheckFailed},
    {"HandlerCancelAfterStart", {1}, "[scanner]\nsheets = 2\n", HandlerCancelAfterStart},
    {"HandlerCancelAfterFirstRead", {1}, "[scanner]\nsheets = 2\n", HandlerCancelAfterFirstRead},
    {"HandlerCancelAfterPageEnd", {1}, "[scanner]\nsheets = 2\n", HandlerCancelAfterPageEnd},
    {"HandlerCancelWhileStderrIsHeld", {1}, "[scanner]\nsheets = 2\n", HandlerCancelWhileStderrIsHeld, "3"},
    {"HandlerCancelWithALateRelease", {1, 2},
     "[scanner]\nsheets = 2\n[fault]\ncommand = RELEASE\nnth = 0\ndelay-ms = 60000\n",
     HandlerCancelWithALateRelease},
    {"LateFeederCheckAfterAnOwedJobEnd", {1, 2},
     "[scanner]\nsheets = 3\n[fault]\ncommand = RELEASE\nnth = 1\ntimes = 1\ndelay-ms = 60000\n"
     "[fault]\ncommand = MEDIA-CHECK\nnth = 0\ndelay-ms = 700\n",
     LateFeederCheckAfterAnOwedJobEnd},
    {"PaperPutInAfterTheLastPageWasCancelled", {1, 2}, "[scanner]\nsheets = 1\n",
     PaperPutInAfterTheLastPageWasCancelled},
    {"CancelRightAfterPage2Start", {1, 2}, "[scanner]\nsheets = 500\n", CancelRightAfterPage2Start},
    {"CancelFromAnotherThreadDuringPage2Start", {1, 2}, "[scanner]\nsheets = 300\n",
     CancelFromAnotherThreadDuringPage2Start},
    {"CancelDuringALateFeederCheck", {1, 2},
     "[scanner]\nsheets = 4\n[fault]\ncommand = MEDIA-CHECK\nnth = 0\ndelay-ms = 800\n",
     CancelDuringALateFeederCheck},
    {"CancelWhileTheJobsOwnFeederCheckWaits", {1, 2},
     "[scanner]\nsheets = 2\n[fault]\ncommand = MEDIA-CHECK\nnth = 2\nat-wait-end = yes\n",
     CancelWhileTheJobsOwnFeederCheckWaits},
    {"CancelWhileTheStartEndsTheLastJob", {1, 2},
     "[scanner]\nsheets = 3\n[fault]\ncommand = RELEASE\nnth = 0\ndelay-ms = 60000\n",
     CancelWhileTheStartEndsTheLastJob},
    {"HandlerClosesAndExitsDuringRead", {1, 2},
     "[scanner]\nsheets = 2\n[fault]\ncommand = READ\ntype = 0x00\nnth = 1\ndelay-ms = 60000\n",
     HandlerClosesAndExitsDuringRead, nullptr, 2},
    {"HandlerClosesExitsAndEndsTheProcess", {1, 2}, "[scanner]\nsheets = 2\n",
     HandlerClosesExitsAndEndsTheProcess, nullptr, 20},
};
// clang-format on

struct Case {
    const Row* row;
    int line;
};

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const Row& row : kRows)
        for (int line : row.lines)
            cases.push_back({&row, line});
    return cases;
}

class CancelTable : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        struct sigaction action = {};
        action.sa_handler = CancelOnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, nullptr);
        action.sa_handler = CloseAndExitOnSignal;
        sigaction(SIGUSR2, &action, nullptr);
    }
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.row->name) + "_Line" + std::to_string(info.param.line);
}

std::string DescribeEnd(int status)
{
    if (WIFSIGNALED(status))
        return std::string("killed by ") + strsignal(WTERMSIG(status));
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

// The error output of a round: shown, and searched for a sanitizer's
// report, which may lose its race with the exit() that ends the process.
std::string TakeErrorOutput(int fd)
{
    std::string text;
    char piece[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, piece, sizeof piece)) > 0;)
        text.append(piece, static_cast<size_t>(n));
    close(fd);
    std::fwrite(text.data(), 1, text.size(), stderr);
    return text;
}

// Runs the case in a process of its own for each round, this program again
// with the case alone; every process must exit 0 without a sanitizer's
// report.
void RunRoundsAlone(const std::string& caseName, int rounds)
{
    const std::string filter =
        "--gtest_filter=Rows/CancelTable.EndsTheJobAndTheNextStartScans/" + caseName;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        // Everything the child needs is made before the fork.
        std::vector<std::string> environment;
        std::string tsanOptions = "TSAN_OPTIONS=";
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::strncmp(*entry, "TSAN_OPTIONS=", 13) == 0)
                tsanOptions = std::string(*entry) + ":";
            else if (std::strncmp(*entry, "QTX_CANCEL_ALONE=", 17) != 0)
                environment.push_back(*entry);
        environment.push_back("QTX_CANCEL_ALONE=" + std::to_string(round));
        // What libsane and a daemon do anyway is not reported: libsane's
        // own sane_close and sane_exit free memory in the handler (our
        // part of them is checked in-process), and a process ended from a
        // handler leaves the job's finished threads unjoined.
        environment.push_back(tsanOptions + "report_signal_unsafe=0:report_thread_leaks=0");
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(&entry[0]);
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>("backend_libsane_cancel_test"),
                        const_cast<char*>(filter.c_str()), nullptr};
        char errorPath[] = "/tmp/libsane-cancel-round-XXXXXX";
        const int errors = mkstemp(errorPath);
        ASSERT_GE(errors, 0);
        unlink(errorPath);
        Dog().Step(caseName + ", round " + std::to_string(round) + " in a process of its own");
        std::fflush(stdout);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(errors, STDERR_FILENO);
            execve("/proc/self/exe", argv, envp.data());
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        Dog().Step("");
        const std::string errorOutput = TakeErrorOutput(errors);
        const bool reported = errorOutput.find("Sanitizer") != std::string::npos;
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !reported;
        EXPECT_TRUE(clean) << "round " << round << ": " << DescribeEnd(status)
                           << (reported ? ", with a sanitizer's report" : "");
        failed += clean ? 0 : 1;
    }
    EXPECT_EQ(failed, 0) << failed << " of " << rounds << " rounds did not exit 0 cleanly";
}

// The backend's log goes to the null device for a row that turns it on.
class StderrToNull {
public:
    StderrToNull()
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~StderrToNull()
    {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

TEST_P(CancelTable, EndsTheJobAndTheNextStartScans)
{
    const Row& row = *GetParam().row;
    if (row.aloneRounds > 0 && AloneRound() < 0) {
        RunRoundsAlone(CaseName(::testing::TestParamInfo<Case>(GetParam(), 0)), row.aloneRounds);
        return;
    }
    if (AloneRound() >= 0)
        alarm(kAloneRoundLimitSeconds);
    const unsigned product = ProductOfLine(GetParam().line);
    ASSERT_NE(product, 0u) << "QTX_LINE1_PRODUCT and QTX_LINE2_PRODUCT name the lines' product ids";
    char head[64];
    std::snprintf(head, sizeof head, "product = 0x%04X\n", product);
    ASSERT_EQ(vscan_load_profile_text((std::string(head) + row.profile).c_str()), 0)
        << vscan_last_error();
    vscan_transcript_clear();

    std::unique_ptr<StderrToNull> quiet;
    if (row.debugLevel != nullptr) {
        quiet.reset(new StderrToNull);
        setenv("SANE_DEBUG_MARDOSK_QTXSERIES", row.debugLevel, 1);
    }
    Dog();  // its thread runs before and after the session
    const size_t threadsBefore = ThreadCount();
    {
        Scan scan(row.name, GetParam().line);
        if (scan.Opened())
            row.run(scan);
    }
    unsetenv("SANE_DEBUG_MARDOSK_QTXSERIES");
    quiet.reset();
    EXPECT_EQ(CountNotes("job starts"), CountNotes("job ends")) << "a job was left running";
    // libsane unloads the libraries at sane_exit: no thread of theirs may
    // be left to run.
    if (AloneRound() < 0) {
        EXPECT_EQ(ThreadCount(), threadsBefore) << "a thread outlived sane_close and sane_exit";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CancelTable, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
