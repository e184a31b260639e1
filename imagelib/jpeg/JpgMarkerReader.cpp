// JFIF reader: the marker scanner and the header parse.
//
//   jpgReadJpegTag   next marker code from a position (fill bytes, APP2-15
//                    and COM skipped)
//   jpgReadJFIFInfo  fills a reset record from a stream: frame, tables,
//                    restart interval, densities, and the scan's entropy
//                    data split into one segment per restart interval
//
// Only baseline sequential, 8-bit, Huffman-coded frames with 1 or 3
// components in one interleaved scan are taken; other frame kinds answer
// JPGMsg_NotSupported, anything malformed JPGMsg_DamagedData. Every field
// is read inside its segment and every segment inside the data.
#include "jpeg/JpgMarkers.h"

#include <cstring>
#include <limits>

#include "jpeg/JpgByteOrder.h"
#include "jpeg/JpgTables.h"

namespace {

// Marker codes as jpgReadJpegTag returns them, that is the byte after 0xFF; RST0 to RST7 are taken
// as a range by IsRestart.
constexpr int kMarkerSOF0 = 0xC0;
constexpr int kMarkerDHT = 0xC4;
constexpr int kMarkerRST0 = 0xD0;
constexpr int kMarkerRST7 = 0xD7;
constexpr int kMarkerEOI = 0xD9;
constexpr int kMarkerSOS = 0xDA;
constexpr int kMarkerDQT = 0xDB;
constexpr int kMarkerDNL = 0xDC;
constexpr int kMarkerDRI = 0xDD;
constexpr int kMarkerAPP0 = 0xE0;
constexpr int kMarkerAPP1 = 0xE1;
constexpr int kMarkerCOM = 0xFE;

// TIFF tag numbers that ReadExifDensity looks for among the entries of the first directory; every
// other tag is passed over.
constexpr uint32_t kExifTagXResolution = 282;
constexpr uint32_t kExifTagYResolution = 283;
// The first segment of a scan with restart markers starts this large at
// most; later ones start at their predecessor's size. Both grow
// geometrically. A scan without restart interval is one segment, whose
// data (the scan's bytes less stuffing and markers) is at most what is left
// of the stream: it is sized so once and never grown, which spares a page
// a chain of ever larger blocks, each copied into the next.
constexpr int32_t kFirstSegmentCapacity = 64 * 1024;
// Kept below the int32_t maximum by kJpgSegmentSpare, so a capacity plus that spare still fits an
// int32_t.
constexpr int32_t kLargestSegmentCapacity = std::numeric_limits<int32_t>::max() - kJpgSegmentSpare;

// Frame markers other than SOF0, which the main loop rejects as soon as they are seen. 0xC4, 0xC8
// and 0xCC lie between the ranges and are left to the switch: 0xC4 is DHT, and the other two fall
// to the default branch and are ignored.
bool IsUnsupportedFrame(int c)
{
    return (c >= 0xC1 && c <= 0xC3) || (c >= 0xC5 && c <= 0xC7) || (c >= 0xC9 && c <= 0xCB) ||
           (c >= 0xCD && c <= 0xCF);
}

bool IsRestart(int c)
{
    return c >= kMarkerRST0 && c <= kMarkerRST7;
}

// The segment whose length word starts at pos: body [*pBody, *pEnd).
bool SegmentBounds(const uint8_t* d, size_t len, size_t pos, size_t* pBody, size_t* pEnd)
{
    // The length word counts its own two bytes, so 2 is the least valid value. Comparing against
    // len - pos rather than pos + segLen cannot overflow. Example: len 100, pos 90, length 12
    // gives 12 > 10, rejected.
    if (pos + 2 > len)
        return false;
    const size_t segLen = jpgGetWord(d + pos);
    if (segLen < 2 || segLen > len - pos)
        return false;
    *pBody = pos + 2;
    *pEnd = pos + segLen;
    return true;
}

// Logs the code and passes it back, so callers can write return Fail(x).
int32_t Fail(int32_t code)
{
    JPG_LOG(kJpgLogError, kJpgUnitDecoder, "Error!!MSGOut: %d\n", code);
    return code;
}

int32_t FailAllocate(size_t size)
{
    JPG_LOG(kJpgLogError, kJpgUnitDecoder, "Error!!MSGOut: %d, Allocate size: %d\n",
            JPGMsg_NoMemory, static_cast<int>(size));
    return JPGMsg_NoMemory;
}

int32_t FailAllocateSegment()
{
    JPG_LOG(kJpgLogError, kJpgUnitDecoder, "Error!!MSGOut: %d, Allocate ECS\n", JPGMsg_NoMemory);
    return JPGMsg_NoMemory;
}

// Reuses a table already allocated for this slot, or allocates one, and zeroes it either way, so a
// table redefined with the same id starts blank. On allocation failure the slot stays null and
// null is returned.
template <typename Table>
Table* TableSlot(Table** ppSlot)
{
    if (*ppSlot == nullptr)
        *ppSlot = static_cast<Table*>(jpgAllocateRetry(nullptr, sizeof(Table)));
    if (*ppSlot != nullptr)
        std::memset(*ppSlot, 0, sizeof(Table));
    return *ppSlot;
}

// The fixed part is six bytes (precision, two-byte lines, two-byte samples, component count), then
// three bytes per component, so Nf 3 needs 15. The component identifier byte is not kept:
// components are indexed in frame order. A zero line count passes here, because a DNL may supply
// it; the check comes after the marker loop.
int32_t ReadFrame(JPGJfifInfo* pInfo, const uint8_t* d, size_t body, size_t end)
{
    if (end - body < 6)
        return Fail(JPGMsg_DamagedData);
    const int precision = d[body];
    if (precision != 8)
        return Fail(JPGMsg_NotSupported);
    const int32_t lines = static_cast<int32_t>(jpgGetWord(d + body + 1));
    const int32_t samples = static_cast<int32_t>(jpgGetWord(d + body + 3));
    const int nf = d[body + 5];
    if (nf != 1 && nf != 3)
        return Fail(JPGMsg_NotSupported);
    if (end - body < 6 + 3 * static_cast<size_t>(nf))
        return Fail(JPGMsg_DamagedData);
    for (int c = 0; c < nf; ++c) {
        const uint8_t* p = d + body + 6 + 3 * c;  // identifier, sampling, Tq
        const int h = p[1] >> 4;
        const int v = p[1] & 15;
        if (h < 1 || h > 2 || v < 1 || v > 2)
            return Fail(JPGMsg_NotSupported);
        if (p[2] >= kJpgMaxTables)
            return Fail(JPGMsg_DamagedData);
        pInfo->H[c] = static_cast<uint8_t>(h);
        pInfo->V[c] = static_cast<uint8_t>(v);
        pInfo->Tq[c] = p[2];
    }
    pInfo->precision = precision;
    pInfo->height = lines;
    pInfo->width = samples;
    pInfo->components = nf;
    pInfo->frameMarker = kMarkerSOF0;
    return JPGMsg_Ok;
}

// One DHT segment may hold several tables, each a class/id byte, 16 code-length counts stored in
// bits[1..16], then count values. A class nibble of 0 selects the DC slot and any other value the
// AC slot. Example: counts summing to 12 take 1 + 16 + 12 = 29 bytes.
int32_t ReadHuffmanTables(JPGJfifInfo* pInfo, const uint8_t* d, size_t body, size_t end)
{
    size_t p = body;
    while (p < end) {
        const int tableClass = d[p] >> 4;
        const int id = d[p] & 15;
        ++p;
        if (id >= kJpgMaxTables || end - p < 17)
            return Fail(JPGMsg_DamagedData);
        JPGHuffTable* pTable = TableSlot(tableClass == 0 ? &pInfo->dc[id] : &pInfo->ac[id]);
        if (pTable == nullptr)
            return FailAllocate(sizeof(JPGHuffTable));
        int32_t count = 0;
        for (int l = 1; l <= 16; ++l) {
            pTable->bits[l] = d[p + l - 1];
            count += pTable->bits[l];
        }
        p += 16;
        // The sum is checked both against 256 and against the bytes left in the segment before the
        // values are copied.
        if (count > 256 || static_cast<size_t>(count) > end - p)
            return Fail(JPGMsg_DamagedData);
        pTable->count = count;
        std::memcpy(pTable->values, d + p, static_cast<size_t>(count));
        p += static_cast<size_t>(count);
    }
    return JPGMsg_Ok;
}

// Each table is exactly 65 bytes: a precision/id byte, then 64 one-byte values. A nonzero
// precision nibble (16-bit entries) is unsupported, and a body that is not a multiple of 65 is
// damaged. Values arrive in zigzag order and are stored in natural order.
int32_t ReadQuantTables(JPGJfifInfo* pInfo, const uint8_t* d, size_t body, size_t end)
{
    if ((end - body) % 65 != 0)
        return Fail(JPGMsg_DamagedData);
    for (size_t p = body; p < end; p += 65) {
        if ((d[p] >> 4) != 0)
            return Fail(JPGMsg_NotSupported);
        const int id = d[p] & 15;
        if (id >= kJpgMaxTables)
            return Fail(JPGMsg_DamagedData);
        JPGQuantTable* pTable = TableSlot(&pInfo->quant[id]);
        if (pTable == nullptr)
            return FailAllocate(sizeof(JPGQuantTable));
        for (int k = 0; k < 64; ++k)
            pTable->values[kJpgZigZagToNatural[k]] = d[p + 1 + k];
    }
    return JPGMsg_Ok;
}

// Version and units are skipped, and the two densities are read from body offsets 8 and 10. The
// 4-byte check guards the memcmp, and the 12-byte check covers the fields.
int32_t ReadJfifDensity(JPGJfifInfo* pInfo, const uint8_t* d, size_t body, size_t end)
{
    // "JFIF", NUL, version (2), units, x density, y density.
    if (end - body < 4 || std::memcmp(d + body, "JFIF", 4) != 0 || end - body < 12)
        return Fail(JPGMsg_DamagedData);
    pInfo->xResolution = static_cast<int32_t>(jpgGetWord(d + body + 8));
    pInfo->yResolution = static_cast<int32_t>(jpgGetWord(d + body + 10));
    return JPGMsg_Ok;
}

// Exif: the x and y resolution tags of the first directory. Answers
// JPGMsg_Ok, the soft failure JPGMsg_WrongSequence for a segment that is
// no Exif block (the parse goes on), or JPGMsg_DamagedData.
int32_t ReadExifDensity(JPGJfifInfo* pInfo, const uint8_t* d, size_t body, size_t end)
{
    // Both identifier forms are accepted; the byte after them starts the TIFF header, and all
    // offsets below are relative to it.
    static const uint8_t kExif0[6] = {'E', 'x', 'i', 'f', 0, 0};
    static const uint8_t kExifFF[6] = {'E', 'x', 'i', 'f', 0, 0xFF};
    if (end - body < 6 ||
        (std::memcmp(d + body, kExif0, 6) != 0 && std::memcmp(d + body, kExifFF, 6) != 0))
        return JPGMsg_WrongSequence;
    const size_t tiff = body + 6;
    const size_t tiffLen = end - tiff;
    if (tiffLen < 8)
        return Fail(JPGMsg_DamagedData);
    uint32_t (*getWord)(const uint8_t*);
    uint32_t (*getDWord)(const uint8_t*);
    // The byte-order mark picks the readers: "MM" big-endian, "II" little-endian. Every later word
    // and double word goes through them.
    if (std::memcmp(d + tiff, "MM\0\x2A", 4) == 0) {
        getWord = jpgGetWord;
        getDWord = jpgGetDWord;
    } else if (std::memcmp(d + tiff, "II\x2A\0", 4) == 0) {
        getWord = jpgGetWordIntel;
        getDWord = jpgGetDWordIntel;
    } else {
        return Fail(JPGMsg_DamagedData);
    }
    const size_t dir = getDWord(d + tiff + 4);
    // The directory offset must leave room inside the TIFF data for its two-byte entry count.
    if (dir > tiffLen || tiffLen - dir < 2)
        return Fail(JPGMsg_DamagedData);
    const size_t entries = getWord(d + tiff + dir);
    // Division avoids overflowing 12 * entries. Example: tiffLen 100, dir 8 allows (100 - 8 - 2) /
    // 12 = 7 entries at most.
    if ((tiffLen - dir - 2) / 12 < entries)
        return Fail(JPGMsg_DamagedData);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* e = d + tiff + dir + 2 + 12 * i;
        const uint32_t tag = getWord(e);
        if (tag != kExifTagXResolution && tag != kExifTagYResolution)
            continue;
        // The entry's value field is taken as an offset to a rational, two double words, and must
        // lie wholly inside the TIFF data.
        const size_t value = getDWord(e + 8);
        if (value > tiffLen || tiffLen - value < 8)
            return Fail(JPGMsg_DamagedData);
        const uint32_t numerator = getDWord(d + tiff + value);
        const uint32_t denominator = getDWord(d + tiff + value + 4);
        // A zero denominator keeps the numerator as is; otherwise the quotient is truncated.
        // Example: 144/2 gives 72, 150/2 gives 75.
        const uint32_t resolution = denominator == 0 ? numerator : numerator / denominator;
        if (tag == kExifTagXResolution)
            pInfo->xResolution = static_cast<int32_t>(resolution);
        else
            pInfo->yResolution = static_cast<int32_t>(resolution);
    }
    return JPGMsg_Ok;
}

