// The calls of the open handle under way (see CallsInFlight.h).
#include "CallsInFlight.h"

#include <chrono>
#include <thread>
#include <unistd.h>

void (*g_CallEdgeHook)(CallEdge edge) = nullptr;

namespace {

// One registry of calls in flight: a slot each, or a count.
struct Registry {
    std::atomic<pid_t> slots[32];
    std::atomic<int> unslotted{0};

    bool HeldBy(pid_t tid) const
    {
        for (const std::atomic<pid_t>& slot : slots)
            if (slot.load() == tid)
                return true;
        return false;
    }
    bool HeldByOthers(pid_t self) const
    {
        for (const std::atomic<pid_t>& slot : slots) {
            const pid_t holder = slot.load();
            if (holder != 0 && holder != self)
                return true;
        }
        return unslotted.load() != 0;
    }
    // Polls: calls in flight end within a few milliseconds once the close
    // has raised the cancel request, and nothing here may block a signal.
    void WaitForOthers() const
    {
        const pid_t self = gettid();
        while (HeldByOthers(self))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

Registry g_calls;
Registry g_cancels;
std::atomic<bool> g_closing{false};

Registry& RegistryOf(CallKind kind)
{
    return kind == CallKind::kCancel ? g_cancels : g_calls;
}

}  // namespace

CallInFlight::CallInFlight(CallKind kind) : kind_(kind)
{
    Registry& registry = RegistryOf(kind);
    const pid_t self = gettid();
    for (std::atomic<pid_t>& slot : registry.slots) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, self)) {
            slot_ = &slot;
            break;
        }
    }
    if (slot_ == nullptr)
        registry.unslotted.fetch_add(1);
    if (kind_ == CallKind::kHandleCall && g_CallEdgeHook != nullptr)
        g_CallEdgeHook(CallEdge::kBeforeHandle);
}

CallInFlight::~CallInFlight()
{
    if (kind_ == CallKind::kHandleCall && g_CallEdgeHook != nullptr)
        g_CallEdgeHook(CallEdge::kAfterHandle);
    if (slot_ != nullptr)
        slot_->store(0);
    else
        RegistryOf(kind_).unslotted.fetch_sub(1);
}

Kwellan_Scanner* HandleForCall(SANE_Handle handle, bool* closing)
{
    Kwellan_Scanner* s = static_cast<Kwellan_Scanner*>(handle);
    const bool open = s != nullptr && s == g_pCurrentScanner.load();
    *closing = open && g_closing.load();
    return open && !*closing ? s : nullptr;
}

Kwellan_Scanner* HandleForCall(SANE_Handle handle)
{
    bool closing = false;
    return HandleForCall(handle, &closing);
}

bool CallInFlightHere()
{
    const pid_t self = gettid();
    return g_calls.HeldBy(self) || g_cancels.HeldBy(self);
}

void BeginClose()
{
    g_closing.store(true);
}

void WaitForOtherCalls()
{
    g_calls.WaitForOthers();
}

void EndClose()
{
    g_cancels.WaitForOthers();
    g_closing.store(false);
}
