// Interpretation of the scanner's 44-byte sense block.
//
// After a check condition the command object reads the sense block with
// REQUEST SENSE and turns it into a driver status (0 or a negated
// QUIB_STATUS code). Besides errors the block carries the page events (end
// of page, end of file, multifeed) with the data size at which the page
// ended and the page's image information. Multi-byte values are big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSenseBlockSize = 44;

// The six image-information values of a sense block, host order.
struct SenseImageInformation {
    uint32_t dwWidth;        // pixels
    uint32_t dwHeight;       // lines
    uint32_t dwImageSize;    // bytes
    uint16_t wJPEGDRI;       // JPEG restart interval
    uint32_t dwBytesPerLine;
    uint32_t dwScanMode;
};

struct SenseResult {
    bool blValid;            // response code 0x70 or 0x7F in bits 0-6
    uint16_t wAscAscq;       // ASC high, ASCQ low (0 when not valid)
    uint8_t bResponseCode;
    int32_t lStatus;         // the status the block means (the held one when not valid)
    uint32_t dwEndSize;      // end-of-page / end-of-file data size; 0 on success
    SenseImageInformation ImageInfo; // zero on success
};

// The status of a sense key (bits 0-3 of byte 5).
int32_t SenseKeyStatus(uint8_t senseKey);
// The status of an ASC/ASCQ pair; 0x0000 and 0x0006 keep keyStatus.
int32_t AscAscqStatus(uint16_t ascAscq, int32_t keyStatus);

// Interprets length bytes of a sense block. With another response code the
// block is not valid and heldStatus stands. When the status is not 0 the end
// size and image information are taken from the block. A block shorter than
// 44 bytes reads as absent: heldStatus, no values.
SenseResult InterpretSense(const uint8_t *block, size_t length, int32_t heldStatus);
