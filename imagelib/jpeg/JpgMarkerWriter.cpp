// JFIF writer: one stream from the encoder's record and its finished
// restart segments.
//
//   jpgWriteJFIFInfo   SOI, APP0, COM, DQT, SOF0, DHT, [DRI], SOS, the
//                      stuffed segments joined by RST0..RST7, EOI
//   jpgPutWordBuffer   a 16-bit field, most significant byte first
//
// The stream is sized before it is written (stuffing counted), so it is
// allocated once.
#include <cstring>
#include <limits>

#include "jpeg/JpgByteOrder.h"
#include "jpeg/JpgMarkers.h"

namespace {

// The COM segment's text (57 bytes).
constexpr char kBanner[] = "Lumenforge image library - JPEG encoder. All rights kept.";
static_assert(sizeof(kBanner) - 1 == 57, "the banner fills a 59-byte COM segment");

// Header bytes at most: SOI, APP0, COM, four DQT, SOF0, eight DHT, DRI, SOS.
constexpr size_t kHeaderBound = 2 + 18 + 61 + 4 * 69 + 19 + 8 * (21 + 256) + 6 + 14;

int32_t FailGrow()
{
    JPG_LOG(kJpgLogError, kJpgUnitEncoder, "Error!!MSGOut: %d, Allocate ECS\n", JPGMsg_NoMemory);
    return JPGMsg_NoMemory;
}

void PutMarker(uint8_t* p, int32_t* pos, uint8_t marker)
{
    p[(*pos)++] = 0xFF;
    p[(*pos)++] = marker;
}

// Bytes of 0xFF in the segment's data: each gets a stuffed 0x00.
int64_t CountStuffing(const JPGECS& segment)
{
    int64_t n = 0;
    const uint8_t* p = segment.data;
    const uint8_t* end = p + segment.length;
    while ((p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, static_cast<size_t>(end - p)))) !=
           nullptr) {
        ++n;
        ++p;
    }
    return n;
}

// Eight bytes at a time: a word without 0xFF (the common case) goes out
// whole, one with it byte by byte.
void PutStuffed(uint8_t* out, int32_t* pos, const JPGECS& segment)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    const uint8_t* p = segment.data;
    const uint8_t* end = p + segment.length;
    uint8_t* o = out + *pos;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof(word));
        const uint64_t inverted = ~word;  // a 0xFF byte becomes a zero byte
        if (((inverted - kOnes) & ~inverted & kHighBits) == 0) {
            std::memcpy(o, &word, sizeof(word));
            o += 8;
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            *o++ = p[i];
            if (p[i] == 0xFF)
                *o++ = 0x00;
        }
    }
    for (; p < end; ++p) {
        *o++ = *p;
        if (*p == 0xFF)
            *o++ = 0x00;
    }
    *pos = static_cast<int32_t>(o - out);
}

}  // namespace

extern "C" void jpgPutWordBuffer(uint32_t value, uint8_t* pAddress)
{
    pAddress[0] = static_cast<uint8_t>(value >> 8);
    pAddress[1] = static_cast<uint8_t>(value);
}

