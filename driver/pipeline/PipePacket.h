// The packet protocol every worker thread speaks on a pipe: a fixed
// 28-byte header, then dwSize payload bytes. Header and payload are
// separate pipe writes (the payload may come in several); a reader takes
// the header, then exactly dwSize bytes (or skips them).
//
// Records are copied as whole blocks within the process. They are packed:
// copy a field to a local before taking its address.
#pragma once

#include <cstddef>
#include <cstdint>

enum PIPE_PACKET_TYPE : int32_t {
    PIPE_PACKET_IMAGE = 0,    // dwSize bytes of image data; dwSize 0: status report in lStatusLong
    PIPE_PACKET_EOF = 1,      // end of the page that ended the feed; follows the page information
    PIPE_PACKET_EOP = 2,      // end of page
    PIPE_PACKET_END_JOB = 3,  // end of a unit cycle; blJobEnd 1: end of the job
    PIPE_PACKET_PAGE_INFO = 5,  // PIPE_PAGE_INFO of the page just read
    PIPE_PACKET_MICR = 6,       // kPipeMicrPayloadSize bytes of MICR line data
};

#pragma pack(push, 1)

struct PIPE_PACKET_HEADER {
    int32_t type;                // PIPE_PACKET_TYPE
    uint8_t bADFStatus;          // feeder status byte when written (bit 0: paper present)
    uint8_t bADFStatusSlot[3];   // rest of its 32-bit slot, zero
    uint32_t dwSize;             // payload bytes that follow
    uint32_t dwEffectiveSize;    // image bytes among them; the rest is padding
    int32_t lStatusLong;         // 0 or a negated QUIB_STATUS code
    int32_t lMessageStatusLong;  // 0 or a message code (for example -3101 multifeed)
    uint8_t blJobEnd;            // end-of-job packet: the job's last packet
    uint8_t blLastImagePacket;   // image packet: the last of its page
    uint8_t bReserved[2];
};

// Page information (packet type 5), in host byte order.
struct PIPE_PAGE_INFO {
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwImageSize;
    uint16_t wJpegRestartInterval;
    uint32_t dwBytesPerLine;
    uint32_t dwModeBits;          // device mode bits
    uint8_t bLumaQuantTable[64];  // zeros in modes without JPEG tables
    uint8_t bChromaQuantTable[64];
};

#pragma pack(pop)

static_assert(sizeof(PIPE_PACKET_HEADER) == 28, "PIPE_PACKET_HEADER is 28 bytes");
static_assert(offsetof(PIPE_PACKET_HEADER, bADFStatus) == 4, "");
static_assert(offsetof(PIPE_PACKET_HEADER, dwSize) == 8, "");
static_assert(offsetof(PIPE_PACKET_HEADER, dwEffectiveSize) == 12, "");
static_assert(offsetof(PIPE_PACKET_HEADER, lStatusLong) == 16, "");
static_assert(offsetof(PIPE_PACKET_HEADER, lMessageStatusLong) == 20, "");
static_assert(offsetof(PIPE_PACKET_HEADER, blJobEnd) == 24, "");
static_assert(offsetof(PIPE_PACKET_HEADER, blLastImagePacket) == 25, "");

static_assert(sizeof(PIPE_PAGE_INFO) == 150, "PIPE_PAGE_INFO is 150 bytes");
static_assert(offsetof(PIPE_PAGE_INFO, dwImageSize) == 8, "");
static_assert(offsetof(PIPE_PAGE_INFO, wJpegRestartInterval) == 12, "");
static_assert(offsetof(PIPE_PAGE_INFO, dwBytesPerLine) == 14, "");
static_assert(offsetof(PIPE_PAGE_INFO, dwModeBits) == 18, "");
static_assert(offsetof(PIPE_PAGE_INFO, bLumaQuantTable) == 22, "");
static_assert(offsetof(PIPE_PAGE_INFO, bChromaQuantTable) == 86, "");

// Payload of a MICR packet: the 12-byte MICR record, then 80 bytes.
constexpr uint32_t kPipeMicrRecordSize = 12;
constexpr uint32_t kPipeMicrPayloadSize = kPipeMicrRecordSize + 80;
