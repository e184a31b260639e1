// JFIF writer.
//
// Index: KWJFIFWrite (append and finish), KWJFIFFree, KWJFIFGetDRI,
// PutWordBuffer, AnalyzeKWJFIFWriterErr.
//
// Method: the buffer starts with a kJfifHeaderReserve-byte reserve and the
// collected data follows it, always ending in EOI (FF D9). A later
// transfer replaces that EOI by a restart marker (with a restart interval)
// or drops it. Finishing builds the header right in front of the data:
// the writer's own SOI/APP0/COM (and DRI) before a kept scanner header, a
// whole baseline header before bare entropy data, or the JBIG bi-level
// image header before 1-bit data.
#include "pipeline/JfifWriter.h"

#include "pipeline/JpegScannerHeader.h"
#include "pipeline/JpegStandardTables.h"
#include "support/DriverLine.h"

#include <kwdriver.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int64_t kMiB = 1024 * 1024;
constexpr int64_t kGrowthStep = 2 * kMiB;
constexpr int64_t kEmptyFirstBuffer = 6 * kMiB;
constexpr int64_t kMinimumFirstBuffer = 4 * kMiB;
constexpr int64_t kBlocksPerSizeStep = 135000;
constexpr int64_t kDefaultHeightBlocks = 256;
// Sizes are 32-bit in the record and in the delivery to the application.
constexpr int64_t kMaximumBuffer = 0x7FF00000;
constexpr int kAllocationAttempts = 100;
constexpr auto kAllocationPause = std::chrono::microseconds(10);

constexpr uint8_t kEoi[2] = {0xFF, 0xD9};
constexpr uint8_t kRestartMarkerBase = 0xD0;

// The 54-byte text of the COM segment.
constexpr char kCommentBanner[] = "QTX series document scanner driver - JFIF writer v1.00";
static_assert(sizeof(kCommentBanner) - 1 == 54, "COM banner is 54 bytes");

constexpr size_t kJbigHeaderSize = 20;

uint8_t* AllocateWithRetry(int64_t size)
{
    for (int attempt = 0; attempt < kAllocationAttempts; ++attempt) {
        if (void* p = std::malloc(static_cast<size_t>(size)))
            return static_cast<uint8_t*>(p);
        std::this_thread::sleep_for(kAllocationPause);
    }
    return nullptr;
}

