// JobSizing.h - the sizes a scan job is built with, as pure functions.
//
//   BatchScanSettingsFor   memory budget of the job's pipes
//   PageImageSize          estimated device-side bytes of one page (P)
//   ApplicationPageSize    bytes of one application page (S)
//   LineUnit               alignment unit of a device read
//   ComputeReadBlock       size of one device read and the raised transfer unit
//   ComputePipeSizes       minimum and maximum of the I/O and read pipes
//
// D is the device-side scan request, A the application-side one; bytes per
// line is D.BitsPerPixel x D.PixelNum / 8. Sizes are 64-bit; a result that
// must fit 32 bits (the read unit and everything sized from it) is checked
// and refused instead of wrapping.
#pragma once

#include "kwdriver.h"
#include "pipeline/BatchScanSettings.h"

#include <cstdint>

// Pages larger than this (bytes) are not sized from their estimate.
constexpr int64_t kLargestPageBytes = 150000000000LL;
// Page estimate of a scan whose length is unknown.
constexpr int64_t kUnknownLengthPageBytes = 0x400000;
// A continuous scan is sized for a page of this many inches.
constexpr int64_t kContinuousPageInches = 14;

BatchScanSettingsRecord BatchScanSettingsFor(const SCANPARAMETER_VER200 &app, bool rearPage);

uint64_t DeviceBytesPerLine(const SCANPARAMETER_VER200 &device);
// Mode class 8 or 10: every line carries an infrared plane besides the image.
bool IsIRUVClass(uint32_t scanMode);

int64_t PageImageSize(const SCANPARAMETER_VER200 &device, bool unknownLength, bool continuous);
// The application's lines as the read thread delivers them: the larger of
// A.BytesPerLine and the packed line, so padded lines fit too.
int64_t ApplicationPageSize(const SCANPARAMETER_VER200 &app, int64_t pageImageSize, bool unknownLength,
                            bool continuous);

// What the model says about line grouping.
struct LineGeometry {
    uint32_t lineBoundary;      // GetLineBoundary
    uint32_t jpegSizeBoundary;  // GetJPEGSizeBoundary
};

// 64-bit; 0 when the request has no line.
uint64_t LineUnit(const SCANPARAMETER_VER200 &device, bool jpegMode, const LineGeometry &geometry);

struct ReadBlockInput {
    uint64_t lineUnit;
    uint32_t transferSize;      // the model's GetTransferSize
    uint64_t bytesPerLine;
    bool deMuxDuplex;
    uint32_t deMuxBlockSize;
    bool blockPerSidePair;      // ScanMethod 4 with duplex arrangement 3
    bool fixedSidePairBlock;    // feature 48
};

struct ReadBlock {
    bool ok;                    // false: a size does not fit 32 bits, or nothing to read
    uint32_t lineUnit;          // dwLineUnit after the interleaving rule
    uint32_t readBlockSize;     // dwReadBlockSize
    uint32_t transferSize;      // dwTransferSize, raised to hold a block
};

// The read block and the transfer unit. Refuses (ok false) a zero line
// unit or transfer size, an interleaved job without block size, and sizes
// whose job buffer (16 transfer units) would not fit 32 bits.
ReadBlock ComputeReadBlock(const ReadBlockInput &in);

struct PipeSizes {
    int64_t ioMinimum;          // IOmin
    int64_t ioMaximum;          // IOmax
    int64_t oneAndAHalfPages;   // H
    int64_t readMinimum;        // RDmin
    int64_t readMaximum;        // RDmax
    uint32_t batchCachePages;   // pages the I/O pipe holds in a batch (0: not batched)
};

struct PipeSizeInput {
    int64_t pageImageSize;      // P
    int64_t applicationPageSize;// S
    uint32_t transferSize;      // final dwTransferSize
    bool pageMode;              // D.CtrlMode bit 0
    bool unknownLength;
    bool deMuxDuplex;
    BatchScanSettingsRecord settings;
};

PipeSizes ComputePipeSizes(const PipeSizeInput &in);