// Only one interleaved scan is supported, so it must list as many components as the frame. The
// body is Ns, two bytes per component, then Ss, Se and Ah/Al. Table selectors are stored by
// position, and the component selector bytes are not compared with the frame. Only Ss 0, Se 63 and
// Ah/Al 0, a sequential scan, pass.
int32_t ReadScanHeader(JPGJfifInfo* pInfo, const uint8_t* d, size_t body, size_t end)
{
    if (end - body < 1)
        return Fail(JPGMsg_DamagedData);
    const int ns = d[body];
    if (ns != pInfo->components)
        return Fail(JPGMsg_NotSupported);
    if (end - body < 1 + 2 * static_cast<size_t>(ns) + 3)
        return Fail(JPGMsg_DamagedData);
    for (int c = 0; c < ns; ++c) {
        const uint8_t selectors = d[body + 2 + 2 * c];
        if ((selectors >> 4) >= kJpgMaxTables || (selectors & 15) >= kJpgMaxTables)
            return Fail(JPGMsg_DamagedData);
        pInfo->Td[c] = static_cast<uint8_t>(selectors >> 4);
        pInfo->Ta[c] = static_cast<uint8_t>(selectors & 15);
    }
    const uint8_t* spectral = d + body + 1 + 2 * ns;
    if (spectral[0] != 0 || spectral[1] != 63 || spectral[2] != 0)
        return Fail(JPGMsg_NotSupported);
    return JPGMsg_Ok;
}

