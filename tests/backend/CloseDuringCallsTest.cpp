// sane_close and sane_exit while calls of the handle run: from another
// thread, from a signal handler on the call's own thread, two at once, with
// every slot of the calls under way taken. The handle is freed under no
// call and only once, every close returns, and a handler's close takes
// effect when the call it interrupted returns. Calls are held at their
// edges by a test seam (CallsInFlight.h), so each interleaving is placed,
// not hoped for; the only time bound is a watchdog.
#include "CallsInFlight.h"
#include "PageFixture.h"
#include "Status.h"
#include "StepWatchdog.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

size_t CountCalls(const std::string& name, size_t from = 0)
{
    const std::vector<std::string> names = mockdrv::CallNames();
    return static_cast<size_t>(std::count(
        names.begin() + static_cast<long>(std::min(from, names.size())), names.end(), name));
}

// sane_close or sane_exit from a signal handler that interrupted a page
// call of the handle on the same thread (here the read waiting for the
// page): the call cannot end while the handler waits for it, so the
// handler raises the cancel request and returns; the read ends as
// cancelled and, before it returns, closes the handle (and ends the
// backend): the device and the driver are released, and the front-end can
// open the device again.
std::atomic<SANE_Handle> g_closeHandle{nullptr};

void CloseOnSignal(int)
{
    BackendClose(g_closeHandle.load());
}

void CloseAndExitOnSignal(int)
{
    BackendClose(g_closeHandle.load());
    BackendExit();
}

TEST_F(PageTest, CloseOrExitFromAHandlerDuringAPageCallTakesEffectWhenTheCallReturns)
{
    const struct {
        const char* name;
        void (*handler)(int);
        bool exits;
    } cases[] = {{"sane_close", CloseOnSignal, false},
                 {"sane_close and sane_exit", CloseAndExitOnSignal, true}};
    StepWatchdog dog(std::chrono::seconds(10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open("Gray", "Flatbed");
        mockdrv::PushPage({});  // the page is still on its way
        g_closeHandle = handle_;
        struct sigaction action = {}, previous = {};
        action.sa_handler = c.handler;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR2, &action, &previous);
        ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
        pthread_t reading = pthread_self();
        std::thread interrupter([reading] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pthread_kill(reading, SIGUSR2);
        });
        dog.Step(std::string(c.name) + " from a handler during sane_read");
        std::vector<uint8_t> page;
        EXPECT_EQ(ReadPage(&page), SANE_STATUS_CANCELLED);
        dog.Step("");
        interrupter.join();
        sigaction(SIGUSR2, &previous, nullptr);
        EXPECT_EQ(g_pCurrentScanner.load(), nullptr)
            << "the handle is closed when the read returns";
        EXPECT_EQ(CountCalls("KWStopJob"), 1u);
        EXPECT_EQ(CountCalls("KWTerminateDriver"), 1u);
        EXPECT_FALSE(mockdrv::DeliveryThreadAlive());
        EXPECT_EQ(g_pDeviceList == nullptr, c.exits);

        if (c.exits) {
            ASSERT_EQ(BackendInit(nullptr, nullptr), SANE_STATUS_GOOD);
            ListDevices();
        }
        SANE_Handle again = nullptr;
        EXPECT_EQ(BackendOpen("", &again), SANE_STATUS_GOOD) << "the device is free again";
        handle_ = again;
        CloseAndForget();
    }
}

// A sane_cancel on another thread while sane_close frees the handle: the
// cancel either raises the request of the open handle or finds the handle
// closed, and never reads it once freed (the sanitizer builds tell).
TEST_F(PageTest, CancelOnAnotherThreadRacingCloseReadsNoFreedHandle)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Open("Gray", "Flatbed");
        mockdrv::PushPage({JpegDelivery(ScanPicture())});
        ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
        std::atomic<bool> closed{false};
        SANE_Handle handle = handle_;
        std::thread canceller([&closed, handle] {
            while (!closed.load())
                BackendCancel(handle);
            BackendCancel(handle);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CloseAndForget();
        closed = true;
        canceller.join();
    }
}

// ---- calls held at their edges

// The part a thread plays in a row: 0 for the test's own thread.
thread_local int t_actor = 0;

