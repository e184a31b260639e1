/*
 * Keeps one process-wide hub that turns a profile into scanners. The constructor loads the
 * start-up profile, and Build, which the constructor, Load and Reset all run, swaps in one Scanner
 * and Wire per configured scanner, reloads the faults and reopens the transcript file. Replaced
 * slots move to a retired list instead of being freed. FindBusses and FindDevices hand the
 * configured scanners to the bus, and FindDevices counts its calls so that a scanner can appear
 * late.
 */
#include "Hub.h"

#include "PageImage.h"
#include "ProfileParser.h"

#include <cstdio>
#include <cstdlib>

namespace vscan {
namespace {

constexpr const char *kDefaultBus = "001";

// Rejects a profile in which two scanners share a bus:device key (two at 001:005 give "two
// scanners at 001:005"), or in which the flatbed or any sheet side has a page source that
// CheckPageSource refuses; only the first problem found is reported.
bool CheckProfile(const Profile &p, std::string &error)
{
    std::set<std::string> keys;
    for (const ScannerProfile &s : p.scanners) {
        const std::string key = s.bus + ":" + s.device;
        if (!keys.insert(key).second) {
            error = "two scanners at " + key;
            return false;
        }
        if (!CheckPageSource(s.flatbed, error))
            return false;
        for (const SheetSpec &sheet : s.sheets) {
            if (!CheckPageSource(sheet.front.source, error) || !CheckPageSource(sheet.rear.source, error))
                return false;
        }
    }
    return true;
}

}  // namespace

Hub &Hub::Instance()
{
    // The pointer is never deleted, so no static destructor ever runs for the hub.
    static Hub *hub = new Hub();
    return *hub;
}

Hub::Hub()
{
    startup_ = DefaultProfile();
    const char *path = std::getenv(kProfileVariable);
    std::string problem;
    // An unset or empty variable keeps the defaults. A file that cannot be read, parsed or checked
    // leaves startup_ empty, so a later Reset also comes back to no scanners.
    if (path != nullptr && *path != '\0') {
        std::string text;
        Profile p;
        if (!ReadTextFile(path, text, problem) || !ParseProfile(text, path, p, problem) || !CheckProfile(p, problem)) {
            // A broken profile leaves the bus empty, so the mistake shows.
            std::fprintf(stderr, "vscan: %s\n", problem.c_str());
            startup_ = Profile{};
        } else {
            startup_ = p;
            problem.clear();
        }
    }
    profile_ = startup_;
    Build();
    // This is logged only after Build has set the profile's transcript file.
    if (!problem.empty())
        transcript_.Error("-", "profile not loaded: " + problem);
}

void Hub::Build()
{
    // Old scanners are retired, not destroyed: a host thread may still be
    // waiting inside one of their wires, and returns there.
    for (Slot &s : slots_) {
        // Resetting a wire before retiring it ends whatever it was doing. Moving the Slot moves
        // only its unique_ptrs, so the Scanner and Wire keep their addresses for any thread still
        // inside them.
        if (s.wire)
            s.wire->Reset("profile replaced");
        retiredSlots_.push_back(std::move(s));
    }
    slots_.clear();
    slots_.reserve(profile_.scanners.size());
    for (size_t i = 0; i < profile_.scanners.size(); ++i) {
        Slot s;
        s.index = static_cast<int>(i);
        s.key = profile_.scanners[i].bus + ":" + profile_.scanners[i].device;
        s.scanner = std::make_unique<Scanner>(profile_.scanners[i], profile_.rate);
        s.wire = std::make_unique<Wire>(*s.scanner, s.index, s.key, transcript_, faults_);
        slots_.push_back(std::move(s));
    }
    // Faults staged by earlier calls are dropped; only the profile's rules remain.
    faults_.Clear();
    for (const FaultRule &f : profile_.faults)
        faults_.Add(f);
    if (!transcript_.SetFile(profile_.transcriptPath))
        transcript_.Error("-", "cannot open the transcript file " + profile_.transcriptPath);
    // Wakes any read waiting on changed so it sees the replaced configuration.
    changed_.notify_all();
}

bool Hub::Load(const Profile &profile, std::string &error)
{
    if (!CheckProfile(profile, error))
        return false;
    profile_ = profile;
    // Restarts the FindDevices count, so appearsAfter delays count again from this load.
    findDevicesCalls_ = 0;
    Build();
    return true;
}

void Hub::Reset()
{
    profile_ = startup_;
    findDevicesCalls_ = 0;
    Build();
    transcript_.Clear();
}

int Hub::FindBusses()
{
    // The default bus comes first even when no scanner is configured; each scanner's bus follows,
    // repeats included.
    std::vector<std::string> names{kDefaultBus};
    for (const ScannerProfile &s : profile_.scanners)
        names.push_back(s.bus);
    return bus_.FindBusses(names);
}

int Hub::FindDevices()
{
    // The count is taken before the check: a scanner with appearsAfter 2 stays hidden on calls 1
    // and 2 and is listed from call 3 on.
    ++findDevicesCalls_;
    std::vector<BusDeviceSpec> visible;
    for (const ScannerProfile &s : profile_.scanners) {
        if (findDevicesCalls_ <= s.appearsAfter)
            continue;
        BusDeviceSpec d;
        d.bus = s.bus;
        d.device = s.device;
        d.vendor = s.vendor;
        d.product = s.product;
        d.interruptEndpoint = s.interruptEndpoint;
        d.bulkAttributes = s.bulkAttributes;
        visible.push_back(d);
    }
    return bus_.FindDevices(visible);
}

Hub::Slot *Hub::SlotFor(const std::string &bus, const std::string &device)
{
    const std::string key = bus + ":" + device;
    for (Slot &s : slots_) {
        if (s.key == key)
            return &s;
    }
    return nullptr;
}

Hub::Slot *Hub::SlotAt(int index)
{
    return index >= 0 && static_cast<size_t>(index) < slots_.size() ? &slots_[static_cast<size_t>(index)] : nullptr;
}

}  // namespace vscan
