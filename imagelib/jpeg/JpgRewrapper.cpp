// The JFIF stream re-wrapper: glues the JPEG pieces a device delivers strip
// by strip into one JFIF stream.
//
//   jpgJFIFWrite    append a piece; the final call puts the header in front
//   jpgJFIFGetDRI   MCUs in a number of lines
//   jpgJFIFFree     release the record's buffer
//
// Method: the pieces' scan data is held 1024 bytes behind the buffer's
// start, so the header can be placed in front without moving the data. A
// first piece that is a complete JFIF stream keeps its header (less APP0,
// APP1 and COM: copy-header mode); bare scan data gets a header built from
// the record (build mode). Each piece's end marker becomes the restart
// marker before the next piece when a restart interval is set, else the
// pieces' data are simply joined.
#include "jpeg/JpgRewrapper.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "jpeg/JpgByteOrder.h"
#include "jpeg/JpgStandardTables.h"

namespace {

constexpr int32_t kHeaderRoom = 1024;
constexpr int32_t kMaxHeaderWalk = 1020;
constexpr int32_t kEoiSearch = 258;
constexpr int32_t kMiB = 1024 * 1024;
constexpr int32_t kGrowth = 2 * kMiB;

// The COM segment's text (56 bytes).
constexpr char kBanner[] = "Lumenforge image library - JFIF re-wrapper. Rights kept.";
static_assert(sizeof(kBanner) - 1 == 56, "the banner fills a 58-byte COM segment");

int32_t WrongParameters()
{
    JPG_LOG(kJpgLogError, kJpgUnitSettings, "Error!!Wrong parameters.\n");
    return JPGMsg_BadParameter;
}

int32_t WrongSequence()
{
    JPG_LOG(kJpgLogError, kJpgUnitSettings, "Error!!Wrong calling sequence.\n");
    return JPGMsg_WrongSequence;
}

int32_t OutOfMemory(int64_t size)
{
    JPG_LOG(kJpgLogError, kJpgUnitSettings, "Error!!MSGOut: %d, Allocate size: %d\n",
            JPGMsg_NoMemory, static_cast<int>(size));
    return JPGMsg_NoMemory;
}

bool IsSoi(const uint8_t* p, int32_t n)
{
    return n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF;
}

bool EndsWithEoi(const uint8_t* p, int32_t n)
{
    return n >= 2 && p[n - 2] == 0xFF && p[n - 1] == 0xD9;
}

// The end of a complete stream: just behind the EOI found within its last
// bytes, else its length.
int32_t StreamEnd(const uint8_t* p, int32_t n)
{
    for (int32_t i = n - 2; i >= 0 && i >= n - kEoiSearch; --i) {
        if (p[i] == 0xFF && p[i + 1] == 0xD9)
            return i + 2;
    }
    return n;
}

// One header segment of a piece: marker code and [start, end).
struct HeaderSegment {
    int code;
    int32_t start, end;
};

// The segment at pos (a marker and its length), inside limit; false when
// there is none.
bool NextSegment(const uint8_t* p, int32_t pos, int32_t limit, HeaderSegment* pSegment)
{
    if (pos + 4 > limit || p[pos] != 0xFF)
        return false;
    const int32_t length = static_cast<int32_t>(jpgGetWord(p + pos + 2));
    if (length < 2 || pos + 2 + length > limit)
        return false;
    *pSegment = {p[pos + 1], pos, pos + 2 + length};
    return true;
}

// Offset of the scan data of a complete stream (behind its SOS segment),
// or -1.
int32_t ScanDataStart(const uint8_t* p, int32_t n)
{
    HeaderSegment s;
    for (int32_t pos = 2; NextSegment(p, pos, n, &s); pos = s.end) {
        if (s.code == 0xDA)
            return s.end;
    }
    return -1;
}

int32_t SamplingCodeOf(uint8_t samplingByte)
{
    switch (samplingByte) {
    case 0x12:
        return 32;
    case 0x21:
        return 16;
    case 0x22:
        return 48;
    default:
        return 0;
    }
}

// Room for `more` bytes behind the data (and the EOI or restart marker
// that may follow them): an owned buffer grows, a supplied one cannot.
int32_t Reserve(JPGJfifWrapInfo* p, int32_t more)
{
    const int64_t need = static_cast<int64_t>(p->lLength) + more + 4;
    if (need < p->lCapacity)
        return JPGMsg_Ok;
    if (p->pOwnedBuffer == nullptr)
        return WrongSequence();
    const int64_t capacity =
        p->lCapacity + std::max<int64_t>(kGrowth, static_cast<int64_t>(more) + kHeaderRoom + 4);
    if (capacity > std::numeric_limits<int32_t>::max())
        return OutOfMemory(capacity);
    auto* pBuffer =
        static_cast<uint8_t*>(jpgAllocateRetry(p->pOwnedBuffer, static_cast<size_t>(capacity)));
    if (pBuffer == nullptr)
        return OutOfMemory(capacity);
    p->pOwnedBuffer = p->pStream = pBuffer;
    p->lCapacity = static_cast<int32_t>(capacity);
    return JPGMsg_Ok;
}

void Append(JPGJfifWrapInfo* p, const uint8_t* pData, int32_t n)
{
    std::memcpy(p->pStream + p->lLength, pData, static_cast<size_t>(n));
    p->lLength += n;
}

// The first piece of a complete stream: its header without APP0, APP1 and
// COM (walked up to the SOS, within its first bytes), then the rest.
void KeepFirstHeader(JPGJfifWrapInfo* p, const uint8_t* pPiece, int32_t end)
{
    const int32_t limit = std::min(end, kMaxHeaderWalk);
    int32_t pos = 2;
    HeaderSegment s;
    while (NextSegment(pPiece, pos, limit, &s) && s.code != 0xDA) {
        if (s.code == 0xE0 || s.code == 0xE1 || s.code == 0xFE) {
            pos = s.end;
            continue;
        }
        const int32_t at = p->lLength;  // where the segment goes
        if (s.code == 0xDD && s.end - s.start >= 6)
            p->lRestartFieldPos = at + 4;
        if (s.code == 0xC0 && s.end - s.start >= 13) {
            const uint8_t* f = pPiece + s.start + 4;  // precision, lines, samples, components
            p->lBitsPerPixel = f[0] * f[5];
            p->lSampling = SamplingCodeOf(f[7]);  // the first component's factors
            p->lWidth = static_cast<int32_t>(jpgGetWord(f + 3));
            p->lPieceLines = static_cast<int32_t>(jpgGetWord(f + 1));
            if (p->lRestartInterval == 0)
                p->lHeight = p->lPieceLines;
            p->lHeightFieldPos = at + 5;
        }
        Append(p, pPiece + s.start, s.end - s.start);
        pos = s.end;
    }
    Append(p, pPiece + pos, end - pos);
}

int32_t ComputedInterval(const JPGJfifWrapInfo* p)
{
    int32_t interval = 0;
    if (p->lPieceLines > 0 &&
        jpgJFIFGetDRI(p->lSampling, p->lBitsPerPixel, p->lWidth, p->lPieceLines, &interval) ==
            JPGMsg_Ok &&
        interval > 0)
        return interval;
    return 0;
}

// Writes a segment in front of the stream start.
void Prepend(JPGJfifWrapInfo* p, int32_t* pStart, const uint8_t* pSegment, int32_t n)
{
    *pStart -= n;
    std::memcpy(p->pStream + *pStart, pSegment, static_cast<size_t>(n));
}

int32_t Segment(uint8_t* out, uint8_t marker, const uint8_t* pBody, int32_t n)
{
    out[0] = 0xFF;
    out[1] = marker;
    jpgPutWordBuffer(static_cast<uint32_t>(n + 2), out + 2);
    if (n > 0)
        std::memcpy(out + 4, pBody, static_cast<size_t>(n));
    return n + 4;
}

int32_t App0(const JPGJfifWrapInfo* p, uint8_t* out)
{
    uint8_t body[14] = {'J', 'F', 'I', 'F', 0, 1, 0, 1};
    jpgPutWordBuffer(static_cast<uint32_t>(p->lXDensity), body + 8);
    jpgPutWordBuffer(static_cast<uint32_t>(p->lYDensity), body + 10);
    return Segment(out, 0xE0, body, sizeof body);
}

int32_t Com(uint8_t* out)
{
    return Segment(out, 0xFE, reinterpret_cast<const uint8_t*>(kBanner), sizeof(kBanner) - 1);
}

int32_t Dri(uint8_t* out, int32_t interval)
{
    uint8_t body[2];
    jpgPutWordBuffer(static_cast<uint32_t>(interval), body);
    return Segment(out, 0xDD, body, 2);
}

int32_t Dqt(uint8_t* out, int id, const uint8_t* pNatural)
{
    uint8_t body[65];
    body[0] = static_cast<uint8_t>(id);
    for (int k = 0; k < 64; ++k)
        body[1 + k] = pNatural[kJpgZigZagToNatural[k]];
    return Segment(out, 0xDB, body, sizeof body);
}

int32_t Dht(uint8_t* out, int classAndId, const JpgStandardHuffman& table)
{
    uint8_t body[1 + 16 + 256];
    body[0] = static_cast<uint8_t>(classAndId);
    std::memcpy(body + 1, table.bits, 16);
    std::memcpy(body + 17, table.values, static_cast<size_t>(table.count));
    return Segment(out, 0xC4, body, 17 + table.count);
}

int32_t FinishCopyHeader(JPGJfifWrapInfo* p)
{
    if (p->lHeightFieldPos > 0 && p->lHeight > 0)
        jpgPutWordBuffer(static_cast<uint32_t>(p->lHeight), p->pStream + p->lHeightFieldPos);
    int32_t start = kHeaderRoom;
    uint8_t segment[64];
    if (p->lRestartInterval != 0 && p->lPieceCount >= 2) {
        if (p->lRestartFieldPos > 0) {
            if (jpgGetWord(p->pStream + p->lRestartFieldPos) == 0) {
                const int32_t computed = ComputedInterval(p);
                if (computed > 0)
                    p->lRestartInterval = computed;
            }
            jpgPutWordBuffer(static_cast<uint32_t>(p->lRestartInterval),
                             p->pStream + p->lRestartFieldPos);
        } else {
            const int32_t computed = ComputedInterval(p);
            Prepend(p, &start, segment,
                    Dri(segment, computed > 0 ? computed : p->lRestartInterval));
        }
    }
    Prepend(p, &start, segment, Com(segment));
    Prepend(p, &start, segment, App0(p, segment));
    const uint8_t soi[2] = {0xFF, 0xD8};
    Prepend(p, &start, soi, 2);
    return start;
}

// The header of bare scan data, in stream order; -2 when the record lacks
// what it needs.
int32_t BuildHeader(JPGJfifWrapInfo* p, uint8_t* out)
{
    if (p->lBitsPerPixel != 8 && p->lBitsPerPixel != 24)
        return -1;
    if (p->pLuminanceTable == nullptr || p->lWidth < 1)
        return -1;
    const bool colour = p->lBitsPerPixel == 24;
    uint8_t lumaSampling;
    switch (p->lSampling) {
    case 0:
        lumaSampling = 0x11;
        break;
    case 16:
        lumaSampling = 0x21;
        break;
    case 32:
        lumaSampling = 0x12;
        break;
    case 48:
        lumaSampling = 0x22;
        break;
    default:
        return -1;
    }
    int32_t n = 0;
    out[n++] = 0xFF;
    out[n++] = 0xD8;
    n += App0(p, out + n);
    n += Com(out + n);
    if (colour && p->pChrominanceTable != nullptr)
        n += Dqt(out + n, 1, p->pChrominanceTable);
    n += Dqt(out + n, 0, p->pLuminanceTable);

    uint8_t frame[6 + 9];
    frame[0] = 8;
    jpgPutWordBuffer(static_cast<uint32_t>(p->lHeight), frame + 1);
    jpgPutWordBuffer(static_cast<uint32_t>(p->lWidth), frame + 3);
    frame[5] = colour ? 3 : 1;
    const uint8_t components[9] = {1, colour ? lumaSampling : uint8_t{0x11}, 0, 2, 0x11, 1, 3, 0x11,
                                   1};
    std::memcpy(frame + 6, components, colour ? 9 : 3);
    n += Segment(out + n, 0xC0, frame, colour ? 15 : 9);

    n += Dht(out + n, 0x00, kJpgLuminanceDC);
    n += Dht(out + n, 0x10, kJpgLuminanceAC);
    if (colour) {
        n += Dht(out + n, 0x01, kJpgChrominanceDC);
        n += Dht(out + n, 0x11, kJpgChrominanceAC);
    }
    if (p->lRestartInterval != 0) {
        const int32_t computed = ComputedInterval(p);
        n += Dri(out + n, computed > 0 ? computed : p->lRestartInterval);
    }
    const uint8_t scan[10] = {
        static_cast<uint8_t>(colour ? 3 : 1), 1, 0x00, 2, 0x11, 3, 0x11, 0, 0, 0};
    uint8_t sos[10];
    const int32_t sosLength = colour ? 10 : 6;
    std::memcpy(sos, scan, static_cast<size_t>(sosLength - 3));
    sos[sosLength - 3] = 0;
    sos[sosLength - 2] = 63;
    sos[sosLength - 1] = 0;
    n += Segment(out + n, 0xDA, sos, sosLength);
    return n;
}

int32_t Finish(JPGJfifWrapInfo* p)
{
    if (p->lLength < kHeaderRoom)
        return WrongSequence();
    int32_t start;
    if (p->lCopyHeader != 0) {
        start = FinishCopyHeader(p);
    } else {
        uint8_t header[kHeaderRoom];
        const int32_t n = BuildHeader(p, header);
        if (n < 0)
            return WrongParameters();
        start = kHeaderRoom - n;
        std::memcpy(p->pStream + start, header, static_cast<size_t>(n));
    }
    const int32_t length = p->lLength - start;
    if (p->pOwnedBuffer == nullptr) {
        // A caller's buffer holds the stream from its first byte.
        std::memmove(p->pStream, p->pStream + start, static_cast<size_t>(length));
    } else {
        p->pStream += start;
    }
    p->lLength = length;
    return JPGMsg_Ok;
}

}  // namespace

