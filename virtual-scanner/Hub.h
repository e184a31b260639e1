// The process-wide state of the stand-in: the profile in force, the bus,
// one scanner and wire per configured scanner, the staged faults, the
// transcript and the open handles. Every libusb and vscan_ call takes the
// hub's one lock; reads that wait release it through changed.
#pragma once

#include "Bus.h"
#include "Faults.h"
#include "Profile.h"
#include "Scanner.h"
#include "Transcript.h"
#include "Wire.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// libusb 0.1's open-device handle (opaque to its users).
struct usb_dev_handle {
    struct usb_device *device = nullptr;
    std::string bus;
    std::string file;
    int configuration = 0;
    int claimedInterface = -1;
    int altSetting = 0;
};

namespace vscan {

// The environment variable naming a profile file read at start-up.
constexpr const char *kProfileVariable = "QTX_VSCAN_PROFILE";

class Hub {
public:
    struct Slot {
        int index = 0;
        std::string key;  // "001:005"
        std::unique_ptr<Scanner> scanner;
        std::unique_ptr<Wire> wire;
    };

    // The hub, created on first use from the profile that kProfileVariable
    // names (or the defaults). Never destroyed: hosts' threads may still
    // call in while the process exits.
    static Hub &Instance();

    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }
    std::condition_variable &changed() { return changed_; }

    // Replaces the whole configuration: scanners, faults, paper, transcript
    // file. The transcript itself is kept. False (nothing changed) when the
    // profile is inconsistent.
    bool Load(const Profile &profile, std::string &error);
    // Back to the start-up profile with fresh scanners, no faults added by
    // tests and an empty transcript.
    void Reset();

    const Profile &profile() const { return profile_; }
    WireSettings wireSettings() const { return WireSettings{profile_.chunk, profile_.waitCapMs}; }

    int FindBusses();
    int FindDevices();
    Bus &bus() { return bus_; }

    Slot *SlotFor(const std::string &bus, const std::string &device);
    Slot *SlotAt(int index);
    size_t slotCount() const { return slots_.size(); }

    Transcript &transcript() { return transcript_; }
    FaultSet &faults() { return faults_; }
    std::set<usb_dev_handle *> &handles() { return handles_; }

private:
    Hub();
    void Build();

    std::mutex mutex_;
    std::condition_variable changed_;
    Profile startup_;
    Profile profile_;
    Bus bus_;
    std::vector<Slot> slots_;
    std::vector<Slot> retiredSlots_;
    int findDevicesCalls_ = 0;
    Transcript transcript_;
    FaultSet faults_;
    std::set<usb_dev_handle *> handles_;
};

}  // namespace vscan