bool AppendToSegment(JPGECS* pSegment, const uint8_t* p, size_t n)
{
    // Empty runs are not passed on, so jpgAppendECSBytes is only called with data.
    return n == 0 || jpgAppendECSBytes(pSegment, p, n);
}

int32_t OpenSegment(JPGJfifInfo* pInfo, size_t bytesLeft)
{
    // Without a restart interval the one segment may take up to the rest of the stream. With one,
    // the first segment starts at 64 KiB and each later one at its predecessor's length plus an
    // eighth. Example: a previous length of 8000 gives 9000. The SOS path clears cursor first, so
    // the first segment always takes the initial size. Either value is then capped at the bytes
    // left.
    int32_t capacity =
        pInfo->restartInterval == 0 ? kLargestSegmentCapacity : kFirstSegmentCapacity;
    if (pInfo->cursor != nullptr)
        capacity = pInfo->cursor->length + pInfo->cursor->length / 8;
    if (static_cast<size_t>(capacity) > bytesLeft)
        capacity = static_cast<int32_t>(bytesLeft);
    JPGECS* pSegment = jpgAppendECS(pInfo, 0);
    return pSegment != nullptr && jpgPresizeECS(pSegment, capacity) ? JPGMsg_Ok
                                                                    : FailAllocateSegment();
}