int32_t jpgJFIFGetDRI(int32_t lSampling, int32_t lBitsPerPixel, int32_t lWidth, int32_t lLines,
                      int32_t* plInterval)
{
    int32_t result = JPGMsg_BadParameter;
    if (lBitsPerPixel == 1) {
        JPG_LOG(kJpgLogError, kJpgUnitSettings, "Error!!Wrong parameters.\n");
        if (plInterval != nullptr)
            *plInterval = 0;
        result = JPGMsg_NotSupported;
    } else if ((lBitsPerPixel == 8 || lBitsPerPixel == 24) && lWidth > 0 && lLines > 0 &&
               lLines % 16 == 0 && plInterval != nullptr) {
        const int64_t w = (static_cast<int64_t>(lWidth) + 7) / 8;
        const int64_t h = (static_cast<int64_t>(lLines) + 7) / 8;
        const int64_t w16 = (static_cast<int64_t>(lWidth) + 15) / 16;
        const int64_t h16 = (static_cast<int64_t>(lLines) + 15) / 16;
        int64_t count = -1;
        if (lBitsPerPixel == 8 || lSampling == 0)
            count = w * h;
        else if (lSampling == 32)
            count = h16 * w;
        else if (lSampling == 48)
            count = w16 * h16;
        else if (lSampling == 16)
            count = h * w16;
        if (count < 0) {
            *plInterval = 0;
        } else {
            *plInterval =
                static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
            result = count > kJpgMaxDimension ? JPGMsg_BadParameter : JPGMsg_Ok;
            if (result != JPGMsg_Ok)
                JPG_LOG(kJpgLogError, kJpgUnitSettings, "Error!!Wrong parameters.\n");
        }
    } else {
        JPG_LOG(kJpgLogError, kJpgUnitSettings, "Error!!Wrong parameters.\n");
        if (plInterval != nullptr)
            *plInterval = 0;
    }
    JPG_LOG(kJpgLogState, kJpgUnitSettings, "Out: Msg=%d\n", result);
    return result;
}

