// Test double of a driver library with the older interface: no
// KWInitializeDriver, the legacy names instead (and one KW name, which
// must not make the backend take it for a KW driver). Built twice: with
// and without TuneScanLength.
#pragma once

#include "LegacyDriver.h"

#include <cstdint>
#include <string>
#include <vector>

#define MOCK_API __attribute__((visibility("default")))

namespace mocklegacy {

MOCK_API void Reset();

// The next calls of `name` answer these booleans in order, then 1.
MOCK_API void PushResult(const std::string &name, int result);
// What GetLastStatusCode reports.
MOCK_API void SetLastStatus(int32_t status);
MOCK_API void SetAbilityEx(const SCANNERABILITYEX &ability);
MOCK_API void SetTagValue(uint16_t tag, uint16_t value);
MOCK_API void PushADFStatus(uint8_t status);
// The bytes ReadScan hands out, from the start of each page.
MOCK_API void SetPageData(const std::vector<uint8_t> &data);

MOCK_API std::vector<std::string> Calls();
MOCK_API std::vector<std::string> CallNames();
MOCK_API SCANPARAMETER LastScanParameter();
MOCK_API std::vector<uint8_t> LastGamma(int channel);

}  // namespace mocklegacy