int64_t CeilDiv(int64_t value, int64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

bool EndsWithEoi(const uint8_t* data, int64_t length)
{
    return length >= 2 && data[length - 2] == kEoi[0] && data[length - 1] == kEoi[1];
}

// Appends bytes to a fixed array; the builders never exceed it.
class SegmentWriter {
public:
    explicit SegmentWriter(uint8_t* out) : out_(out) {}
    void Byte(uint8_t b) { out_[n_++] = b; }
    void Word(uint32_t w)
    {
        PutWordBuffer(static_cast<uint16_t>(w), out_ + n_);
        n_ += 2;
    }
    void Bytes(const void* p, size_t len)
    {
        std::memcpy(out_ + n_, p, len);
        n_ += len;
    }
    void Marker(uint8_t m, size_t segmentLength)
    {
        Byte(0xFF);
        Byte(m);
        Word(static_cast<uint32_t>(segmentLength));
    }
    size_t size() const { return n_; }

private:
    uint8_t* out_;
    size_t n_ = 0;
};

void WriteSoiApp0Com(SegmentWriter& w, const _JFIF& jfif)
{
    w.Byte(0xFF);
    w.Byte(0xD8);
    w.Marker(0xE0, 16);
    w.Bytes("JFIF", 5);  // with its terminating zero
    w.Byte(1);           // version 1.00
    w.Byte(0);
    w.Byte(1);  // densities in dots per inch
    w.Word(static_cast<uint32_t>(jfif.xDensity));
    w.Word(static_cast<uint32_t>(jfif.yDensity));
    w.Byte(0);  // no thumbnail
    w.Byte(0);
    w.Marker(0xFE, 2 + sizeof(kCommentBanner) - 1);
    w.Bytes(kCommentBanner, sizeof(kCommentBanner) - 1);
}

void WriteDri(SegmentWriter& w, int32_t interval)
{
    w.Marker(0xDD, 4);
    w.Word(static_cast<uint32_t>(interval));
}

void WriteDqt(SegmentWriter& w, uint8_t id, const uint8_t* natural)
{
    w.Marker(0xDB, 2 + 1 + 64);
    w.Byte(id);
    for (int k = 0; k < 64; ++k)
        w.Byte(natural[kJpegZigzagToNatural[k]]);
}

void WriteDht(SegmentWriter& w, uint8_t classAndId, const uint8_t* counts, const uint8_t* symbols)
{
    const size_t n = JpegHuffmanSymbolCount(counts);
    w.Marker(0xC4, 2 + 1 + 16 + n);
    w.Byte(classAndId);
    w.Bytes(counts, 16);
    w.Bytes(symbols, n);
}

// Sampling byte of the first colour component by subsampling, or 0.
uint8_t FirstComponentSampling(int32_t subsampling)
{
    switch (subsampling) {
    case 0:
        return 0x11;
    case 1:
        return 0x21;
    case 2:
        return 0x12;
    case 3:
        return 0x22;
    default:
        return 0;
    }
}

int32_t SubsamplingOfSampling(uint8_t sampling, int32_t current)
{
    switch (sampling) {
    case 0x11:
        return 0;
    case 0x21:
        return 1;
    case 0x12:
        return 2;
    case 0x22:
        return 3;
    default:
        return current;
    }
}

// Makes room for `need` bytes of collected data (reserve included).
int EnsureCapacity(_JFIF* jfif, int64_t need)
{
    if (need <= jfif->bufferSize)
        return kJfifOk;
    if (jfif->buffer == nullptr)
        return kJfifBadData;
    // Grow by one step, but always far enough for this append.
    int64_t newSize = static_cast<int64_t>(jfif->bufferSize) + kGrowthStep;
    if (newSize < need + kGrowthStep)
        newSize = need + kGrowthStep;
    if (newSize > kMaximumBuffer)
        return kJfifNoMemory;
    uint8_t* fresh = AllocateWithRetry(newSize);
    if (fresh == nullptr)
        return kJfifNoMemory;
    std::memcpy(fresh, jfif->buffer, static_cast<size_t>(jfif->length));
    std::free(jfif->buffer);
    jfif->buffer = fresh;
    jfif->output = fresh;
    jfif->bufferSize = static_cast<int32_t>(newSize);
    return kJfifOk;
}

// Blocks of 8 x 8 pixels the first-buffer estimate counts. A writer that
// takes any height counts every height, as (x + 7) / 8 each (an unknown
// height of -1 gives none); a negative count counts as none. One that
// refuses sizes beyond 65535 takes 256 height blocks outside 32..65535.
int64_t EstimatedBlocks(int32_t width, int32_t height)
{
    if constexpr (kJfifTakesAnyHeight) {
        const int64_t blocks =
            ((static_cast<int64_t>(width) + 7) / 8) * ((static_cast<int64_t>(height) + 7) / 8);
        return blocks < 0 ? 0 : blocks;
    } else {
        const int64_t heightBlocks =
            (height >= 32 && height <= 65535) ? CeilDiv(height, 8) : kDefaultHeightBlocks;
        return CeilDiv(width, 8) * heightBlocks;
    }
}

int AllocateFirstBuffer(_JFIF* jfif, int32_t size)
{
    const int64_t bufferSize = JfifFirstBufferSize(jfif->width, jfif->height, size);
    uint8_t* buffer = AllocateWithRetry(bufferSize);
    if (buffer == nullptr)
        return kJfifNoMemory;
    jfif->buffer = buffer;
    jfif->output = buffer;
    jfif->bufferSize = static_cast<int32_t>(bufferSize);
    jfif->length = 0;
    return kJfifOk;
}

// Copies the kept header segments behind the reserve and takes the
// image values from the scanner's SOF0.
void KeepScannerHeader(_JFIF* jfif, const uint8_t* data, const JpegScannerHeader& header)
{
    for (size_t i = 0; i < header.keptCount; ++i) {
        const JpegByteSpan& seg = header.kept[i];
        const int32_t at = jfif->length;
        std::memcpy(jfif->buffer + at, data + seg.offset, seg.length);
        if (header.hasSof0 && header.sof0HeightOffset >= seg.offset &&
            header.sof0HeightOffset < seg.offset + seg.length)
            jfif->sof0HeightPosition =
                at + static_cast<int32_t>(header.sof0HeightOffset - seg.offset);
        if (header.hasDri && header.driValueOffset >= seg.offset &&
            header.driValueOffset < seg.offset + seg.length)
            jfif->driPosition = at + static_cast<int32_t>(header.driValueOffset - seg.offset);
        jfif->length += static_cast<int32_t>(seg.length);
    }
    if (header.hasSof0) {
        jfif->bits = header.sof0Components * header.sof0Precision;
        jfif->subsampling =
            header.sof0Components == 1
                ? 0
                : SubsamplingOfSampling(header.sof0FirstSampling, jfif->subsampling);
        jfif->width = header.sof0Width;
        jfif->deviceHeight = header.sof0Height;
        if (jfif->restartInterval == 0)
            jfif->height = header.sof0Height;
    }
}

int AppendTransfer(_JFIF* jfif, const uint8_t* data, int32_t size)
{
    const int64_t reserve = jfif->length == 0 ? kJfifHeaderReserve : 0;
    const int64_t need = static_cast<int64_t>(jfif->length) + reserve + size + sizeof(kEoi);
    const int rc = EnsureCapacity(jfif, need);
    if (rc != kJfifOk)
        return rc;

    const uint8_t* source = data;
    size_t sourceLength = static_cast<size_t>(size);
    JpegScannerHeader header;
    if (jfif->length == 0) {
        const bool scannerHeader =
            size > 3 && JpegStartsWithHeader(data, static_cast<size_t>(size));
        if (scannerHeader && !ParseJpegScannerHeader(data, static_cast<size_t>(size), header))
            return kJfifBadData;
        std::memset(jfif->buffer, 0, kJfifHeaderReserve);
        jfif->length = kJfifHeaderReserve;
        if (scannerHeader) {
            jfif->headerPresent = 1;
            KeepScannerHeader(jfif, data, header);
            source = data + header.entropy.offset;
            sourceLength = header.entropy.length;
        }
    } else {
        if (JpegStartsWithHeader(data, static_cast<size_t>(size))) {
            if (!ParseJpegScannerHeader(data, static_cast<size_t>(size), header))
                return kJfifBadData;
            source = data + header.entropy.offset;
            sourceLength = header.entropy.length;
        }
        // The joint: the EOI of what was collected becomes a restart
        // marker, or goes.
        if (EndsWithEoi(jfif->buffer, jfif->length)) {
            if (jfif->restartInterval != 0 && jfif->restartCount > 0)
                jfif->buffer[jfif->length - 1] =
                    static_cast<uint8_t>(kRestartMarkerBase + ((jfif->restartCount - 1) % 8));
            else
                jfif->length -= 2;
        }
    }

    std::memcpy(jfif->buffer + jfif->length, source, sourceLength);
    jfif->length += static_cast<int32_t>(sourceLength);
    if (!EndsWithEoi(source, static_cast<int64_t>(sourceLength))) {
        std::memcpy(jfif->buffer + jfif->length, kEoi, sizeof(kEoi));
        jfif->length += 2;
    }
    if (jfif->restartInterval != 0)
        jfif->restartCount += 1;
    return kJfifOk;
}

// The restart interval to write: the record's, or the MCU count of the
// scanner's strip. Returns kJfifOk or the failing result.
int ResolveRestartInterval(_JFIF* jfif, int32_t& interval)
{
    interval = jfif->restartInterval;
    if (jfif->deviceHeight > 0) {
        int32_t count = 0;
        const int rc =
            KWJFIFGetDRI(jfif->subsampling, jfif->bits, jfif->width, jfif->deviceHeight, &count);
        if (rc == kJfifOk && count > 0)
            interval = count;
        else if (interval < 0)
            return rc;
    }
    // Restart markers are in the data: a stream without a valid interval
    // for them would not decode.
    if (interval < 1 || interval > 65535)
        return kJfifRangeError;
    return kJfifOk;
}

void PlaceFront(_JFIF* jfif, const uint8_t* front, size_t frontLength)
{
    uint8_t* start = jfif->buffer + kJfifHeaderReserve - frontLength;
    std::memcpy(start, front, frontLength);
    jfif->output = start;
    jfif->length = jfif->length - kJfifHeaderReserve + static_cast<int32_t>(frontLength);
}

int FinishWithScannerHeader(_JFIF* jfif)
{
    uint8_t front[kJfifHeaderReserve];
    SegmentWriter w(front);
    WriteSoiApp0Com(w, *jfif);

    const bool restarted = jfif->restartInterval != 0 && jfif->restartCount > 1;
    int32_t interval = 0;
    bool keptDriIsZero = false;
    if (restarted && jfif->driPosition > 0) {
        const uint8_t* v = jfif->buffer + jfif->driPosition;
        keptDriIsZero = v[0] == 0 && v[1] == 0;
    }
    if (restarted && (jfif->driPosition <= 0 || keptDriIsZero)) {
        const int rc = ResolveRestartInterval(jfif, interval);
        if (rc != kJfifOk)
            return rc;
        jfif->restartInterval = interval;
    }

    if (jfif->height > 0 && jfif->sof0HeightPosition > 0)
        PutWordBuffer(static_cast<uint16_t>(jfif->height), jfif->buffer + jfif->sof0HeightPosition);
    if (restarted && jfif->driPosition <= 0)
        WriteDri(w, interval);
    else if (restarted && keptDriIsZero)
        PutWordBuffer(static_cast<uint16_t>(interval), jfif->buffer + jfif->driPosition);
    PlaceFront(jfif, front, w.size());
    return kJfifOk;
}

int FinishBilevel(_JFIF* jfif)
{
    if (EndsWithEoi(jfif->buffer + kJfifHeaderReserve, jfif->length - kJfifHeaderReserve))
        jfif->length -= 2;
    uint8_t bih[kJbigHeaderSize] = {};
    bih[0] = 0;  // DL
    bih[1] = 0;  // D
    bih[2] = 1;  // P
    bih[3] = 0;  // reserved
    const uint32_t xd = static_cast<uint32_t>(jfif->width);
    const uint32_t yd = static_cast<uint32_t>(jfif->height);
    const uint32_t l0 = 128;
    const uint32_t fields[3] = {xd, yd, l0};
    for (int i = 0; i < 3; ++i) {
        PutWordBuffer(static_cast<uint16_t>(fields[i] >> 16), bih + 4 + 4 * i);
        PutWordBuffer(static_cast<uint16_t>(fields[i]), bih + 6 + 4 * i);
    }
    bih[16] = 16;    // MX
    bih[17] = 0;     // MY
    bih[18] = 0;     // order
    bih[19] = 0x40;  // options
    PlaceFront(jfif, bih, sizeof(bih));
    return kJfifOk;
}

int FinishWithWriterHeader(_JFIF* jfif)
{
    const bool colour = jfif->bits == 24;
    if (jfif->luminanceTable == nullptr)
        return kJfifBadArgument;
    const uint8_t sampling = FirstComponentSampling(jfif->subsampling);
    if (colour && sampling == 0)
        return kJfifBadArgument;
    if (jfif->restartInterval < 0)
        return kJfifRangeError;  // nothing to compute it from without a scanner header

    uint8_t header[kJfifHeaderReserve];
    SegmentWriter w(header);
    WriteSoiApp0Com(w, *jfif);
    if (colour && jfif->chrominanceTable != nullptr)
        WriteDqt(w, 1, jfif->chrominanceTable);
    WriteDqt(w, 0, jfif->luminanceTable);

    const uint8_t components = colour ? 3 : 1;
    w.Marker(0xC0, 8 + 3 * components);
    w.Byte(8);
    w.Word(static_cast<uint32_t>(jfif->height));
    w.Word(static_cast<uint32_t>(jfif->width));
    w.Byte(components);
    if (colour) {
        const uint8_t comps[9] = {1, sampling, 0, 2, 0x11, 1, 3, 0x11, 1};
        w.Bytes(comps, sizeof(comps));
    } else {
        const uint8_t comp[3] = {1, 0x11, 0};
        w.Bytes(comp, sizeof(comp));
    }

    WriteDht(w, 0x00, bDHT_Y_DC_L, bDHT_Y_DC_V);
    WriteDht(w, 0x10, bDHT_Y_AC_L, bDHT_Y_AC_V);
    if (colour) {
        WriteDht(w, 0x01, bDHT_C_DC_L, bDHT_C_DC_V);
        WriteDht(w, 0x11, bDHT_C_AC_L, bDHT_C_AC_V);
    }
    if (jfif->restartInterval > 0)
        WriteDri(w, jfif->restartInterval);

    if (colour) {
        const uint8_t sos[10] = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 0x3F, 0};
        w.Marker(0xDA, 2 + sizeof(sos));
        w.Bytes(sos, sizeof(sos));
    } else {
        const uint8_t sos[6] = {1, 1, 0x00, 0, 0x3F, 0};
        w.Marker(0xDA, 2 + sizeof(sos));
        w.Bytes(sos, sizeof(sos));
    }
    PlaceFront(jfif, header, w.size());
    return kJfifOk;
}

