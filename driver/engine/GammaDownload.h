// GammaDownload.h - the job's gamma tables and colour matrix for the device.
//
//   ChooseGammaBlocks               which stored table goes to which channel
//   DoSendGammaTable                one SEND 0x81 block per chosen channel
//   BuildYccMatrix, DoSendYCCMatrix the 3 x 3 matrix the device applies (SEND 0x83)
//   ConvertDoubleToColorMatrixWord  one matrix value in the device's format
//
// Gamma tables come from the item's gamma store (head 1, table t at t x n
// bytes, n = the head size / 4). The matrix turns the device's RGB into
// YCbCr for the YCC modes, into grey weights for unfiltered grey scans,
// and is the identity otherwise.
#pragma once

#include <cstdint>
#include <vector>

struct CScannerManagerScannerItem;
class CScanner;

struct GammaBlockChoice {
    uint8_t bChannel; // 0 red, 1 green, 2 blue
    uint8_t bTable;   // table of the gamma store's first head
};

// The blocks for the device-side ScanMode and ColorFilter and the model's
// features 6, 27 and 43, in sending order.
std::vector<GammaBlockChoice> ChooseGammaBlocks(const CScanner &model, uint32_t scanMode,
                                                uint8_t colorFilter);

// The result of the last send; false (with -2005 or -2006 as the reason in
// the transport and the item) when no block can be built.
bool DoSendGammaTable(CScannerManagerScannerItem *pItem);

// Row after row, for the device-side ScanMode and ColorFilter.
void BuildYccMatrix(const CScannerManagerScannerItem *pItem, uint32_t scanMode, uint8_t colorFilter,
                    double matrix[9]);
bool DoSendYCCMatrix(CScannerManagerScannerItem *pItem);

// Bit 12 sign, bits 10-11 integer part (modulo 4), bits 0-9 the fraction
// in thousandths (formed in extended precision, truncated); returned in the
// device's byte order (most significant byte first in memory).
uint16_t ConvertDoubleToColorMatrixWord(double value);
