// A caller's page in each shape of record the library's page record rule
// knows: packed rows (BytesPerLine 0 and exact), rows padded by one and by
// four bytes, a non-zero stride below the row, a negative stride, and a
// ScanMode that names another depth than BitsPerPixel.
//
//   RecordShape, kRecordShapes   the shapes and their names
//   LayOut                       a packed page laid out in one shape
//   PackedRows                   an output image's rows without padding
//
// The block is always max(BytesPerLine, packed row) x Line bytes, as the
// rule asks of a caller; padding bytes hold 0x5A, so a reader that steps
// by the wrong stride reads them into its answer.
#pragma once

#include "TestPage.h"

#include "lumenforge.h"

#include <cstdint>
#include <vector>

namespace lftest {

enum class RecordShape {
    kPackedZero,      // BytesPerLine 0
    kPackedExact,     // BytesPerLine the packed row
    kPaddedOne,       // the packed row + 1
    kPaddedFour,      // the packed row + 4
    kShortStride,     // half the packed row (at least 1)
    kNegativeStride,  // minus the packed row, as int32_t
    kOtherMode,       // ScanMode of another depth: 1 bit as grey, 8 as colour, 24 as grey
};

struct NamedShape {
    RecordShape shape;
    const char* name;
};

extern const NamedShape kRecordShapes[7];

// Whether the rule reads a record of that shape (the others are refused).
bool Readable(RecordShape shape);
// Whether the rule refuses it for its stride (else, if refused, its mode).
bool BadStride(RecordShape shape);

struct CallerPage {
    NIDATA ni;
    LibraryBlock block;
    uint8_t* data() const { return block.get(); }
};

// The page's pixels (rows packed in `packed`'s block) laid out in `shape`.
CallerPage LayOut(const TestPage& packed, RecordShape shape);

// height rows of rowBytes, stride apart from data, back to back.
std::vector<uint8_t> PackedRows(const void* data, uint64_t rowBytes, uint64_t stride,
                                uint32_t height);

}  // namespace lftest