enum class Call {
    kRead,
    kStart,
    kOption,
    kParameters,
    kDescriptor,
    kGetDevices,
    kOpen,
    kClose,
    kExit
};

const char* NameOf(Call call)
{
    switch (call) {
    case Call::kRead:
        return "sane_read";
    case Call::kStart:
        return "sane_start";
    case Call::kOption:
        return "sane_control_option";
    case Call::kParameters:
        return "sane_get_parameters";
    case Call::kDescriptor:
        return "sane_get_option_descriptor";
    case Call::kGetDevices:
        return "sane_get_devices";
    case Call::kOpen:
        return "sane_open";
    case Call::kClose:
        return "sane_close";
    case Call::kExit:
        return "sane_exit";
    }
    return "?";
}

// What a call that hands something out writes before it answers.
const SANE_Device* const kUnwritten[1] = {nullptr};

// The call's answer (GOOD for the calls that have none, INVAL for a
// descriptor not handed out). A list or a handle handed out with another
// answer is a failure.
SANE_Status MakeCall(Call call, SANE_Handle handle)
{
    SANE_Byte some[64];
    SANE_Int n = 0;
    SANE_Word resolution = 0;
    SANE_Parameters p;
    const SANE_Device** list = const_cast<const SANE_Device**>(kUnwritten);
    SANE_Handle opened = &list;
    SANE_Status status;
    switch (call) {
    case Call::kRead:
        return BackendRead(handle, some, sizeof some, &n);
    case Call::kStart:
        return BackendStart(handle);
    case Call::kOption:
        return BackendControlOption(handle, OPT_RESOLUTION, SANE_ACTION_GET_VALUE, &resolution,
                                    nullptr);
    case Call::kParameters:
        return BackendGetParameters(handle, &p);
    case Call::kDescriptor:
        return BackendGetOptionDescriptor(handle, OPT_RESOLUTION) != nullptr ? SANE_STATUS_GOOD
                                                                             : SANE_STATUS_INVAL;
    case Call::kGetDevices:
        status = BackendGetDevices(&list, SANE_FALSE);
        if (status != SANE_STATUS_GOOD) {
            EXPECT_EQ(list, nullptr) << "a list handed out with " << get_error_string(status);
        }
        return status;
    case Call::kOpen:
        status = BackendOpen("", &opened);
        if (status != SANE_STATUS_GOOD) {
            EXPECT_EQ(opened, nullptr) << "a handle handed out with " << get_error_string(status);
        }
        return status;
    case Call::kClose:
        BackendClose(handle);
        return SANE_STATUS_GOOD;
    case Call::kExit:
        BackendExit();
        return SANE_STATUS_GOOD;
    }
    return SANE_STATUS_INVAL;
}

// What a thread does when its call reaches an armed edge: stays there until
// released, or closes the handle (or ends the backend) from there, as a
// signal handler that interrupted the call would.
enum class AtEdge { kHold, kClose, kExit };

// The edges armed for a row, one point per thread and edge.
class EdgePoints {
public:
    // A point of `actor` at `edge`; its number.
    int Arm(int actor, CallEdge edge, AtEdge what, SANE_Handle handle)
    {
        std::lock_guard<std::mutex> hold(lock_);
        points_.push_back({actor, edge, what, handle});
        return static_cast<int>(points_.size()) - 1;
    }
    void AwaitReached(int point)
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return points_[static_cast<size_t>(point)].reached; });
    }
    void Release(int point)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            points_[static_cast<size_t>(point)].released = true;
        }
        changed_.notify_all();
    }
    void ReleaseAll()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (Point& point : points_)
                point.released = true;
        }
        changed_.notify_all();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(lock_);
        points_.clear();
    }

    // The hook: on the call's own thread.
    void Pass(CallEdge edge)
    {
        std::unique_lock<std::mutex> hold(lock_);
        auto point = std::find_if(points_.begin(), points_.end(), [edge](const Point& p) {
            return p.actor == t_actor && p.edge == edge && !p.reached;
        });
        if (point == points_.end())
            return;
        point->reached = true;
        changed_.notify_all();
        const size_t index = static_cast<size_t>(point - points_.begin());
        if (point->what == AtEdge::kHold) {
            changed_.wait(hold, [&] { return points_[index].released; });
            return;
        }
        const AtEdge what = point->what;
        const SANE_Handle handle = point->handle;
        hold.unlock();
        BackendClose(handle);
        if (what == AtEdge::kExit)
            BackendExit();
    }

