// The codec's shared records and result codes.
//
//   JPGJfifInfo   one JPEG stream: frame, tables and its restart segments
//   JPGECS        one restart segment (entropy-coded bytes, read/write state)
//   JPGHuffTable  a Huffman table with its codes and the decoder's lookups
//   JPGQuantTable a quantisation table with its IDCT multipliers or FDCT divisors
//   JPGMsg_*      the codec's result codes; only the fronts turn them into
//                 LF_MSG / LF_STATUS
//
// Every block here comes from the frame's allocator (jpgAllocateRetry) and
// is released with FreeMemory, so an embedding program's allocator serves the
// codec too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/debug.h"
#include "lumenforge.h"

enum JPGMsg : int32_t {
    JPGMsg_Ok = 1,
    JPGMsg_BadParameter = -2,
    JPGMsg_NoMemory = -3,
    JPGMsg_NotSupported = -4,
    JPGMsg_WrongSequence = -6,
    JPGMsg_BadGeometry = -7,
    JPGMsg_DamagedData = -301,
};

// Log levels of the codec: errors and busy waits, trace lines by layer.
constexpr uint32_t kJpgLogError = 0x80000001u;
constexpr uint32_t kJpgLogFront = 0x80000002u;
constexpr uint32_t kJpgLogState = 0x80000003u;
constexpr uint32_t kJpgLogTables = 0x80000004u;

// Microseconds a second caller sleeps between looks at a busy mark.
constexpr unsigned JPGSLEEPTIME = 5;

// Source unit names printed at the head of the codec's log lines.
constexpr const char* kJpgUnitFront = "JPGJpeg";
constexpr const char* kJpgUnitState = "JPGJpegLib";
constexpr const char* kJpgUnitDecoder = "JPGDecoder";
constexpr const char* kJpgUnitEncoder = "JPGEncoder";
constexpr const char* kJpgUnitSettings = "JPGInfoSettings";
constexpr const char* kJpgUnitCrop = "JPGLFJpegCrop";

