// The scanner item's defaults (engine/ScannerItem.h).
#include "engine/ScannerItem.h"

#include "pipeline/JpegStandardTables.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Only the first four of the six padding values get 220; the last two keep the 0 of their field
// initialiser.
constexpr uint8_t kInitialPadding = 220;
constexpr int kInitialPaddedValues = 4;
// These are the ITU-R BT.601 luminance weights, and they sum to 1.0.
constexpr double kYccRed = 0.299;
constexpr double kYccGreen = 0.587;
constexpr double kYccBlue = 0.114;
// No background kept: every value of its key is -1.
constexpr int32_t kNoBackground = -1;

// The whole 16-byte count array and 256-byte symbol array are copied, so each source table must
// hold at least that many bytes.
void CopyHuffman(CScannerManagerScannerItem::HuffmanTable& table, const uint8_t* counts,
                 const uint8_t* symbols)
{
    std::memcpy(table.Counts, counts, sizeof table.Counts);
    std::memcpy(table.Symbols, symbols, sizeof table.Symbols);
}

}  // namespace

CScannerManagerScannerItem::CScannerManagerScannerItem()
{
    std::memcpy(DQT_Y, bDQT_Y, sizeof DQT_Y);
    std::memcpy(DQT_C, bDQT_C, sizeof DQT_C);
    CopyHuffman(DHT_Y_AC, bDHT_Y_AC_L, bDHT_Y_AC_V);
    CopyHuffman(DHT_Y_DC, bDHT_Y_DC_L, bDHT_Y_DC_V);
    CopyHuffman(DHT_C_AC, bDHT_C_AC_L, bDHT_C_AC_V);
    CopyHuffman(DHT_C_DC, bDHT_C_DC_L, bDHT_C_DC_V);

    fYCCRPart = kYccRed;
    fYCCGPart = kYccGreen;
    fYCCBPart = kYccBlue;
    std::fill_n(PaddingValues, kInitialPaddedValues, kInitialPadding);
    std::fill(std::begin(BackgroundValues), std::end(BackgroundValues), kNoBackground);
}
