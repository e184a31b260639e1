// Calibration.h - the shading calibration of a job.
//
//   DoCalibration            asks, reads, averages, computes and sends the gains
//   CalibrationHeader        the fields of the 36-byte header (READ 0x60)
//   CalibrationColumnAverages  trimmed mean per sensor column
//   CalibrationGain          one gain from a target level and an average
//
// The device scans a few lines of its calibration target and tells how it
// laid them out. Each sensor column is reduced to a robust average (the
// trimmed mean of its samples over the lines), turned into a 16-bit gain
// towards the device's target level (0x4000 = 1.0) and sent back; the
// device applies the gains to every later line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CScannerManagerScannerItem;
union SCANPARAMETER_UNION;

struct CalibrationHeader {
    static constexpr uint32_t kSize = 36;
    static constexpr uint8_t kNoCalibrationNeeded = 3;
    static constexpr uint8_t kFlagThreeBlocks = 0x01;
    static constexpr uint8_t kFlagColourData = 0x08;

    uint16_t wWidth = 0;        // W, pixels per calibration line
    uint8_t bBytesPerSample = 0; // B, 1 or 2
    uint8_t bLines = 0;         // L, lines in the data
    uint8_t bState = 0;         // 3: no calibration needed
    uint8_t bFlags = 0;
    uint16_t wTarget[3] = {};   // red, green, blue target levels

    static CalibrationHeader Parse(const uint8_t *pHeader);
};

// Trimmed mean of every column over the rows (samples as 16-bit values: a
// 1-byte sample shifted left by 8, a 2-byte sample least significant byte
// first); an average of 0 becomes 1. pData holds rows x columns samples of
// bytesPerSample bytes, row after row.
std::vector<uint32_t> CalibrationColumnAverages(const uint8_t *pData, uint32_t columns, uint32_t rows,
                                                uint32_t bytesPerSample);

// (target << 22) / average in 32 bits, limited to 0x4000..0xFFFF.
uint16_t CalibrationGain(uint16_t target, uint32_t average);

// True when calibrated or no calibration is needed; false with the reason
// in the transport's last status and, for a failure of its own (sizes the
// device gave out of range, no memory), also in the item's lStatus.
bool DoCalibration(CScannerManagerScannerItem *pItem, const SCANPARAMETER_UNION *pUnused);
