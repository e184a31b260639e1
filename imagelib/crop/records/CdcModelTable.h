// CdcModelTable - the device identities the crop engine knows: each USB
// vendor and product id pair with its model series and, for a few, the
// identity group that carries rules of its own.
//
//   cdcLookupIdentity(vid, pid)   series and group; series 0 when unknown
//   kCdcIdentityRuns              the table: runs of consecutive product ids
//
// The identities are configuration data: placeholders with the shape the
// rules expect (159 identities of five vendors, series 1 to 7 and 9 to 12;
// there is no series 8).
#pragma once

#include <cstddef>
#include <cstdint>

enum class CDCIdentityGroup : uint8_t {
    None,
    ShadowTrim,                 // series 11: narrower shadows on dark sides
    ChrominanceBackground,      // series 6: chrominance against the background
    LuminanceBackground,        // series 6: luminance against the background
    NoTopCorner,                // series 7: no top corner detection
    HorizontalWithoutLinePair,  // series 1 and 2: horizontal edges even without line pairs
    HorizontalToBottomCorner    // series 10: bottom corner instead of horizontal edges
};

// The five vendor ids of the table. Two carry rules for any product id:
// vendor 1 never runs scan-area detection, vendor 2 gets the carrier-sheet
// type default.
constexpr uint16_t kCdcVendor1 = 0x3E71;
constexpr uint16_t kCdcVendor2 = 0x3E72;
constexpr uint16_t kCdcVendor3 = 0x3E73;
constexpr uint16_t kCdcVendor4 = 0x3E74;
constexpr uint16_t kCdcVendor5 = 0x3E75;

// nCount identities from (wVID, wFirstPID) on, all of one series and group.
struct CDCIdentityRun {
    uint16_t wVID;
    uint16_t wFirstPID;
    uint16_t nCount;
    int32_t nSeries;
    CDCIdentityGroup group;
};

// Sorted by (wVID << 16) | wFirstPID; runs do not overlap.
extern const CDCIdentityRun kCdcIdentityRuns[];
extern const size_t kCdcIdentityRunCount;

struct CDCIdentity {
    int32_t nSeries;  // 0 for an unknown identity
    CDCIdentityGroup group;
};

CDCIdentity cdcLookupIdentity(uint16_t wVID, uint16_t wPID);
