// The page read-out's state in the scanner item, and its request record.
//
// The read-out (engine/ReadScan.h) runs on the application-read thread
// only; the page start and the page end set these fields while no read
// thread runs, so none of them needs a lock. The item derives from this
// record, so the fields are plain members of the item.
//
// The read-out also uses fields that live elsewhere in the item: the job's
// read pipes, blDuplexContinuous, blRearOnly, blRearPageOfSheet,
// blContinuousScan, bSensorADFStatus and the MICR record (job fields);
// dwBlockSize, the current page information, DQT_Y and DQT_C (refreshed
// from every page-information packet), PaddingValues, lStatus and lMessage.
#pragma once

#include "pipeline/PipePacket.h"

#include <cstdint>

class CExtPipe;

// States of the page-by-page packet reader (dwReaderState).
enum ReadOutPageState : int32_t {
    kReaderFrontPage = 0,     // front side, or the only side
    kReaderPageEnded = 1,     // the page has ended: pad and report the end of page
    kReaderRearPage = 4,      // rear page of a duplex sheet
    kReaderRearPageEnded = 5, // the rear page has ended
};

// The continuous reader walks 0 -> 1 -> (2) -> 3 -> 0 after each end of
// page; a continuous job starts in this state.
constexpr int32_t kContinuousReaderStart = 3;

// A multifeed seen on the front page of a duplex sheet and passed on to its
// rear page (bForwardKind).
constexpr uint8_t kForwardAsStatus = 0;
constexpr uint8_t kForwardAsMessage = 1;

struct ScannerReadOutState {
    // The pipes this page reads; the page start points them at the job's
    // read pipes (the rear page of a sheet reads the rear pipe alone).
    CExtPipe *pCurrentReadPipe = nullptr;
    CExtPipe *pCurrentRearReadPipe = nullptr;

    uint32_t dwPacketRemain = 0;      // payload of the current image packet not yet taken
    uint8_t bPageADFStatus = 0;       // feeder status of the page (bit 0: paper present)
    bool blPadToEnd = false;          // the page has ended: later reads pad
    bool blMessagePending = false;    // a packet carried a message not yet handed over
    int32_t lReadMessage = 0;
    bool blNotEnoughData = false;     // a header read found no packet yet
    int32_t dwPreviousPacketType = PIPE_PACKET_EOP;  // type before this reader call
    int32_t dwPacketType = PIPE_PACKET_EOP;          // type last seen
    bool blZeroFillAtPageEnd = false; // set by KWStartScan: pad a page end with zeros
    int32_t dwReaderState = kReaderFrontPage;
    uint32_t dwLastPacketSize = 0;    // dwSize of the last header read
    uint32_t dwFrontPageBytes = 0;    // front image bytes, the rear page's length (duplex)

    // Front-side multifeed passed on to the rear page.
    bool blForwardPending = false;
    uint8_t bForwardKind = kForwardAsStatus;
    uint32_t dwForwardSize = 0;       // rear bytes delivered before it is raised
    int32_t lForwardValue = 0;
    uint32_t dwForwardPhase = 0;

    bool blFirstHeaderRead = false;   // the first header read of a request may wait
};

// One read request of the application-read thread and its result.
struct READSCAN_PARAM {
    uint8_t *pBuffer;         // front (or only) destination
    uint8_t *pBufferRear;     // rear destination of a continuous duplex scan, or none
    uint32_t dwBufferSize;    // bytes to deliver into each used destination
    uint32_t dwEffectiveSize; // out: image bytes among them (the rest is padding)
    uint8_t blEOP;            // out: the page ended in this request
    uint8_t blEOF;            // out: the page ended with an end of file
    int32_t lStatusLong;      // out: 0 (errors travel through the item's lStatus)
    int32_t lMessageLong;     // out: message raised in this request, else 0
};