int32_t jpgWriteJFIFInfo(JPGJfifInfo* pInfo)
{
    JPG_LOG(kJpgLogTables, kJpgUnitEncoder, "In\n");
    if (pInfo == nullptr)
        return JPGMsg_BadParameter;
    if (pInfo->segments == nullptr)
        return JPGMsg_WrongSequence;
    if (pInfo->frameMarker == 0)
        return JPGMsg_BadParameter;
    FreeMemory(pInfo->stream);
    pInfo->stream = nullptr;
    pInfo->streamLength = 0;

    // Segments with data, in order, and their stuffed size.
    uint64_t dataSize = 2;  // EOI
    int segments = 0;
    for (const JPGECS* s = pInfo->segments; s != nullptr && s->length > 0;
         s = s->next, ++segments) {
        dataSize += static_cast<uint64_t>(s->length) + static_cast<uint64_t>(CountStuffing(*s)) +
                    (segments > 0 ? 2 : 0);
    }
    const uint64_t capacity = kHeaderBound + dataSize;
    if (capacity > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return FailGrow();
    auto* p = static_cast<uint8_t*>(jpgAllocateRetry(nullptr, static_cast<size_t>(capacity)));
    if (p == nullptr)
        return FailGrow();

    int32_t pos = 0;
    PutMarker(p, &pos, 0xD8);

    PutMarker(p, &pos, 0xE0);
    jpgPutWord(16, p, &pos);
    std::memcpy(p + pos, "JFIF", 5);
    pos += 5;
    p[pos++] = 1;  // version 1.00
    p[pos++] = 0;
    p[pos++] = 1;  // dots per inch
    jpgPutWord(static_cast<uint32_t>(pInfo->xResolution), p, &pos);
    jpgPutWord(static_cast<uint32_t>(pInfo->yResolution), p, &pos);
    p[pos++] = 0;  // no thumbnail
    p[pos++] = 0;

    PutMarker(p, &pos, 0xFE);
    jpgPutWord(2 + sizeof(kBanner) - 1, p, &pos);
    std::memcpy(p + pos, kBanner, sizeof(kBanner) - 1);
    pos += static_cast<int32_t>(sizeof(kBanner) - 1);

    for (int t = 0; t < kJpgMaxTables; ++t) {
        if (pInfo->quant[t] == nullptr)
            continue;
        PutMarker(p, &pos, 0xDB);
        jpgPutWord(67, p, &pos);
        p[pos++] = static_cast<uint8_t>(t);
        for (int k = 0; k < 64; ++k)
            p[pos++] = pInfo->quant[t]->values[kJpgZigZagToNatural[k]];
    }

    const int nf = pInfo->components;
    PutMarker(p, &pos, static_cast<uint8_t>(pInfo->frameMarker));
    jpgPutWord(static_cast<uint32_t>(3 * nf + 8), p, &pos);
    p[pos++] = static_cast<uint8_t>(pInfo->precision);
    jpgPutWord(static_cast<uint32_t>(pInfo->height), p, &pos);
    jpgPutWord(static_cast<uint32_t>(pInfo->width), p, &pos);
    p[pos++] = static_cast<uint8_t>(nf);
    for (int c = 0; c < nf; ++c) {
        p[pos++] = static_cast<uint8_t>(c + 1);
        p[pos++] = static_cast<uint8_t>((pInfo->H[c] << 4) | pInfo->V[c]);
        p[pos++] = pInfo->Tq[c];
    }

    for (int cls = 0; cls < 2; ++cls) {
        for (int t = 0; t < kJpgMaxTables; ++t) {
            const JPGHuffTable* h = cls == 0 ? pInfo->dc[t] : pInfo->ac[t];
            if (h == nullptr)
                continue;
            PutMarker(p, &pos, 0xC4);
            jpgPutWord(static_cast<uint32_t>(19 + h->count), p, &pos);
            p[pos++] = static_cast<uint8_t>(cls * 0x10 + t);
            std::memcpy(p + pos, h->bits + 1, 16);
            pos += 16;
            std::memcpy(p + pos, h->values, static_cast<size_t>(h->count));
            pos += h->count;
        }
    }

    if (segments > 1 && pInfo->restartInterval > 0) {
        PutMarker(p, &pos, 0xDD);
        jpgPutWord(4, p, &pos);
        jpgPutWord(static_cast<uint32_t>(pInfo->restartInterval), p, &pos);
    }

    PutMarker(p, &pos, 0xDA);
    jpgPutWord(static_cast<uint32_t>(2 * nf + 6), p, &pos);
    p[pos++] = static_cast<uint8_t>(nf);
    for (int c = 0; c < nf; ++c) {
        p[pos++] = static_cast<uint8_t>(c + 1);
        p[pos++] = static_cast<uint8_t>((pInfo->Td[c] << 4) | pInfo->Ta[c]);
    }
    p[pos++] = 0;   // Ss
    p[pos++] = 63;  // Se
    p[pos++] = 0;   // Ah, Al

    int index = 0;
    for (const JPGECS* s = pInfo->segments; s != nullptr && s->length > 0; s = s->next, ++index) {
        if (index > 0)
            PutMarker(p, &pos, static_cast<uint8_t>(0xD0 + (index - 1) % 8));
        PutStuffed(p, &pos, *s);
    }
    PutMarker(p, &pos, 0xD9);

    pInfo->stream = p;
    pInfo->streamLength = pos;
    JPG_LOG(kJpgLogTables, kJpgUnitEncoder, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}
