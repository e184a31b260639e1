// The page read-out: fills the application's buffers from the job's read
// pipes.
//
//   ReadScanInternal                 serves one read request of the application-read thread
//   GetImageToBufferPageScan         packet reader of page-by-page scans
//   GetImageToBufferContinuousScan   packet reader of continuous scans
//   ReadScanWithdrawBuffer           drops the unread rest of an image packet
//   EOPPadding                       padding pixels in the application's pixel format
//
// Image bytes are copied out of the pipes' image packets; the control
// packets (page information, end of page, end of file, end of cycle, MICR)
// update the read-out state in the item; a page that has ended, or a page
// without paper, is padded. Everything here runs on the application-read
// thread, except ReadScanWithdrawBuffer, which the page end and the job end
// call while no read thread runs.
//
// A pipe that breaks (its Read answers false) records -2023 in the item's
// lStatus; the request then fails like one that met an error packet.
#pragma once

#include "engine/ReadOutState.h"

#include <cstdint>

struct CScannerManagerScannerItem;

// Serves one request: writes exactly pParam->dwBufferSize bytes into each
// used destination (image data, padding, zeros), never more. True when the
// request was served; false when an error was raised (the item's lStatus
// holds it) or a message is handed over (pParam->lMessageLong and the
// item's lMessage hold it).
bool ReadScanInternal(CScannerManagerScannerItem *pItem, READSCAN_PARAM *pParam);

// Read and interpret the next packet header(s). False on an error status or
// when a header read that may not wait found no packet (blNotEnoughData).
bool GetImageToBufferPageScan(CScannerManagerScannerItem *pItem);
bool GetImageToBufferContinuousScan(CScannerManagerScannerItem *pItem);

// Drops what is left of the current image packet (both sides in a
// continuous duplex scan).
void ReadScanWithdrawBuffer(CScannerManagerScannerItem *pItem);

// Puts the read-out at the start of a new sheet (or, for a continuous job,
// of the job) in readerState: both read pipes, the page's feeder status
// from bSensorADFStatus, nothing pending, no forwarded multifeed.
void ResetReadOutForSheet(CScannerManagerScannerItem *pItem, int32_t readerState);

// Fills length bytes with padding pixels (p: three padding bytes) in the
// pixel format of scanMode and bitsPerPixel. Bytes after the last whole
// pixel or group are left as they are.
void EOPPadding(uint8_t *pBuffer, uint32_t length, uint32_t scanMode, uint32_t bitsPerPixel,
                const uint8_t p[3]);
