// Shading calibration: header, calibration lines, column averages, gains,
// the gain blocks (SEND 0x82) and the debug dumps.
#include "engine/Calibration.h"

#include "device/DataTypes.h"
#include "device/IoObject.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/EngineStatus.h"
#include "engine/ScannerItem.h"
#include "pipeline/EngineDumps.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/EntryExitLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The calibration data READ starts with this many bytes before the samples, and the sample pointer
// skips them.
constexpr uint32_t kCalibrationDataLead = 5; // bytes before the samples
// Bytes 0..5 of a gain block stay zero, byte 6 holds the high byte of the block size, and the
// gains follow least significant byte first.
constexpr uint32_t kGainBlockHead = 7;       // bytes before the gains
// A gain of 1.0; CalibrationGain never returns less, and colour gains stay at it when the first
// target is 0.
constexpr uint16_t kGainOne = 0x4000;
constexpr uint32_t kCaliHeaderSize = 44;

// The 44-byte "CALI" header of the dump files.
struct CaliDumpHeader {
    // Written least significant byte first at offsets 4 to 23 of the dump header.
    uint16_t channels, bits, lines, width, samples, lineBytes;
    uint32_t dataSize, flags;
};

void PutLE16(uint8_t *p, uint32_t v)
{
    // Only the low 16 bits of v are stored, low byte first.
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLE32(uint8_t *p, uint32_t v)
{
    PutLE16(p, v);
    PutLE16(p + 2, v >> 16);
}

void BuildCaliHeader(uint8_t *out, const CaliDumpHeader &h, uint32_t samplesForHigh)
{
    // Zero-filled, so the unset bytes stay zero; offset 33 gets the high 16 bits of
    // samplesForHigh, which are 0 below 65536.
    std::memset(out, 0, kCaliHeaderSize);
    std::memcpy(out, "CALI", 4);
    PutLE16(out + 4, h.channels);
    PutLE16(out + 6, h.bits);
    PutLE16(out + 8, h.lines);
    PutLE16(out + 10, h.width);
    PutLE16(out + 12, h.samples);
    PutLE16(out + 14, h.lineBytes);
    PutLE32(out + 16, h.dataSize);
    PutLE32(out + 20, h.flags);
    PutLE16(out + 33, samplesForHigh >> 16);
}

bool IsColourCalibration(const CScanner &model, const SCANPARAMETER_VER200 &device, uint8_t flags)
{
    // A colour device mode is always colour calibration; other modes count as colour only with a
    // feature and filter 0, and one feature also needs the header's colour flag.
    if (device.ScanMode == kKindColor)
        return true;
    if (model.GetFeature(kFeatureColourCalibrationByFilter))
        return device.ColorFilter == 0;
    if (model.GetFeature(kFeatureColourCalibrationByFlag))
        return device.ColorFilter == 0 && (flags & CalibrationHeader::kFlagColourData) != 0;
    return false;
}

// The raw dumps of the calibration lines (debug level above 1).
void DumpCalibrationData(const CalibrationHeader &h, bool colour, const uint8_t *pSamples,
                         uint32_t dataSize)
{
    char text[128];
    const int n = std::snprintf(text, sizeof text, "CaliRaw\nbyte per pixel = %i\nWidth = %i\nLength = %i\n",
                                h.bBytesPerSample, h.wWidth, h.bLines);
    ReplaceDebugRawFile("CaliRaw.txt", text, static_cast<uint32_t>(std::max(n, 0)));
    ReplaceDebugRawFile("Cali.Raw", pSamples, dataSize);

    // Grey data are written as three channels: every byte three times.
    const uint32_t channels = colour ? 3 : 1;
    // Grey samples are written three times to look like three channels; colour data are written
    // once, and the line count is divided by 3.
    const uint32_t times = colour ? 1 : 3;
    const uint32_t bits = h.bBytesPerSample == 2 ? 16 : 8;
    CaliDumpHeader cali = {};
    cali.channels = 3;
    cali.bits = static_cast<uint16_t>(bits);
    cali.lines = static_cast<uint16_t>(h.bLines / channels);
    cali.width = h.wWidth;
    cali.samples = static_cast<uint16_t>(3 * h.wWidth);
    cali.lineBytes = static_cast<uint16_t>(bits / 8 * h.wWidth);
    cali.dataSize = dataSize * times;
    cali.flags = colour ? h.bFlags : 1;
    uint8_t header[kCaliHeaderSize];
    BuildCaliHeader(header, cali, 3u * h.wWidth);

    const size_t dumpSize = kCaliHeaderSize + size_t{dataSize} * times;
    uint8_t *dump = new (std::nothrow) uint8_t[dumpSize];
    // Failure skips only CaliH.Raw; CaliRaw.txt and Cali.Raw are already written.
    if (!dump)
        return; // only this dump is skipped
    std::memcpy(dump, header, kCaliHeaderSize);
    if (colour) {
        std::memcpy(dump + kCaliHeaderSize, pSamples, dataSize);
    } else {
        uint8_t *out = dump + kCaliHeaderSize;
        for (uint32_t i = 0; i < dataSize; ++i, out += 3)
            out[0] = out[1] = out[2] = pSamples[i];
    }
    ReplaceDebugRawFile("CaliH.Raw", dump, static_cast<uint32_t>(dumpSize));
    delete[] dump;
}

// The gain dumps (any debug level): the sent planes, then the CALI file.
void DumpGains(const std::vector<uint16_t> &gains, uint32_t width, bool threeBlocks)
{
    // Expects at least width gains, or 3 x width with three blocks; RunCalibration cuts a
    // single-plane set to width.
    std::vector<uint8_t> bytes(gains.size() * 2);
    for (size_t i = 0; i < gains.size(); ++i)
        PutLE16(&bytes[2 * i], gains[i]);
    const uint32_t planeBytes = 2 * width;
    ReplaceDebugRawFile("CaliR.Raw", bytes.data(), planeBytes);
    if (threeBlocks) {
        ReplaceDebugRawFile("CaliG.Raw", bytes.data() + planeBytes, planeBytes);
        ReplaceDebugRawFile("CaliB.Raw", bytes.data() + 2 * planeBytes, planeBytes);
    }
    CaliDumpHeader cali = {};
    cali.channels = 3;
    cali.bits = 16;
    cali.lines = 1;
    cali.width = static_cast<uint16_t>(width);
    cali.samples = static_cast<uint16_t>((threeBlocks ? 3 : 6) * width);
    cali.lineBytes = static_cast<uint16_t>(2 * width);
    cali.dataSize = 6 * width;
    std::vector<uint8_t> dump(kCaliHeaderSize + 6 * size_t{width});
    BuildCaliHeader(dump.data(), cali, 3 * width);
    // The CALI file always holds three planes: the three sent blocks, or the one sent plane three
    // times.
    for (int copy = 0; copy < 3; ++copy) {
        const uint8_t *from = threeBlocks ? bytes.data() + copy * planeBytes : bytes.data();
        std::memcpy(dump.data() + kCaliHeaderSize + copy * planeBytes, from, planeBytes);
    }
    ReplaceDebugRawFile("CaliF.Raw", dump.data(), static_cast<uint32_t>(dump.size()));
}

bool SendGainBlock(IoObject &io, const uint16_t *pGains, uint32_t width)
{
    // For example a width of 2592 gives 5191 bytes, 0x1447, so byte 6 is 0x14.
    const uint32_t size = 2 * width + kGainBlockHead;
    std::vector<uint8_t> block(size, 0);
    block[6] = static_cast<uint8_t>(size >> 8);
    for (uint32_t i = 0; i < width; ++i)
        PutLE16(&block[kGainBlockHead + 2 * i], pGains[i]);
    return io.Send(block.data(), size, kDataTypeShadingGains);
}

bool RunCalibration(CScannerManagerScannerItem *pItem)
{
    IoObject &io = *pItem->pIoObject;
    CScanner &model = *pItem->pScanner;

    uint8_t raw[CalibrationHeader::kSize] = {};
    if (!io.Read(raw, sizeof raw, kDataTypeCalibration))
        return false;
    SCANPARAMETER_UNION deviceUnion;
    model.GetNewScanParameter(&deviceUnion);
    const SCANPARAMETER_VER200 &device = deviceUnion.Ver200;

    const CalibrationHeader h = CalibrationHeader::Parse(raw);
    // State 3 ends the step as a success with nothing read or sent.
    if (h.bState == CalibrationHeader::kNoCalibrationNeeded) {
        DbgPrintf(1, "=>There is no need to do calibration.");
        return true;
    }
    // The layout comes from the device: take only what can be laid out.
    if (h.wWidth == 0 || (h.bBytesPerSample != 1 && h.bBytesPerSample != 2)) {
        DbgPrintf(1, "Calibration header out of range: width=%d bytes per sample=%d", h.wWidth,
                  h.bBytesPerSample);
        return FailEngineStep(pItem, -QUIB_PARAMETER_CHECK_ERROR);
    }
    const bool colour = IsColourCalibration(model, device, h.bFlags);
    const uint32_t width = h.wWidth;
    const uint32_t columns = colour ? 3 * width : width;
    // Colour lines hold three colours each, so there are 3 x width columns over lines / 3 rows;
    // dataSize = width x bytes x lines covers both layouts.
    const uint32_t rows = colour ? h.bLines / 3u : h.bLines;
    const size_t dataSize = size_t{width} * h.bBytesPerSample * h.bLines;
    // The data READ takes a 32-bit length, lead bytes included.
    if (dataSize + kCalibrationDataLead > std::numeric_limits<uint32_t>::max())
        return FailEngineStep(pItem, -QUIB_PARAMETER_CHECK_ERROR);

    DbgPrintf(1, "Calibration data");
    std::vector<uint8_t> data;
    std::vector<uint32_t> averages;
    std::vector<uint16_t> gains;
    try {
        data.assign(dataSize + kCalibrationDataLead, 0);
    } catch (const std::bad_alloc &) {
        return FailEngineStep(pItem, -QUIB_ALLOCATE_MEMORY_FAILED);
    }
    // A failed READ returns false with the reason left in the transport, not in lStatus.
    if (!io.Read(data.data(), static_cast<uint32_t>(data.size()),
                 colour ? kDataTypeColourCalibration : kDataTypeGreyCalibration))
        return false;
    const uint8_t *samples = data.data() + kCalibrationDataLead;
    if (gdwDebugLevel > 1)
        DumpCalibrationData(h, colour, samples, static_cast<uint32_t>(dataSize));

    try {
        averages = CalibrationColumnAverages(samples, columns, rows, h.bBytesPerSample);
        gains.assign(columns, kGainOne);
    } catch (const std::bad_alloc &) {
        return FailEngineStep(pItem, -QUIB_ALLOCATE_MEMORY_FAILED);
    }
    if (colour) {
        // A first target of 0 computes nothing: the gains stay at 1.0.
        if (h.wTarget[0] != 0)
            for (uint32_t c = 0; c < columns; ++c)
                gains[(c % 3) * width + c / 3] = CalibrationGain(h.wTarget[c % 3], averages[c]);
    } else {
        // Filter 1 uses the first target, filter 3 the third and any other filter the second.
        const uint16_t target = device.ColorFilter == 1   ? h.wTarget[0]
                                : device.ColorFilter == 3 ? h.wTarget[2]
                                                          : h.wTarget[1];
        for (uint32_t c = 0; c < columns; ++c)
            gains[c] = CalibrationGain(target, averages[c]);
    }

    DbgPrintf(1, "Calibration send");
    // Three blocks only for colour data with the flag; otherwise only the first width gains are
    // sent.
    const bool threeBlocks = colour && (h.bFlags & CalibrationHeader::kFlagThreeBlocks) != 0;
    bool sent = SendGainBlock(io, gains.data(), width);
    if (threeBlocks) {
        // Sending stops at the first failed block.
        for (uint32_t plane = 1; plane < 3 && sent; ++plane)
            sent = SendGainBlock(io, gains.data() + plane * width, width);
    }
    if (gdwDebugLevel != 0) {
        if (!threeBlocks)
            gains.resize(width); // the one sent plane
        DumpGains(gains, width, threeBlocks);
    }
    // Endorser data are processed only after every block was sent.
    return sent && io.ProcessEndoserData();
}

} // namespace