// Copies the entropy-coded data from *pPos into the segments, without
// stuffing and restart markers, one segment per restart interval. Stops
// in front of a DNL or EOI marker (left for the caller) or at the end.
int32_t SplitScanData(JPGJfifInfo* pInfo, const uint8_t* d, size_t len, size_t* pPos)
{
    // start marks the first byte not yet copied. Each branch copies [start, some end) and moves
    // start past what it dropped.
    size_t start = *pPos;
    size_t pos = start;
    for (;;) {
        const int c = jpgReadJpegTag(d, &pos, len);
        JPGECS* pSegment = pInfo->cursor;
        // jpgReadJpegTag leaves pos after the two marker bytes, so pos - 1 copies through the 0xFF
        // and drops the 0x00. Example: A B FF 00 C appends A B FF, and copying resumes at C.
        if (c == 0x00) {  // stuffed 0xFF 0x00: keep the 0xFF
            if (!AppendToSegment(pSegment, d + start, pos - 1 - start))
                return FailAllocateSegment();
            start = pos;
        } else if (IsRestart(c)) {
            // pos - 2 drops the restart marker itself.
            if (!AppendToSegment(pSegment, d + start, pos - 2 - start))
                return FailAllocateSegment();
            // A new segment opens only when the current one has data, so back-to-back restart
            // markers, or one straight after the scan header, add no empty segment.
            if (pSegment->length > 0) {
                const int32_t result = OpenSegment(pInfo, len - pos);
                if (result != JPGMsg_Ok)
                    return result;
            }
            start = pos;
        } else if (c == kMarkerDNL || c == kMarkerEOI) {
            if (!AppendToSegment(pSegment, d + start, pos - 2 - start))
                return FailAllocateSegment();
            *pPos = pos - 2;
            return JPGMsg_Ok;
        } else {
            // Another marker inside the scan, or the data ran out: keep the
            // bytes as they are and go on.
            if (c < 0)
                pos = len;
            if (!AppendToSegment(pSegment, d + start, pos - start))
                return FailAllocateSegment();
            JPG_LOG(kJpgLogError, kJpgUnitDecoder, "Error!!Damaged Jpeg data\n");
            start = pos;
            if (pos >= len) {
                *pPos = len;
                return JPGMsg_Ok;
            }
        }
    }
}

