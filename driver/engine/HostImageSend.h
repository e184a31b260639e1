// The host image a job sends before its pages: the 36-byte block and the
// image bytes the host-image exports collected in the item.
#pragma once

struct CScannerManagerScannerItem;

// The job start's first exchange in host-image mode: when the item holds a
// prepared block and image bytes, SENDs the block (data type 0x9A, as many
// bytes as its byte 3 says) and then the image (data type 0x00), and frees
// the image once both went out. False when a SEND failed (the transport's
// status says why; the image is kept). Called inside the job's I/O bracket.
bool SendPendingHostImage(CScannerManagerScannerItem& item);

// Frees the collected image bytes.
void FreeSendBuffer(CScannerManagerScannerItem& item);