private:
    struct Point {
        int actor;
        CallEdge edge;
        AtEdge what;
        SANE_Handle handle;
        bool reached = false;
        bool released = false;
    };
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Point> points_;
};

EdgePoints g_points;

void PassEdge(CallEdge edge)
{
    g_points.Pass(edge);
}

// A thread of the row making one call.
class Actor {
public:
    Actor(int number, Call call, SANE_Handle handle)
        : thread_([this, number, call, handle] {
              t_actor = number;
              status_ = MakeCall(call, handle);
              done_ = true;
          })
    {}
    ~Actor()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool Done() const { return done_.load(); }
    SANE_Status Join()
    {
        thread_.join();
        return status_;
    }

private:
    std::atomic<bool> done_{false};
    SANE_Status status_ = SANE_STATUS_INVAL;
    std::thread thread_;
};

// Who closes while the call is held, and how.
enum class Closer {
    kHandlerClose,        // the call's own thread at the edge, as a handler
    kHandlerExit,         // the same with sane_close and sane_exit
    kOtherThread,         // sane_close on another thread
    kTwoCloses,           // sane_close on two other threads
    kCloseAndExit,        // sane_close on one, sane_exit on another
    kCloserHeldAtJobEnd,  // the call begins while a close on another thread
                          // ends the job, and looks at the handle once the
                          // close has ended
    kEveryCallSlotTaken,  // the call on every slot's thread, sane_close
                          // on one more
};

struct Row {
    const char* name;
    Call call;
    CallEdge edge;
    Closer closer;
    // The held call's answer: one of these.
    SANE_Status expected;
    SANE_Status alsoRight;
};

