// Test double of the driver library: exports the KW names the backend
// binds, answers with scripted results, logs every call with its
// arguments, and delivers scripted pages from a thread of its own with the
// real driver's promises:
//  - KWStopScan(0) joins the delivery thread before it returns;
//  - KWStopScan(1) only raises the cancel flag and returns;
//  - a callback result of 2 makes the thread call KWStopScan(1);
//  - data and status list are valid only during the callback (poisoned
//    and freed right after it returns);
//  - KWSensorStatus during a job answers the last status without I/O.
// The control API below is for tests that link this library; the backend
// loads the same object through its own dlopen.
#pragma once

#include <kwdriver.h>

#include <cstdint>
#include <string>
#include <vector>

#define MOCK_API __attribute__((visibility("default")))

namespace mockdrv {

struct Delivery {
    std::vector<uint8_t> data;           // handed to the callback (empty: null pointer)
    KWLONG lines = -1;
    KWLONG pixels = -1;
    std::vector<KWLONG> statusList;      // up to six codes, e.g. {-2022}
    IMAGEINFORMATION_VER200 info = {};   // what KWRequestImageInfo answers for it
};

// Forget every script, result, log and device; stop any delivery thread.
MOCK_API void Reset();

// The next calls of `name` return these results in order; afterwards the
// persistent result (default 0).
MOCK_API void PushResult(const std::string &name, KWLONG result);
MOCK_API void SetResult(const std::string &name, KWLONG result);

// The record KWGetDeviceAbility hands out (texts given separately).
MOCK_API void SetAbility(const DEVICEABILITY_VER200 &ability, const std::string &vendor = "Mock Vendor",
                         const std::string &model = "Mock Model", const std::string &firmware = "1.00");

// The 16-bit value KWGeneralOperation reads for a tag.
MOCK_API void SetTagValue(DWORD tag, uint16_t value);

// Devices KWGetDeviceList reports, in order; KWInitializeDevice with a name
// opens the one of that name (case ignored), handle = position + 1.
MOCK_API void AddDevice(const std::string &deviceName, uint16_t vid, uint16_t pid, const std::string &serial);

// Feeder status bytes KWSensorStatus answers outside a job, in order
// (afterwards 1: paper present).
MOCK_API void PushSensorStatus(uint8_t status);

// Pages: each KWStartScan takes the next page and delivers its deliveries
// in order. With no page left, it delivers nothing.
MOCK_API void PushPage(const std::vector<Delivery> &deliveries);

// When set, a KWStopScan(0) that finds no page left ends the job, as the
// engine does after the feeder's end of file: the next KWSensorStatus
// then checks the feeder afresh.
MOCK_API void SetJobEndsWithLastPage(bool ends);

// Every call so far, one line each, as "KWStopScan(ctrl=0)".
MOCK_API std::vector<std::string> Calls();
// Only the function names of Calls().
MOCK_API std::vector<std::string> CallNames();
// Callback results the delivery threads received, in order.
MOCK_API std::vector<KWLONG> CallbackResults();

// The device name KWInitializeDevice received last ("(null)" for none).
MOCK_API std::string LastOpenedName();
// The last scan request and the gamma tables received (filter 1..3).
MOCK_API SCANPARAMETER_VER200 LastScanParameter();
MOCK_API std::vector<uint8_t> LastGamma(int filter);

// Called inside every KWStopJob, on the caller's thread, before the job
// ends (nullptr: none).
MOCK_API void SetStopJobHook(void (*hook)());

// True while a delivery thread exists (not yet joined).
MOCK_API bool DeliveryThreadAlive();

}  // namespace mockdrv
