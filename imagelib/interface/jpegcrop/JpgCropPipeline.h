// The JPEG crop pipeline's cropping half (source unit JPGLFJpegCrop): a
// whole page cropped at once, and a side's collected strips handed out.
// Both write OutImage.OutMode, ImageWidth and ImageHeight and return a
// message with its status; output blocks they allocate are the caller's
// (FreeMemory). One calling thread at a time: the sides and the request
// counters are process-wide and unguarded.
#pragma once

#include <cstdint>

#include "jpeg/Jpeg.h"

// InImage.ScanMode bit of a JFIF source.
constexpr uint8_t kJpgScanModeJpeg = 0x80;

// The side InImage.ScanType and CurPages select (0 front, 1 rear), or -1
// for a ScanType other than 1, 2 and 3.
int32_t jpgCropSideOf(const NIDATA& ni);

// Crops one page: a JFIF stream of ulSrcJFIFSize bytes when InImage.ScanMode
// has bit 7 (its geometry is written into InImage), else raw rows as InImage
// describes them. Without crop or rotation the page is copied or only
// changes format; with them it is cropped and deskewed by the crop engine,
// whole (DeskewCrop) or, lIsContScan, continuous with the request rows of
// the next page. Pages of 42 inches or more, and pages that run out of
// memory on the decoded road (status SS_JPEGDOMAINCROP), are cropped in the
// JPEG domain, without deskew. *ppDes receives the output (allocated when
// it holds no block), *pulDesJFIFSize its size for JFIF output.
LF_MSG jpgLFJpegCrop(int32_t lIsContScan, void* pSrc, uint32_t ulSrcJFIFSize, void* pSrcRequest,
                     uint32_t ulSrcRequestJFIFSize, int32_t lSrcRequestLines, void** ppDes,
                     uint32_t* pulDesJFIFSize, NIDATA* pNi, LF_STATUS* pStatus);

// Hands out the next output strip of the side InImage.ScanType and
// CurPages select, writing the side's geometry into InImage: a side of one
// chunk is cropped as a page; otherwise strip by strip, in the JPEG domain
// or chunk by chunk unchanged. Status SS_MORESTRIPS while rows remain.
LF_MSG jpgLFJpegCropStrip(int32_t lIsContScan, void* pSrcRequest, uint32_t ulSrcRequestJFIFSize,
                          int32_t lSrcRequestLines, void** ppDes, uint32_t* pulDesJFIFSize,
                          int32_t* plDesStripHeight, NIDATA* pNi, LF_STATUS* pStatus);
