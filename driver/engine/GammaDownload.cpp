// Gamma-table and colour-matrix downloads of the job's preparation.
#include "engine/GammaDownload.h"

#include "device/DataTypes.h"
#include "device/IoObject.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/EngineStatus.h"
#include "engine/ScannerItem.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Bytes of the header that comes before the table in each gamma block.
constexpr uint32_t kGammaBlockHead = 8;
constexpr uint8_t kGammaTableOfAllChannels = 4;
// The gamma store is a run of tables of wGammaHeadSize / 4 bytes each, four per head, and a table
// index of 4 reaches the first table past that head.
constexpr uint8_t kGammaTablesPerHead = 4;
// Divisors of the YCC matrix rows. With Y the luminance row kr R + kg G + kb B, the second row
// gives (R - Y) / kCbScale and the third gives (B - Y) / kCrScale.
constexpr double kCbScale = 1.402;
constexpr double kCrScale = 1.772;

// Layout of a matrix word before byte order: bit 12 is the sign, bits 10 and 11 are the integer
// part modulo 4, and bits 0 to 9 are the fraction in thousandths.
constexpr uint16_t kMatrixSign = 0x1000;
constexpr int kMatrixIntegerShift = 10;
constexpr uint16_t kMatrixFractionMask = 0x3FF;

// Modes that get a gamma table on each of the three channels rather than on one.
bool IsColourLike(uint32_t scanMode)
{
    return scanMode == kKindColor || IsYccFamily(ScanModeFamily(scanMode)) ||
           scanMode == kScanModeJpegColor3 || scanMode == kScanModeJpegColor4 ||
           scanMode == kScanModeJpegColor5;
}

} // namespace

// Returns channel and table pairs, choosing by priority: a YCC mode with YCC gamma, then a
// grey-only model, then colour-like input, then gamma on every channel, then one channel. For
// example, colorFilter 2 in a grey mode gives channel 1 with table 2 alone, or table 2 on channels
// 0, 1 and 2 when kFeatureGammaOnEveryChannel is set.
std::vector<GammaBlockChoice> ChooseGammaBlocks(const CScanner &model, uint32_t scanMode,
                                                uint8_t colorFilter)
{
    // No colour filter counts as colour. So single, which wraps to 255 for filter 0, is only used
    // with a filter of 1 or more.
    const bool colourLike = IsColourLike(scanMode) || colorFilter == 0;
    const uint8_t single = static_cast<uint8_t>(colorFilter - 1);
    const uint8_t all = kGammaTableOfAllChannels;
    if (IsYccFamily(ScanModeFamily(scanMode)) && model.GetFeature(kFeatureYccGamma))
        return {{0, all}, {1, all}, {2, all}};
    if (model.GetFeature(kFeatureGrayOnly)) {
        if (colourLike)
            return {{0, all}, {1, all}, {2, all}};
        return {{single, all}};
    }
    if (colourLike)
        return {{0, 1}, {1, 2}, {2, 3}};
    if (model.GetFeature(kFeatureGammaOnEveryChannel))
        return {{0, colorFilter}, {1, colorFilter}, {2, colorFilter}};
    return {{single, colorFilter}};
}