// A restart marker straight before EOI leaves an empty last segment;
// segments count the non-empty intervals.
void DropEmptyLastSegment(JPGJfifInfo* pInfo)
{
    // The list is singly linked, so the predecessor of cursor is found by walking from the head.
    // The first segment is never dropped.
    if (pInfo->segmentCount < 2 || pInfo->cursor == nullptr || pInfo->cursor->length != 0)
        return;
    JPGECS* pPrev = pInfo->segments;
    while (pPrev->next != pInfo->cursor)
        pPrev = pPrev->next;
    jpgFreeECS(pInfo->cursor);
    pPrev->next = nullptr;
    pInfo->cursor = pPrev;
    --pInfo->segmentCount;
}

// Decode mode: every table a component selects must exist; the tables are
// prepared once each and the segments indexed for the strip decoder.
int32_t PrepareForDecoding(JPGJfifInfo* pInfo)
{
    // A single empty segment means the scan carried no data.
    if (!pInfo->sawScan)
        return Fail(JPGMsg_DamagedData);
    if (pInfo->segmentCount == 1 && pInfo->segments->length == 0)
        return Fail(JPGMsg_DamagedData);
    // The Done flags build a table shared by several components once. Example: if Cb and Cr both
    // use quantisation table 1, it is built for Cb only. Shift 12 matches what the IDCT
    // multipliers expect.
    bool quantDone[kJpgMaxTables] = {};
    bool dcDone[kJpgMaxTables] = {};
    bool acDone[kJpgMaxTables] = {};
    // Selectors may point at slots no DQT or DHT ever filled, so every slot is checked for null
    // before it is built.
    for (int c = 0; c < pInfo->components; ++c) {
        const int tq = pInfo->Tq[c], td = pInfo->Td[c], ta = pInfo->Ta[c];
        if (tq >= kJpgMaxTables || td >= kJpgMaxTables || ta >= kJpgMaxTables ||
            pInfo->quant[tq] == nullptr || pInfo->dc[td] == nullptr || pInfo->ac[ta] == nullptr)
            return Fail(JPGMsg_DamagedData);
        int32_t result = JPGMsg_Ok;
        if (!quantDone[tq])
            result = jpgBuildQuantTb(pInfo->quant[tq], 12);
        if (result == JPGMsg_Ok && !dcDone[td])
            result = jpgBuildHuffTb(pInfo->dc[td]);
        // The fast AC table is built only after its Huffman table built without error.
        if (result == JPGMsg_Ok && !acDone[ta]) {
            result = jpgBuildHuffTb(pInfo->ac[ta]);
            if (result == JPGMsg_Ok)
                jpgBuildAcFastTable(pInfo->ac[ta]);
        }
        if (result != JPGMsg_Ok)
            return Fail(result);
        quantDone[tq] = dcDone[td] = acDone[ta] = true;
    }
    // The index holds the segments in list order, sized by segmentCount, and cursor is rewound to
    // the head for decoding.
    const size_t indexSize = sizeof(JPGECS*) * static_cast<size_t>(pInfo->segmentCount);
    pInfo->segmentIndex = static_cast<JPGECS**>(jpgAllocateRetry(nullptr, indexSize));
    if (pInfo->segmentIndex == nullptr)
        return FailAllocate(indexSize);
    int32_t i = 0;
    for (JPGECS* p = pInfo->segments; p != nullptr; p = p->next)
        pInfo->segmentIndex[i++] = p;
    pInfo->cursor = pInfo->segments;
    return JPGMsg_Ok;
}

}  // namespace