int Finish(_JFIF* jfif)
{
    if (jfif->length < kJfifHeaderReserve)
        return kJfifBadData;
    if (jfif->headerPresent)
        return FinishWithScannerHeader(jfif);
    switch (jfif->bits) {
    case 1:
        return FinishBilevel(jfif);
    case 8:
    case 24:
        return FinishWithWriterHeader(jfif);
    default:
        return kJfifBadArgument;
    }
}

}  // namespace

int64_t JfifFirstBufferSize(int32_t width, int32_t height, int32_t size)
{
    if (size <= 0)
        return kEmptyFirstBuffer;
    // The estimate only saves growth steps; never ask for more than a
    // stream can hold (the append still gets what it needs). Blocks of up
    // to 2^56 times a 31-bit size would pass 64 bits: saturate first.
    const int64_t steps = EstimatedBlocks(width, height) / kBlocksPerSizeStep + 1;
    if (steps > (kMaximumBuffer - kGrowthStep) / size)
        return kMaximumBuffer;
    return std::clamp(size * steps + kGrowthStep, kMinimumFirstBuffer, kMaximumBuffer);
}

int KWJFIFWrite(_JFIF* jfif, const uint8_t* data, int32_t size, int32_t finish)
{
    if (finish < 0 || jfif == nullptr)
        return kJfifBadArgument;
    // A writer that takes any height also wraps pages whose height is still
    // unknown (-1).
    if (!kJfifTakesAnyHeight &&
        (jfif->width < 1 || jfif->width > 65535 || jfif->height < 0 || jfif->height > 65535))
        return kJfifBadArgument;
    if (jfif->restartInterval < -1 || jfif->restartInterval > 65535)
        return kJfifRangeError;
    if (size < 0 || (size > 0 && data == nullptr))
        return kJfifBadArgument;
    // A finished stream has moved its output in front of the reserve.
    if (jfif->buffer != nullptr && jfif->output != jfif->buffer)
        return kJfifBadArgument;

    if (jfif->buffer == nullptr) {
        const int rc = AllocateFirstBuffer(jfif, size);
        if (rc != kJfifOk)
            return rc;
    }
    if (size > 0) {
        const int rc = AppendTransfer(jfif, data, size);
        if (rc != kJfifOk)
            return rc;
    }
    return finish ? Finish(jfif) : kJfifOk;
}