CalibrationHeader CalibrationHeader::Parse(const uint8_t *pHeader)
{
    // Only these bytes of the 36-byte header are read; the words are in device byte order.
    CalibrationHeader h;
    h.wWidth = GetDeviceWORD(pHeader + 4);
    h.bBytesPerSample = pHeader[6];
    h.bLines = pHeader[7];
    h.bState = pHeader[8];
    h.bFlags = pHeader[9];
    h.wTarget[0] = GetDeviceWORD(pHeader + 13);
    h.wTarget[1] = GetDeviceWORD(pHeader + 15);
    h.wTarget[2] = GetDeviceWORD(pHeader + 17);
    return h;
}

// The trimmed mean of each column: sorting a column reproduces exactly
// what BubbleSort sets aside (the t / 2 smallest and the rest of
// t = (n - 1) / 3 from the top) in n log n instead of n x t.
std::vector<uint32_t> CalibrationColumnAverages(const uint8_t *pData, uint32_t columns, uint32_t rows,
                                                uint32_t bytesPerSample)
{
    // Every average starts at 1, so 0 rows give all 1.
    std::vector<uint32_t> averages(columns, 1);
    if (rows == 0)
        return averages;
    // For 10 rows: 3 trimmed, 1 from the bottom and 2 from the top, so rows 1..7 of the sorted
    // column are summed and divided by 7.
    const uint32_t trimmed = (rows - 1) / 3;
    const uint32_t low = trimmed / 2;
    const uint32_t high = trimmed - low;
    std::vector<uint16_t> column(rows);
    const size_t rowBytes = size_t{columns} * bytesPerSample;
    for (uint32_t c = 0; c < columns; ++c) {
        const uint8_t *p = pData + size_t{c} * bytesPerSample;
        for (uint32_t r = 0; r < rows; ++r, p += rowBytes)
            column[r] = bytesPerSample == 2 ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                                            : static_cast<uint16_t>(p[0] << 8);
        std::sort(column.begin(), column.end());
        uint32_t sum = 0;
        for (uint32_t r = low; r < rows - high; ++r)
            sum += column[r];
        const uint32_t average = sum / (rows - trimmed);
        // An average of 0 becomes 1 so CalibrationGain never divides by 0.
        averages[c] = average != 0 ? average : 1;
    }
    return averages;
}

uint16_t CalibrationGain(uint16_t target, uint32_t average)
{
    // For example target 0x300 and average 0xC000: 0xC0000000 / 0xC000 = 0x4000, a gain of 1.0; a
    // larger average is raised to 0x4000 and a smaller one is capped at 0xFFFF.
    const uint32_t gain = (static_cast<uint32_t>(target) << 22) / (average != 0 ? average : 1);
    return static_cast<uint16_t>(std::clamp<uint32_t>(gain, kGainOne, 0xFFFF));
}

bool DoCalibration(CScannerManagerScannerItem *pItem, const SCANPARAMETER_UNION *)
{
    EntryExitLog log("=>DoCalibration", "<=DoCalibration", EntryExitLog::Result::kRet);
    bool ok = false;
    // A bad_alloc escaping RunCalibration is turned into the memory failure status, and the result
    // is logged on exit.
    try {
        ok = RunCalibration(pItem);
    } catch (const std::bad_alloc &) {
        ok = FailEngineStep(pItem, -QUIB_ALLOCATE_MEMORY_FAILED);
    }
    return log.Return(ok);
}