// clang-format off
const Row kRows[] = {
    {"sane_read before the handle, close on another thread", Call::kRead, CallEdge::kBeforeHandle,
     Closer::kOtherThread, SANE_STATUS_CANCELLED, SANE_STATUS_CANCELLED},
    {"sane_read after the handle, close on another thread", Call::kRead, CallEdge::kAfterHandle,
     Closer::kOtherThread, SANE_STATUS_GOOD, SANE_STATUS_GOOD},
    {"sane_start before the handle, close on another thread", Call::kStart, CallEdge::kBeforeHandle,
     Closer::kOtherThread, SANE_STATUS_CANCELLED, SANE_STATUS_CANCELLED},
    {"sane_start between its looks at the handle, close on another thread", Call::kStart,
     CallEdge::kBetweenLooks, Closer::kOtherThread, SANE_STATUS_CANCELLED, SANE_STATUS_CANCELLED},
    {"sane_start after the handle, close on another thread", Call::kStart, CallEdge::kAfterHandle,
     Closer::kOtherThread, SANE_STATUS_GOOD, SANE_STATUS_GOOD},
    {"sane_control_option before the handle, close on another thread", Call::kOption, CallEdge::kBeforeHandle,
     Closer::kOtherThread, SANE_STATUS_INVAL, SANE_STATUS_INVAL},
    {"sane_read before the handle, close from its own thread", Call::kRead, CallEdge::kBeforeHandle,
     Closer::kHandlerClose, SANE_STATUS_CANCELLED, SANE_STATUS_CANCELLED},
    {"sane_read after the handle, close from its own thread", Call::kRead, CallEdge::kAfterHandle,
     Closer::kHandlerClose, SANE_STATUS_GOOD, SANE_STATUS_GOOD},
    {"sane_start before the handle, close from its own thread", Call::kStart, CallEdge::kBeforeHandle,
     Closer::kHandlerClose, SANE_STATUS_CANCELLED, SANE_STATUS_CANCELLED},
    {"sane_start after the handle, close from its own thread", Call::kStart, CallEdge::kAfterHandle,
     Closer::kHandlerClose, SANE_STATUS_GOOD, SANE_STATUS_GOOD},
    {"sane_close at its first step, close from its own thread", Call::kClose, CallEdge::kFirstStep,
     Closer::kHandlerClose, SANE_STATUS_GOOD, SANE_STATUS_GOOD},
    {"sane_close before the handle, close from its own thread", Call::kClose, CallEdge::kBeforeHandle,
     Closer::kHandlerClose, SANE_STATUS_GOOD, SANE_STATUS_GOOD},
    {"sane_exit at its first step, close and exit from its own thread", Call::kExit, CallEdge::kFirstStep,
     Closer::kHandlerExit, SANE_STATUS_GOOD, SANE_STATUS_GOOD},
    {"sane_close about to end the job, close from its own thread", Call::kClose, CallEdge::kCloseEndsJob,
     Closer::kHandlerClose, SANE_STATUS_GOOD, SANE_STATUS_GOOD},
    {"sane_exit about to end the job, close and exit from its own thread", Call::kExit,
     CallEdge::kCloseEndsJob, Closer::kHandlerExit, SANE_STATUS_GOOD, SANE_STATUS_GOOD},
    {"sane_start begins as the close on another thread ends", Call::kStart, CallEdge::kBetweenLooks,
     Closer::kCloserHeldAtJobEnd, SANE_STATUS_CANCELLED, SANE_STATUS_INVAL},
    {"sane_read before the handle, two closes on other threads", Call::kRead, CallEdge::kBeforeHandle,
     Closer::kTwoCloses, SANE_STATUS_CANCELLED, SANE_STATUS_CANCELLED},
    {"sane_read before the handle, a close and an exit on other threads", Call::kRead, CallEdge::kBeforeHandle,
     Closer::kCloseAndExit, SANE_STATUS_CANCELLED, SANE_STATUS_CANCELLED},
    {"sane_get_parameters before the handle on every slot's thread, close on one more", Call::kParameters,
     CallEdge::kBeforeHandle, Closer::kEveryCallSlotTaken, SANE_STATUS_GOOD, SANE_STATUS_INVAL},
    {"sane_get_devices inside the list's build, close and exit from its own thread", Call::kGetDevices,
     CallEdge::kInListBuild, Closer::kHandlerExit, SANE_STATUS_CANCELLED, SANE_STATUS_CANCELLED},
    {"sane_get_devices at its first step, close and exit from its own thread", Call::kGetDevices,
     CallEdge::kFirstStep, Closer::kHandlerExit, SANE_STATUS_INVAL, SANE_STATUS_INVAL},
    {"sane_open inside the list's build, close and exit from its own thread", Call::kOpen,
     CallEdge::kInListBuild, Closer::kHandlerExit, SANE_STATUS_CANCELLED, SANE_STATUS_CANCELLED},
    {"sane_open at its first step, close and exit from its own thread", Call::kOpen, CallEdge::kFirstStep,
     Closer::kHandlerExit, SANE_STATUS_INVAL, SANE_STATUS_INVAL},
    {"sane_get_option_descriptor at its last step, close from its own thread", Call::kDescriptor,
     CallEdge::kAfterHandle, Closer::kHandlerClose, SANE_STATUS_INVAL, SANE_STATUS_INVAL},
};
// clang-format on

bool ByHandler(Closer closer)
{
    return closer == Closer::kHandlerClose || closer == Closer::kHandlerExit;
}