void KWJFIFFree(_JFIF* jfif)
{
    if (jfif == nullptr)
        return;
    std::free(jfif->buffer);
    std::memset(jfif, 0, sizeof(*jfif));
}

int KWJFIFGetDRI(int32_t subsampling, int32_t bits, int32_t width, int32_t height, int32_t* count)
{
    if (bits == 1) {
        if (count != nullptr)
            *count = 0;
        return kJfifBilevelRestart;
    }
    if ((bits != 8 && bits != 24) || width <= 0 || height <= 0 || count == nullptr ||
        height % 16 != 0) {
        if (count != nullptr)
            *count = 0;
        return kJfifBadArgument;
    }
    int64_t mcus;
    if (bits == 8 || subsampling == 0) {
        mcus = CeilDiv(height, 8) * CeilDiv(width, 8);
    } else if (subsampling == 1) {
        mcus = CeilDiv(height, 8) * CeilDiv(width, 16);
    } else if (subsampling == 2) {
        mcus = CeilDiv(height, 16) * CeilDiv(width, 8);
    } else if (subsampling == 3) {
        mcus = CeilDiv(height, 16) * CeilDiv(width, 16);
    } else {
        *count = 0;
        return kJfifBadArgument;
    }
    // Widths and heights up to 2^31 give at most 2^56 MCUs; keep the
    // stored count meaningful for the 32-bit field.
    *count = mcus > INT32_MAX ? INT32_MAX : static_cast<int32_t>(mcus);
    return mcus <= 65535 ? kJfifOk : kJfifRangeError;
}

void PutWordBuffer(uint16_t value, uint8_t* destination)
{
    destination[0] = static_cast<uint8_t>(value >> 8);
    destination[1] = static_cast<uint8_t>(value);
}

int32_t AnalyzeKWJFIFWriterErr(int result)
{
    switch (result) {
    case -1:
    case -3:
    case -8:
        return -QUIB_PARAMETER_CHECK_ERROR;
    case -2:
    case -4:
    case -7:
        return -QUIB_UNKNOW_ERROR;
    case -5:
    case -6:
        return -QUIB_ALLOCATE_MEMORY_FAILED;
    default:
        return QUIB_SUCCESS;
    }
}