#define JPG_LOG(level, unit, fmt, ...)                                                             \
    MDBG((level), "", "", "[%s:%d] %s " fmt, (unit), __LINE__, __func__, ##__VA_ARGS__)

constexpr int kJpgMaxComponents = 4;
// Largest width or height a frame header can hold.
constexpr int32_t kJpgMaxDimension = 65535;
constexpr int kJpgMaxTables = 4;
// Zeroed bytes behind every segment's data: a 64-bit read that starts at
// any position the entropy decoder can reach stays inside the block.
constexpr int kJpgSegmentSpare = 32;
// Bits of the decoder's first-level Huffman lookup, and of its AC lookup
// that yields a whole coefficient (code and value bits together).
constexpr int kJpgHuffLookupBits = 9;
constexpr int kJpgAcFastBits = 10;
// The AC lookup's mark of the end-of-block code (beside its length).
constexpr uint32_t kJpgAcFastEnd = 1u << 12;

struct JPGQuantTable {
    uint8_t values[64];   // natural (row-major) order
    int32_t factors[64];  // decoder: IDCT multipliers; encoder: FDCT divisors
};

struct JPGHuffTable {
    int32_t count;             // number of codes
    uint8_t bits[17];          // bits[l]: codes of length l (1..16)
    uint8_t values[256];       // symbols in code order
    uint16_t codes[256];       // right-aligned code of each entry
    uint8_t lengths[256];      // its length
    uint8_t symbolIndex[256];  // encoder: symbol -> entry
    uint32_t symbolCode[256];  // encoder: symbol -> (code << 8) | length of its entry
    // Decoder lookups: codes of up to kJpgHuffLookupBits bits straight from
    // the next bits ((length << 8) | symbol, 0 when longer), longer codes by
    // the canonical per-length limits.
    uint16_t lookup[1 << kJpgHuffLookupBits];
    int32_t maxCode[18];      // largest code of each length, -1 when none
    int32_t valueOffset[18];  // entry index = code + valueOffset[length]
    // AC tables: for each value of the next kJpgAcFastBits bits whose code
    // and value bits fit, (value << 16) | (run << 8) | bits used; for the
    // end-of-block code, kJpgAcFastEnd | its length; else 0.
    int32_t acFast[1 << kJpgAcFastBits];
};

struct JPGECS {
    uint8_t* data;     // entropy-coded bytes without stuffing, then spare zeros
    int32_t length;    // bytes of data
    int32_t capacity;  // bytes the block holds (spare included)
    int32_t bytePos;   // read or write position
    int32_t bitPos;    // 0..7, from the most significant bit
    int32_t mcuCount;  // MCUs decoded (or coded) from this segment so far
    int32_t dcPred[kJpgMaxComponents];
    JPGECS* next;
};

struct JPGJfifInfo {
    uint8_t* stream;  // encoder: the finished JFIF stream
    int32_t streamLength;
    JPGECS* segments;  // first restart segment
    JPGECS* cursor;    // current (last) segment
    int32_t segmentCount;
    int32_t restartInterval;  // MCUs per segment; 0 = one segment
    int32_t components;
    int32_t precision;
    int32_t width;
    int32_t height;
    int32_t xResolution;
    int32_t yResolution;
    int32_t frameMarker;  // 0xC0 once a SOF0 was read or set
    uint8_t H[kJpgMaxComponents];
    uint8_t V[kJpgMaxComponents];
    uint8_t repH[kJpgMaxComponents];  // output pixels each sample covers
    uint8_t repV[kJpgMaxComponents];
    int32_t mcuWidth;
    int32_t mcuHeight;
    uint8_t Tq[kJpgMaxComponents];
    JPGQuantTable* quant[kJpgMaxTables];
    uint8_t Td[kJpgMaxComponents];
    JPGHuffTable* dc[kJpgMaxTables];
    uint8_t Ta[kJpgMaxComponents];
    JPGHuffTable* ac[kJpgMaxTables];
    bool sawScan;  // a SOS was read
    // Encoder: lines per restart segment and the first line of the next strip.
    int32_t segmentLines;
    int32_t nextLine;
    // Decoder working blocks, kept for the page: the segments by index and
    // one MCU row of samples per component.
    JPGECS** segmentIndex;
    uint8_t* rowBuffer;
    uint32_t rowBufferSize;
};

// The frame's allocator without clearing; nullptr on failure (the old
// block then stays valid).
void* jpgAllocateRetry(void* pBlock, size_t size);

// A new cleared record, or nullptr.
JPGJfifInfo* jpgNewRecord();
// Releases the stream, all segments and tables and clears the frame; the
// record itself stays.
void jpgResetJpeg(JPGJfifInfo* pInfo);
// Resets and releases a record (nullptr is ignored).
void jpgFreeRecord(JPGJfifInfo* pInfo);
// Releases a segment list.
void jpgFreeECS(JPGECS* pFirst);
// Appends a new empty segment with room for `capacity` data bytes behind
// the cursor (or as the first); counts it. nullptr when memory is short.
JPGECS* jpgAppendECS(JPGJfifInfo* pInfo, int32_t capacity);
// Puts a segment at the end of the record's list and counts it.
void jpgLinkECS(JPGJfifInfo* pInfo, JPGECS* pSegment);
// Makes room for `more` data bytes behind `length` (spare kept); false when
// memory is short.
bool jpgReserveECSData(JPGECS* pSegment, int32_t more);
// The same behind `used` bytes (the encoder's write position).
bool jpgReserveECSBytes(JPGECS* pSegment, int32_t used, int32_t more);
// Appends n data bytes behind `length`, spare zeros after them; false when
// memory is short (the segment is unchanged).
bool jpgAppendECSBytes(JPGECS* pSegment, const uint8_t* p, size_t n);
// Sizes the block for `bytes` data bytes to come, without clearing them
// (appending clears the spare); false when memory is short.
bool jpgPresizeECS(JPGECS* pSegment, int32_t bytes);

// Makes the record's working block (kept between strip calls) at least
// `size` bytes; false when memory is short (the old block stays).
bool jpgReserveRowBuffer(JPGJfifInfo* pInfo, size_t size);

// Natural position of each zig-zag index, with 16 guard entries of 63.
extern const uint8_t kJpgZigZagToNatural[64 + 16];