bool DoSendGammaTable(CScannerManagerScannerItem *pItem)
{
    IoObject &io = *pItem->pIoObject;
    CScanner &model = *pItem->pScanner;
    SCANPARAMETER_UNION device;
    model.GetNewScanParameter(&device);
    const uint32_t scanMode = device.Ver200.ScanMode;
    const uint8_t colorFilter = device.Ver200.ColorFilter;

    // Bytes of one table, since a head holds four tables.
    const uint32_t n = pItem->wGammaHeadSize / kGammaTablesPerHead;
    const std::vector<GammaBlockChoice> blocks = ChooseGammaBlocks(model, scanMode, colorFilter);
    if (!pItem->pGammaStore || n == 0)
        return FailEngineStep(pItem, -QUIB_PARAMETER_CHECK_ERROR);
    // Every choice is checked before the buffer is allocated and before any send, so a bad choice
    // sends nothing.
    for (const GammaBlockChoice &choice : blocks) {
        // A colour filter outside 1 to 3 names no stored table.
        if (choice.bTable >= kGammaTablesPerHead + 1 || choice.bChannel > 2) {
            DbgPrintf(1, "DoSendGammaTable: no table %d for channel %d", choice.bTable, choice.bChannel);
            return FailEngineStep(pItem, -QUIB_PARAMETER_CHECK_ERROR);
        }
    }

    // Total block length, written high byte first into bytes 3 and 4. The model's adjustment and
    // the inversion change only this copy, not the store.
    const uint32_t size = n + kGammaBlockHead;
    uint8_t *block = new (std::nothrow) uint8_t[size];
    if (!block)
        return FailEngineStep(pItem, -QUIB_ALLOCATE_MEMORY_FAILED);
    bool ok = true;
    for (const GammaBlockChoice &choice : blocks) {
        // Table 4 is channel 0 of the second head: the table for all channels.
        const uint8_t *table = pItem->pGammaStore + size_t{choice.bTable} * n;
        std::memset(block, 0, kGammaBlockHead);
        block[2] = 1;
        block[3] = static_cast<uint8_t>(size >> 8);
        block[4] = static_cast<uint8_t>(size);
        block[6] = choice.bChannel;
        block[7] = 8;
        std::memcpy(block + kGammaBlockHead, table, n);
        model.AdjustSendingGammaTable(block + kGammaBlockHead, choice.bTable, &device);
        if (model.GetFeature(kFeatureInvertedGamma))
            for (uint32_t i = 0; i < n; ++i)
                block[kGammaBlockHead + i] = static_cast<uint8_t>(~block[kGammaBlockHead + i]);
        // Stops at the first failed send. The block is freed on both paths, and the result is that
        // of the last send.
        ok = io.Send(block, size, kDataTypeGamma);
        if (!ok)
            break;
    }
    delete[] block;
    return ok;
}

void BuildYccMatrix(const CScannerManagerScannerItem *pItem, uint32_t scanMode, uint8_t colorFilter,
                    double matrix[9])
{
    const double kr = pItem->fYCCRPart;
    const double kg = pItem->fYCCGPart;
    const double kb = pItem->fYCCBPart;
    if (IsYccFamily(ScanModeFamily(scanMode))) {
        const double m[9] = {kr, kg, kb,
                             (1 - kr) / kCbScale, -kg / kCbScale, -kb / kCbScale,
                             -kr / kCrScale, -kg / kCrScale, (1 - kb) / kCrScale};
        std::memcpy(matrix, m, sizeof m);
    } else if (scanMode == kKindColor || colorFilter != 0) {
        const double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(matrix, m, sizeof m);
    } else {
        const double m[9] = {kr, kg, kb, kr, kg, kb, kr, kg, kb};
        std::memcpy(matrix, m, sizeof m);
    }
}

bool DoSendYCCMatrix(CScannerManagerScannerItem *pItem)
{
    SCANPARAMETER_UNION device;
    pItem->pScanner->GetNewScanParameter(&device);
    double matrix[9];
    BuildYccMatrix(pItem, device.Ver200.ScanMode, device.Ver200.ColorFilter, matrix);
    uint8_t block[18];
    for (int i = 0; i < 9; ++i) {
        // Each word is stored as converted, two bytes per entry, in row order.
        const uint16_t word = ConvertDoubleToColorMatrixWord(matrix[i]);
        std::memcpy(block + 2 * i, &word, sizeof word);
    }
    return pItem->pIoObject->Send(block, sizeof block, kDataTypeColourMatrix);
}

// Example: -1.5 gives the sign 0x1000, the integer 1 as 0x400 and the fraction 500 as 0x1F4, so
// 0x15F4 before DeviceToHostWORD. For 5.25 only the integer 1 (5 mod 4) is kept.
uint16_t ConvertDoubleToColorMatrixWord(double value)
{
    uint16_t word = 0;
    if (value < 0) // -0.0 counts as positive
        word |= kMatrixSign;
    const double magnitude = std::fabs(value);
    const double integer = std::trunc(magnitude);
    word |= static_cast<uint16_t>(static_cast<uint16_t>(std::fmod(integer, 4.0)) << kMatrixIntegerShift);
    // The fraction in thousandths, in extended precision: 0.299 is just
    // below 0.299 as a double and must give 298, as the device expects.
    const long double thousandths = static_cast<long double>(magnitude - integer) * 1000.0L;
    // The thousandths are at most 999, so the 10-bit mask keeps the whole fraction.
    word |= static_cast<uint16_t>(static_cast<uint32_t>(thousandths) & kMatrixFractionMask);
    return DeviceToHostWORD(word);
}