// memchr finds the next 0xFF. A 0xFF in the last byte ends the search, and in a run of fill bytes
// only the last 0xFF is taken as the prefix. Stuffed 0x00 and restart codes are returned like any
// marker, for the caller to tell apart.
int jpgReadJpegTag(const uint8_t* pData, size_t* pPos, size_t len)
{
    size_t p = *pPos;
    while (p < len) {
        const void* pFF = std::memchr(pData + p, 0xFF, len - p);
        if (pFF == nullptr)
            break;
        p = static_cast<size_t>(static_cast<const uint8_t*>(pFF) - pData);
        if (p + 1 >= len)
            break;
        const int c = pData[p + 1];
        if (c == 0xFF) {  // fill byte
            ++p;
            continue;
        }
        // APP2 to APP15 and COM are skipped by their length word. Example: FF FE 00 10 at p
        // resumes the search at p + 18. A length reaching the end, or a header cut short, returns
        // the code with the position set to the end.
        if ((c >= 0xE2 && c <= 0xEF) || c == kMarkerCOM) {
            if (p + 4 > len) {
                *pPos = len;
                return c;
            }
            const size_t skip = 2 + jpgGetWord(pData + p + 2);
            if (skip >= len - p) {
                *pPos = len;
                return c;
            }
            p += skip;
            continue;
        }
        *pPos = p + 2;
        return c;
    }
    *pPos = len;
    return -1;
}

