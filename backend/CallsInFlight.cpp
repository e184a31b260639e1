// The calls of the open handle under way (see CallsInFlight.h).
#include "CallsInFlight.h"

#include <time.h>
#include <unistd.h>

void (*g_CallEdgeHook)(CallEdge edge) = nullptr;

namespace {

// A slot: the thread's id in the low 32 bits, then its calls under way, its
// cancels under way and the work a handler owes it. Only the thread itself
// (and the handlers that interrupt it, which nest) changes its slot once
// it holds it; others only take a free one.
const int kCallsShift = 32;
const int kCancelsShift = 44;
const int kOwedShift = 56;
const uint64_t kCountMask = 0xFFF;
const uint64_t kHolderMask = 0xFFFFFFFF;

std::atomic<uint64_t> g_slots[kCallSlots];
std::atomic<bool> g_closeMark{false};
std::atomic<bool> g_backendEnded{false};
std::atomic<SANE_Handle> g_handleToClose{nullptr};

uint64_t Unit(CallKind kind)
{
    return uint64_t{1} << (kind == CallKind::kCancel ? kCancelsShift : kCallsShift);
}

pid_t Holder(uint64_t slot)
{
    return static_cast<pid_t>(slot & kHolderMask);
}

uint64_t Calls(uint64_t slot)
{
    return (slot >> kCallsShift) & kCountMask;
}

uint64_t Cancels(uint64_t slot)
{
    return (slot >> kCancelsShift) & kCountMask;
}

uint32_t Owed(uint64_t slot)
{
    return static_cast<uint32_t>(slot >> kOwedShift);
}

// Polls: what is waited for ends within milliseconds once the close has
// raised the cancel request, and nothing here may block a signal.
void Pause()
{
    const struct timespec millisecond = {0, 1000 * 1000};
    nanosleep(&millisecond, nullptr);
}

// Returns once no other thread has a call (or a cancel) under way.
void WaitForOthers(uint64_t (*count)(uint64_t))
{
    const pid_t self = gettid();
    for (;;) {
        bool others = false;
        for (const std::atomic<uint64_t>& slot : g_slots) {
            const uint64_t held = slot.load();
            if (Holder(held) != 0 && Holder(held) != self && count(held) != 0)
                others = true;
        }
        if (!others)
            return;
        Pause();
    }
}

}  // namespace

void PassCallEdge(CallEdge edge)
{
    if (g_CallEdgeHook != nullptr)
        g_CallEdgeHook(edge);
}

CallInFlight::CallInFlight(CallKind kind) : kind_(kind), slot_(nullptr), interrupts_(false)
{
    if (kind_ == CallKind::kHandleCall)
        PassCallEdge(CallEdge::kFirstStep);
    const pid_t self = gettid();
    const uint64_t unit = Unit(kind_);
    while (slot_ == nullptr) {
        for (std::atomic<uint64_t>& slot : g_slots) {
            if (Holder(slot.load()) == self) {
                // A handler that interrupted a call of this thread.
                slot.fetch_add(unit);
                slot_ = &slot;
                interrupts_ = true;
                break;
            }
        }
        for (std::atomic<uint64_t>* slot = g_slots;
             slot_ == nullptr && slot != g_slots + kCallSlots; ++slot) {
            uint64_t free = 0;
            if (slot->compare_exchange_strong(free, static_cast<uint32_t>(self) | unit))
                slot_ = slot;
        }
        if (slot_ == nullptr)
            Pause();  // every slot is another thread's
    }
    if (kind_ == CallKind::kHandleCall)
        PassCallEdge(CallEdge::kBeforeHandle);
}

CallInFlight::~CallInFlight()
{
    Leave();
}

bool CallInFlight::CloseOwed() const
{
    return slot_ != nullptr && Owed(slot_->load()) != kNothingOwed;
}

void CallInFlight::Owe(uint32_t work, SANE_Handle handle)
{
    if (handle != nullptr)
        g_handleToClose.store(handle);
    slot_->fetch_or(uint64_t{work} << kOwedShift);
}

uint32_t CallInFlight::Leave()
{
    if (slot_ == nullptr)
        return kNothingOwed;
    if (kind_ == CallKind::kHandleCall)
        PassCallEdge(CallEdge::kAfterHandle);
    std::atomic<uint64_t>* slot = slot_;
    slot_ = nullptr;
    uint64_t held = slot->load();
    for (;;) {
        uint64_t left = held - Unit(kind_);
        if (Calls(left) == 0 && Cancels(left) == 0)
            left = 0;  // the thread's outermost call: the slot is free again
        if (slot->compare_exchange_weak(held, left))
            return left == 0 ? Owed(held) : kNothingOwed;
    }
}

Kwellan_Scanner* HandleForCall(SANE_Handle handle, bool* closing)
{
    *closing = g_closeMark.load();
    PassCallEdge(CallEdge::kBetweenLooks);
    Kwellan_Scanner* s = static_cast<Kwellan_Scanner*>(handle);
    const bool open = s != nullptr && s == g_pCurrentScanner.load();
    return open && !*closing ? s : nullptr;
}

Kwellan_Scanner* HandleForCall(SANE_Handle handle)
{
    bool closing = false;
    return HandleForCall(handle, &closing);
}

SANE_Handle TakeHandleToClose()
{
    return g_handleToClose.exchange(nullptr);
}

bool BackendEnded()
{
    return g_backendEnded.load();
}

void MarkBackendEnded(bool ended)
{
    g_backendEnded.store(ended);
}

CloseMark::CloseMark()
{
    bool free = false;
    taken_ = g_closeMark.compare_exchange_strong(free, true);
}

CloseMark::~CloseMark()
{
    if (taken_)
        g_closeMark.store(false);
}

void WaitWhileClosing()
{
    while (g_closeMark.load())
        Pause();
}

bool Closing()
{
    return g_closeMark.load();
}

void WaitForOtherCalls()
{
    WaitForOthers(Calls);
}

void WaitForOtherCancels()
{
    WaitForOthers(Cancels);
}