int32_t jpgJFIFWrite(JPGJfifWrapInfo* p, const uint8_t* pPiece, int32_t lPieceLength,
                     int32_t bFinal)
{
    JPG_LOG(kJpgLogState, kJpgUnitSettings, "In\n");
    int32_t result = JPGMsg_Ok;
    // The width is known once the first piece's frame header was read (or
    // the caller set it for bare scan data); 0 before that.
    if (bFinal < 0 || p == nullptr || p->lWidth < 0 || p->lWidth > kJpgMaxDimension ||
        p->lHeight < 0 || p->lHeight > kJpgMaxDimension || p->lRestartInterval < -1 ||
        p->lRestartInterval > kJpgMaxDimension || (lPieceLength > 0 && pPiece == nullptr))
        result = WrongParameters();
    const int32_t pieceLength = pPiece != nullptr && lPieceLength > 0 ? lPieceLength : 0;

    if (result == JPGMsg_Ok && p->pStream == nullptr) {
        int64_t capacity;
        if (pieceLength <= 0) {
            capacity = 6 * static_cast<int64_t>(kMiB);
        } else {
            const int64_t blockRows = p->lHeight >= 32 ? (p->lHeight + 7) / 8 : 256;
            const int64_t factor = blockRows * ((p->lWidth + 7) / 8) / 135000 + 1;
            capacity =
                std::max<int64_t>(4 * static_cast<int64_t>(kMiB), pieceLength * factor + kGrowth);
        }
        if (capacity > std::numeric_limits<int32_t>::max()) {
            result = OutOfMemory(capacity);
        } else {
            p->pOwnedBuffer =
                static_cast<uint8_t*>(jpgAllocateRetry(nullptr, static_cast<size_t>(capacity)));
            if (p->pOwnedBuffer == nullptr) {
                result = OutOfMemory(capacity);
            } else {
                p->pStream = p->pOwnedBuffer;
                p->lCapacity = static_cast<int32_t>(capacity);
            }
        }
    }
    if (result == JPGMsg_Ok && p->lLength == 0) {
        if (p->lCapacity <= kHeaderRoom)
            result = WrongSequence();
        else
            p->lLength = kHeaderRoom;
    }
    if (result == JPGMsg_Ok && pieceLength > 0)
        result = Reserve(p, pieceLength);

    if (result == JPGMsg_Ok && pieceLength > 0) {
        const bool first = p->lLength == kHeaderRoom && p->lCopyHeader == 0 && p->lPieceCount == 0;
        const uint8_t* pData = pPiece;
        int32_t n = pieceLength;
        if (IsSoi(pPiece, pieceLength) && !first) {
            const int32_t scan = ScanDataStart(pPiece, pieceLength);
            if (scan < 0) {
                result = WrongParameters();
            } else {
                pData = pPiece + scan;
                n = StreamEnd(pPiece, pieceLength) - scan;
                if (n < 0)
                    n = 0;
            }
        }
        if (result == JPGMsg_Ok) {
            // The held data's end marker becomes a restart marker (or goes).
            if (EndsWithEoi(p->pStream + kHeaderRoom, p->lLength - kHeaderRoom)) {
                if (p->lRestartInterval != 0 && p->lPieceCount > 0)
                    p->pStream[p->lLength - 1] =
                        static_cast<uint8_t>(0xD0 + (p->lPieceCount - 1) % 8);
                else
                    p->lLength -= 2;
            }
            if (first && IsSoi(pPiece, pieceLength)) {
                p->lCopyHeader = 1;
                KeepFirstHeader(p, pPiece, StreamEnd(pPiece, pieceLength));
            } else {
                Append(p, pData, n);
            }
            if (!EndsWithEoi(p->pStream + kHeaderRoom, p->lLength - kHeaderRoom)) {
                p->pStream[p->lLength++] = 0xFF;
                p->pStream[p->lLength++] = 0xD9;
            }
            if (p->lRestartInterval != 0)
                ++p->lPieceCount;
        }
    }
    if (result == JPGMsg_Ok && bFinal != 0)
        result = Finish(p);
    JPG_LOG(kJpgLogState, kJpgUnitSettings, "Out: Msg=%d\n", result);
    return result;
}

void jpgJFIFFree(JPGJfifWrapInfo* pInfo)
{
    if (pInfo == nullptr)
        return;
    FreeMemory(pInfo->pOwnedBuffer);
    std::memset(pInfo, 0, sizeof(*pInfo));
}
