// Test double of a legacy driver library (see MockLegacyDriver.h).
#include "MockLegacyDriver.h"

#include "CallLog.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace mocklegacy {
namespace {

// State of the legacy double. It has no delivery thread, and every export answers synchronously.
struct State {
    std::mutex lock;
    CallLog calls;
    // One-shot results per function. With none queued, Call answers 1.
    std::map<std::string, std::deque<int>> pushed;
    // Returned through GetLastStatusCode whatever result that call itself consumes.
    int32_t lastStatus = 0;
    SCANNERABILITYEX ability = {};
    std::map<uint16_t, uint16_t> tags;
    // Status bytes GetADFStatus answers in order; once they run out it answers 1.
    std::deque<uint8_t> adf;
    // ReadScan copies from page starting at pageOffset; StartScan and SetPageData rewind the
    // offset to 0.
    std::vector<uint8_t> page;
    size_t pageOffset = 0;
    SCANPARAMETER parameter = {};
    std::map<int, std::vector<uint8_t>> gamma;
};

State &S()
{
    static State state;
    return state;
}

// Logs under the log's own lock, then takes the state lock for the result, so it must not run
// while the state lock is held. Example: after PushResult("StartScan", 0), the first StartScan
// returns 0 and every later one returns 1.
int Call(const std::string &name, const std::string &args = "")
{
    S().calls.Add(name + "(" + args + ")");
    std::lock_guard<std::mutex> guard(S().lock);
    auto pushed = S().pushed.find(name);
    if (pushed != S().pushed.end() && !pushed->second.empty()) {
        int r = pushed->second.front();
        pushed->second.pop_front();
        return r;
    }
    return 1;
}

}  // namespace

// This double has no persistent results, so clearing the queues brings every function back to
// answering 1.
void Reset()
{
    std::lock_guard<std::mutex> guard(S().lock);
    State &s = S();
    s.calls.Clear();
    s.pushed.clear();
    s.lastStatus = 0;
    s.ability = {};
    s.tags.clear();
    s.adf.clear();
    s.page.clear();
    s.pageOffset = 0;
    s.parameter = {};
    s.gamma.clear();
}

void PushResult(const std::string &name, int result)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().pushed[name].push_back(result);
}

void SetLastStatus(int32_t status)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().lastStatus = status;
}

void SetAbilityEx(const SCANNERABILITYEX &ability)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().ability = ability;
}

void SetTagValue(uint16_t tag, uint16_t value)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().tags[tag] = value;
}

void PushADFStatus(uint8_t status)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().adf.push_back(status);
}

void SetPageData(const std::vector<uint8_t> &data)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().page = data;
    S().pageOffset = 0;
}

std::vector<std::string> Calls()
{
    return S().calls.Lines();
}

std::vector<std::string> CallNames()
{
    return S().calls.Names();
}

SCANPARAMETER LastScanParameter()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().parameter;
}

std::vector<uint8_t> LastGamma(int channel)
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().gamma[channel];
}

}  // namespace mocklegacy

using namespace mocklegacy;

// C linkage and default visibility, so a dlopen of the library finds these exports by their plain
// names.
#define MOCK_EXPORT extern "C" __attribute__((visibility("default")))

MOCK_EXPORT int InitializeDriver(void) { return Call("InitializeDriver"); }
MOCK_EXPORT int InitializeScanner(void) { return Call("InitializeScanner"); }
MOCK_EXPORT int TerminateDriver(void) { return Call("TerminateDriver"); }
MOCK_EXPORT int ResetScanner(void) { return Call("ResetScanner"); }
MOCK_EXPORT int StartScanJob(void) { return Call("StartScanJob"); }
MOCK_EXPORT int EndScanJob(void) { return Call("EndScanJob"); }
MOCK_EXPORT int StopScan(void) { return Call("StopScan"); }

// Each scan reads the page from its start again, so consecutive scans deliver the same data.
MOCK_EXPORT int StartScan(void)
{
    int result = Call("StartScan");
    std::lock_guard<std::mutex> guard(S().lock);
    S().pageOffset = 0;
    return result;
}

// Logged; any result queued for DoCancel is consumed and dropped.
MOCK_EXPORT void DoCancel(void) { Call("DoCancel"); }

MOCK_EXPORT int GetScannerAbility(SCANNERABILITY *ability)
{
    int result = Call("GetScannerAbility");
    // Fills every byte with 0x11. Only GetScannerAbilityEx returns the record set by SetAbilityEx.
    if (ability != nullptr)
        std::memset(ability, 0x11, sizeof *ability);
    return result;
}

MOCK_EXPORT int GetScannerAbilityEx(SCANNERABILITYEX *ability)
{
    int result = Call("GetScannerAbilityEx");
    if (ability != nullptr) {
        std::lock_guard<std::mutex> guard(S().lock);
        *ability = S().ability;
    }
    return result;
}