// A row's calls and closes, in the order the row places them; the answers
// of the held calls.
std::vector<SANE_Status> PlayRow(const Row& row, SANE_Handle handle)
{
    std::vector<SANE_Status> answers;
    if (ByHandler(row.closer)) {
        g_points.Arm(1, row.edge,
                     row.closer == Closer::kHandlerExit ? AtEdge::kExit : AtEdge::kClose, handle);
        answers.push_back(Actor(1, row.call, handle).Join());
        return answers;
    }
    if (row.closer == Closer::kCloserHeldAtJobEnd) {
        const int closing = g_points.Arm(1, CallEdge::kCloseEndsJob, AtEdge::kHold, handle);
        const int looking = g_points.Arm(2, row.edge, AtEdge::kHold, handle);
        Actor closer(1, Call::kClose, handle);
        g_points.AwaitReached(closing);
        Actor call(2, row.call, handle);
        g_points.AwaitReached(looking);
        g_points.Release(closing);
        closer.Join();
        g_points.Release(looking);
        answers.push_back(call.Join());
        return answers;
    }

    const int held = row.closer == Closer::kEveryCallSlotTaken ? kCallSlots : 1;
    std::vector<int> points;
    std::vector<std::unique_ptr<Actor>> calls;
    for (int actor = 1; actor <= held; ++actor) {
        points.push_back(g_points.Arm(actor, row.edge, AtEdge::kHold, handle));
        calls.emplace_back(new Actor(actor, row.call, handle));
    }
    for (int point : points)
        g_points.AwaitReached(point);
    std::vector<std::unique_ptr<Actor>> closers;
    closers.emplace_back(new Actor(held + 1, Call::kClose, handle));
    if (row.closer == Closer::kTwoCloses)
        closers.emplace_back(new Actor(held + 2, Call::kClose, handle));
    if (row.closer == Closer::kCloseAndExit)
        closers.emplace_back(new Actor(held + 2, Call::kExit, handle));
    // Time for a close that does not wait for the calls to free the handle
    // under them.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const std::unique_ptr<Actor>& closer : closers)
        EXPECT_FALSE(closer->Done()) << "a close ended while a call was under way";
    EXPECT_EQ(CountCalls("KWTerminateDriver"), 0u);
    g_points.ReleaseAll();
    for (const std::unique_ptr<Actor>& call : calls)
        answers.push_back(call->Join());
    for (const std::unique_ptr<Actor>& closer : closers)
        closer->Join();
    return answers;
}

// A call held at an edge, and a close meanwhile. From another thread the
// close waits for a call under way, which answers CANCELLED (or INVAL)
// when it had not looked at the handle yet, and only then frees the
// handle; a call that begins once the close has waited finds no handle to
// work on. From a handler on the call's own thread the close raises the
// request, the call ends the job (a start that had not asked the device
// starts nothing) and closes the handle before it returns; a handler's
// close that lands before the close it interrupts counts as a call runs
// whole, and the close it interrupted finds nothing left. Of two closes one
// closes and the other returns. A handler's close and exit during a call
// that hands something out (a list, a handle, a descriptor) take effect
// when it ends, and it answers without it; one that lands before the call
// counts ends the backend first, and the call answers INVAL. In every row
// the handle ends closed, the driver terminated once for each open.
TEST_F(PageTest, ACloseDuringAPageCallsFirstOrLastStepFreesNothingUnderIt)
{
    StepWatchdog dog(std::chrono::seconds(20));
    g_CallEdgeHook = PassEdge;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        dog.Step(std::string(NameOf(row.call)) + ": " + row.name);
        // A row before may have ended the backend.
        ASSERT_EQ(BackendInit(nullptr, nullptr), SANE_STATUS_GOOD);
        if (row.call == Call::kOpen) {
            // No handle and no list: sane_open lists the bus (the virtual
            // scanner's) itself.
            FreeDeviceList();
            handle_ = nullptr;
        } else {
            Open("Gray", "Flatbed");
            mockdrv::PushPage({JpegDelivery(ScanPicture())});
        }
        if (row.call == Call::kRead) {
            ASSERT_EQ(BackendStart(handle_), SANE_STATUS_GOOD);
        }
        const size_t callsBefore = mockdrv::CallNames().size();

        for (SANE_Status answer : PlayRow(row, handle_))
            EXPECT_TRUE(answer == row.expected || answer == row.alsoRight)
                << get_error_string(answer);
        g_points.Clear();

        EXPECT_EQ(g_pCurrentScanner.load(), nullptr) << "the handle is closed";
        EXPECT_EQ(CountCalls("KWTerminateDriver"), CountCalls("KWInitializeDriver"))
            << "every handle opened is closed once";
        EXPECT_EQ(g_pDeviceList == nullptr, row.closer == Closer::kHandlerExit ||
                                                row.call == Call::kExit ||
                                                row.closer == Closer::kCloseAndExit);
        if (row.call == Call::kStart && row.edge != CallEdge::kAfterHandle) {
            // A start that begins once a close was asked for starts nothing.
            for (const char* started : {"KWSensorStatus", "KWStartJob", "KWStartScan"})
                EXPECT_EQ(CountCalls(started, callsBefore), 0u) << started;
        }
        mockdrv::Reset();
        mockdrv::SetAbility(TypicalAbility());
        usb_ = FakeUsbBus();
    }
    g_CallEdgeHook = nullptr;
    dog.Step("");
}

}  // namespace
