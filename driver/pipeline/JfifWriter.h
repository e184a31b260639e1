// JFIF writer: collects the JPEG transfers of one page and turns them into
// one complete JFIF stream (or, for 1-bit pages, a JBIG stream with its
// bi-level image header).
//
// The scanner sends either a stream that begins with its own JPEG header
// (later transfers continue the entropy data or repeat a header of their
// own), or entropy data only. The writer keeps the collected data behind a
// reserve of kJfifHeaderReserve bytes and builds the header in that
// reserve when the page is finished, so no image data moves.
#pragma once

#include <cstdint>

// Results of the writer functions.
enum : int {
    kJfifOk = 1,
    kJfifBadArgument = -1,     // bad record values, bits, subsampling, no luminance table
    kJfifBilevelRestart = -3,  // a restart count asked for a 1-bit image
    kJfifBadData = -4,         // data too short or malformed, no buffer to grow
    kJfifNoMemory = -5,        // allocation failed after every retry
    kJfifRangeError = -8,      // restart interval or MCU count out of range
};

constexpr int32_t kJfifHeaderReserve = 1024;

// The writer's record; clear it (all zero) before the first write of a
// page. The caller sets width and height before writing and bits,
// densities, subsampling and the table pointers before finishing; the
// other fields belong to the writer. After a successful finish the stream
// is `length` bytes at `output`, valid until KWJFIFFree.
struct _JFIF {
    uint8_t* output;       // start of the stream in the buffer
    int32_t length;        // bytes of the stream from output
    int32_t bufferSize;    // bytes allocated
    int32_t bits;          // 1, 8 or 24
    int32_t width;         // pixels per line, 1..65535
    int32_t height;        // lines of the page, 0..65535 (second line: -1 too), into SOF0
    int32_t deviceHeight;  // height in the scanner's own SOF0 (its strip height)
    int32_t xDensity;      // dots per inch for APP0
    int32_t yDensity;
    int32_t subsampling;              // 0 = 1x1, 1 = 2x1, 2 = 1x2, 3 = 2x2 (first colour component)
    int32_t restartInterval;          // MCUs per restart interval; 0 none, -1 computed at finish
    const uint8_t* luminanceTable;    // 64 values, natural order
    const uint8_t* chrominanceTable;  // 64 values, natural order
    uint8_t* buffer;                  // the allocation
    int32_t headerPresent;            // the first transfer began with the scanner's header
    int32_t restartCount;             // transfers appended while a restart interval is set
    int32_t sof0HeightPosition;       // buffer offset of the kept SOF0's height field
    int32_t driPosition;              // buffer offset of the kept DRI's value
};

// Appends size bytes of data (data may be null with size 0); with finish
// non-zero then completes the stream. Returns kJfifOk or a negative result
// above; on failure the record keeps what it had (the caller frees it).
int KWJFIFWrite(_JFIF* jfif, const uint8_t* data, int32_t size, int32_t finish);

// Bytes of a record's first buffer when the first write brings size bytes
// for a page of width x height pixels (the record's values, unchecked in
// the second line): at least 4 MiB, at most 0x7FF00000.
int64_t JfifFirstBufferSize(int32_t width, int32_t height, int32_t size);

// Frees the record's buffer and zeroes the record; null is ignored.
void KWJFIFFree(_JFIF* jfif);

// Number of MCUs in an image strip of width x height pixels, for the
// restart interval. Returns 1; -3 for 1-bit images; -1 for other bits
// than 8 and 24, a non-positive size, a height that is not a multiple of
// 16, an unknown subsampling or no output; -8 when the count exceeds
// 65535 (the count is still stored). Failures other than -8 store 0.
int KWJFIFGetDRI(int32_t subsampling, int32_t bits, int32_t width, int32_t height, int32_t* count);

// Stores a 16-bit value big-endian (high byte first).
void PutWordBuffer(uint16_t value, uint8_t* destination);

// Maps a writer result to the driver status the read thread reports.
int32_t AnalyzeKWJFIFWriterErr(int result);