// Returns 1 and consumes a queued result for its name without using it.
MOCK_EXPORT int GetLastStatusCode(void *, int32_t *status)
{
    Call("GetLastStatusCode");
    std::lock_guard<std::mutex> guard(S().lock);
    if (status != nullptr)
        *status = S().lastStatus;
    return 1;
}

// Pops one queued status per call, even when status is null.
MOCK_EXPORT int GetADFStatus(uint8_t *status)
{
    int result = Call("GetADFStatus");
    std::lock_guard<std::mutex> guard(S().lock);
    uint8_t value = 1;
    if (!S().adf.empty()) {
        value = S().adf.front();
        S().adf.pop_front();
    }
    if (status != nullptr)
        *status = value;
    return result;
}

MOCK_EXPORT int SetScanParameter(SCANPARAMETER *parameter)
{
    int result = Call("SetScanParameter");
    if (parameter != nullptr) {
        std::lock_guard<std::mutex> guard(S().lock);
        std::memcpy(&S().parameter, parameter, sizeof(SCANPARAMETER));
    }
    return result;
}

// A null table, or a count of zero or less, is logged but not stored.
MOCK_EXPORT int SetGammaTable(uint8_t *table, int32_t channel, int32_t entries)
{
    int result = Call("SetGammaTable", "channel=" + std::to_string(channel) + ",entries=" + std::to_string(entries));
    if (table != nullptr && entries > 0) {
        std::lock_guard<std::mutex> guard(S().lock);
        S().gamma[channel].assign(table, table + entries);
    }
    return result;
}

#ifndef MOCK_LEGACY_WITHOUT_TUNE
// Not exported when MOCK_LEGACY_WITHOUT_TUNE is defined. It returns 0 whatever result was queued
// for it.
MOCK_EXPORT uint32_t TuneScanLength(uint16_t enable, uint16_t length, uint8_t side)
{
    Call("TuneScanLength", std::to_string(enable) + "," + std::to_string(length) + "," + std::to_string(side));
    return 0;
}
#endif

// Beyond the end of page, bytes read as 0 while the offset keeps counting. Example: a 3-byte page
// read with bytes=5 yields the 3 bytes, then 0, 0, and pageOffset becomes 5.
MOCK_EXPORT int ReadScan(void *, uint8_t *destination, uint32_t bytes)
{
    int result = Call("ReadScan", "bytes=" + std::to_string(bytes));
    std::lock_guard<std::mutex> guard(S().lock);
    State &s = S();
    // A null destination reads nothing and leaves the offset unchanged.
    for (uint32_t i = 0; i < bytes && destination != nullptr; ++i) {
        destination[i] = s.pageOffset < s.page.size() ? s.page[s.pageOffset] : 0;
        ++s.pageOffset;
    }
    return result;
}

MOCK_EXPORT int GeneralOperation(uint8_t operation, uint16_t tag, uint32_t dataType, uint16_t count, void *data)
{
    int result = Call("GeneralOperation", "op=" + std::to_string(operation) + ",tag=" + std::to_string(tag) +
                                              ",type=" + std::to_string(dataType) +
                                              ",count=" + std::to_string(count));
    // Only operation 1 with a buffer and a nonzero count fills data, with the tag's value or 0 for
    // an unset tag. Other operations only log.
    if (operation == 1 && data != nullptr && count > 0) {
        std::lock_guard<std::mutex> guard(S().lock);
        uint16_t value = S().tags.count(tag) ? S().tags[tag] : 0;
        // Writes exactly two bytes, whatever count and dataType say.
        std::memcpy(data, &value, sizeof value);
    }
    return result;
}

// Looked up by the backend, never called.
#define MOCK_UNCALLED(name) \
    MOCK_EXPORT int name(void) { return Call(#name); }
// Each defines an export with no arguments that logs its name and returns a queued result, or 1.
MOCK_UNCALLED(SwitchStrip)
MOCK_UNCALLED(GetBackgroundRaster)
MOCK_UNCALLED(ReadScanEx)
MOCK_UNCALLED(ReadScanEx2)
MOCK_UNCALLED(GetEOPStatus)
MOCK_UNCALLED(SetBatchScanParameter)
MOCK_UNCALLED(SendPowerOffTime)
MOCK_UNCALLED(SetPowerSavingTime)
MOCK_UNCALLED(GetDeviceList)
MOCK_UNCALLED(DestroyDeviceList)
MOCK_UNCALLED(SelectDevice)
MOCK_UNCALLED(ReadNVMData)
MOCK_UNCALLED(WriteNVMData)

// A KW name alone does not make a KW driver.
MOCK_EXPORT int KWGetDeviceList(void) { return Call("KWGetDeviceList"); }
