// The image-process thread: runs the job's line-pipeline chains between
// the pipes that carry the scanner's data and the pipes the read-out reads.
//
//   ImageProcesingThread                 thread entry (the item as argument)
//   ImageProcessingThread_Simplex        one side through pFrontImageProcess
//   ImageProcessingThread_Duplex         front and rear side together
//   ImageProcessingThread_SimplexWithIRUV normal and IR/UV pages, chain chosen page by page
//
// Each loop takes packets from its input pipe, runs the image data of each
// page through a chain (Reset at every page's first image packet) and
// writes the result as packets of the output length; every other packet is
// passed on unchanged. A chain that fails becomes one status report (an
// image packet of size 0 carrying the chain's error); the rest of the job's
// image data is then dropped while its other packets still pass, so the
// reader sees the error and the page ends. A loop returns after passing on
// the job's last packet (type 3 with blJobEnd).
//
// The duplex loop's rear input carries bare bytes, as many per front image
// packet as its dwSize, except in the arrangements whose rear side comes in
// packets (6 and 7): there each side is its own packet stream, taken a
// cycle at a time (front up to its end-of-cycle packet, then rear). The
// rear output grows past its maximum rather than block, since the reader
// takes the whole front page before the rear page.
#pragma once

struct CScannerManagerScannerItem;

// Thread entry: registers with the logger, runs the loop the job needs
// (IR/UV when blIRUV, else duplex when blRearPage, else simplex) and ends
// with ExitKwThread.
void *ImageProcesingThread(void *pItem);

void ImageProcessingThread_Simplex(CScannerManagerScannerItem *pItem);
void ImageProcessingThread_Duplex(CScannerManagerScannerItem *pItem);
void ImageProcessingThread_SimplexWithIRUV(CScannerManagerScannerItem *pItem);