int32_t jpgReadJFIFInfo(JPGJfifInfo* pInfo, const uint8_t* pJFIF, uint32_t ulJFIFSize,
                        bool bHeaderOnly)
{
    JPG_LOG(kJpgLogTables, kJpgUnitDecoder, "In\n");
    // A null record is a parameter error, but null or empty data counts as damage.
    if (pInfo == nullptr)
        return Fail(JPGMsg_BadParameter);
    if (pJFIF == nullptr || ulJFIFSize == 0)
        return Fail(JPGMsg_DamagedData);

    const uint8_t* d = pJFIF;
    const size_t len = ulJFIFSize;
    size_t pos = 0;
    int32_t result = JPGMsg_Ok;
    bool done = false;
    while (!done && pos < len) {
        const int c = jpgReadJpegTag(d, &pos, len);
        if (c < 0)
            return Fail(JPGMsg_DamagedData);
        if (IsUnsupportedFrame(c))
            return Fail(JPGMsg_NotSupported);
        // Only these markers carry a length word that is read here. Their bounds are checked
        // before any handler runs, and after it pos moves to the segment's end.
        const bool hasSegment = c == kMarkerSOF0 || c == kMarkerDHT || c == kMarkerDQT ||
                                c == kMarkerDRI || c == kMarkerDNL || c == kMarkerAPP0 ||
                                c == kMarkerAPP1 || c == kMarkerSOS;
        size_t body = 0, end = 0;
        if (hasSegment && !SegmentBounds(d, len, pos, &body, &end))
            return Fail(JPGMsg_DamagedData);
        int32_t step = JPGMsg_Ok;
        switch (c) {
        case kMarkerSOF0:
            step = ReadFrame(pInfo, d, body, end);
            break;
        case kMarkerDHT:
            step = ReadHuffmanTables(pInfo, d, body, end);
            break;
        case kMarkerDQT:
            step = ReadQuantTables(pInfo, d, body, end);
            break;
        case kMarkerDRI:
            if (end - body < 2)
                return Fail(JPGMsg_DamagedData);
            pInfo->restartInterval = static_cast<int32_t>(jpgGetWord(d + body));
            break;
        case kMarkerDNL:
            if (end - body < 2)
                return Fail(JPGMsg_DamagedData);
            pInfo->height = static_cast<int32_t>(jpgGetWord(d + body));
            break;
        case kMarkerAPP0:
            step = ReadJfifDensity(pInfo, d, body, end);
            break;
        case kMarkerAPP1:
            step = ReadExifDensity(pInfo, d, body, end);
            // A non-Exif APP1 only records DamagedData in result and the parse goes on. A later
            // EOI resets result to Ok, and PrepareForDecoding overwrites it, so the code reaches
            // the caller only in header-only mode when no EOI was found.
            if (step == JPGMsg_WrongSequence) {  // not Exif: noted, skipped
                JPG_LOG(kJpgLogError, kJpgUnitDecoder, "Error!!MSGOut: %d\n", JPGMsg_DamagedData);
                result = JPGMsg_DamagedData;
                step = JPGMsg_Ok;
            }
            break;
        case kMarkerSOS:
            step = ReadScanHeader(pInfo, d, body, end);
            if (step != JPGMsg_Ok)
                break;
            // A further SOS frees the segments of any earlier scan, so only the last scan's data
            // is kept.
            jpgFreeECS(pInfo->segments);
            pInfo->segments = pInfo->cursor = nullptr;
            pInfo->segmentCount = 0;
            pInfo->sawScan = true;
            // The scan data starts right after the scan header. SplitScanData leaves pos at the
            // DNL or EOI, or at the end, and end = pos keeps the assignment below from skipping
            // that marker.
            step = OpenSegment(pInfo, len - end);
            if (step == JPGMsg_Ok) {
                pos = end;
                step = SplitScanData(pInfo, d, len, &pos);
            }
            end = pos;
            break;
        case kMarkerEOI:
            result = JPGMsg_Ok;
            done = true;
            break;
        default:
            // A restart marker reached here, for example after a DNL, continues the split into the
            // current scan's segments. Before any scan it is damage. An empty current segment is
            // reused rather than followed by a new one.
            if (IsRestart(c)) {
                if (!pInfo->sawScan)
                    return Fail(JPGMsg_DamagedData);
                if (pInfo->cursor->length > 0) {
                    step = OpenSegment(pInfo, len - pos);
                    if (step != JPGMsg_Ok)
                        return step;
                }
                step = SplitScanData(pInfo, d, len, &pos);
                end = pos;
            }
            // Other markers are ignored.
            break;
        }
        if (step != JPGMsg_Ok)
            return step;
        if (hasSegment || IsRestart(c))
            pos = end;
    }

    // precision is still 0 when no frame was read. Height must be nonzero by now, from the frame
    // or a DNL.
    if (pInfo->components < 1 || pInfo->precision < 8 || pInfo->width < 1 || pInfo->height < 1)
        return Fail(JPGMsg_DamagedData);
    if (pInfo->components == 1) {
        // A single-component scan is non-interleaved: one block per MCU
        // whatever the frame's sampling factors say.
        pInfo->H[0] = pInfo->V[0] = 1;
    }
    // The MCU spans the largest sampling factors, and each component's repeat is the ratio to
    // them. Example: Y 2x2 with Cb and Cr 1x1 gives a 16x16 MCU, a repeat of 1x1 for Y and 2x2 for
    // chroma. Factors are only 1 or 2, so the division is exact.
    int maxH = 1, maxV = 1;
    for (int c = 0; c < pInfo->components; ++c) {
        maxH = pInfo->H[c] > maxH ? pInfo->H[c] : maxH;
        maxV = pInfo->V[c] > maxV ? pInfo->V[c] : maxV;
    }
    pInfo->mcuWidth = 8 * maxH;
    pInfo->mcuHeight = 8 * maxV;
    for (int c = 0; c < pInfo->components; ++c) {
        pInfo->repH[c] = static_cast<uint8_t>(maxH / pInfo->H[c]);
        pInfo->repV[c] = static_cast<uint8_t>(maxV / pInfo->V[c]);
    }
    // Dropped before PrepareForDecoding sizes the index from segmentCount.
    DropEmptyLastSegment(pInfo);

    // Header-only reads build no tables and no index, and return the parse's own result.
    if (!bHeaderOnly)
        result = PrepareForDecoding(pInfo);
    JPG_LOG(kJpgLogTables, kJpgUnitDecoder, "MSGOut: %d\n", result);
    return result;
}
