// Run-time loading of the image library "libLumenforge.so.0.0.0", its bound
// functions and the LF_ wrappers the backend calls it through. Every
// wrapper answers ERR_ILLEGALDATA (-4005) when its function is unbound.
#pragma once

#include <lumenforge.h>

#include <cstdint>

extern decltype(&::InitializeLib) pfnInitializeLib;
extern decltype(&::TerminateLib) pfnTerminateLib;
extern decltype(&::FreeMemory) pfnFreeMemory;
extern decltype(&::SetDebugMode) pfnSetDebugMode;
extern decltype(&::IdentifyProductSetting) pfnIdentifyProductSetting;
extern decltype(&::GrayQuality) pfnGrayQuality;
extern decltype(&::DeskewCrop) pfnDeskewCrop;
extern decltype(&::MultiStream) pfnMultiStream;
extern decltype(&::GetMultipleImage) pfnGetMultipleImage;
extern decltype(&::AdvColorDrop) pfnAdvColorDrop;
extern decltype(&::EdgeCleanup) pfnEdgeCleanup;
extern decltype(&::AutoColorDetection) pfnAutoColorDetection;
extern decltype(&::BlankPageDetection) pfnBlankPageDetection;
extern decltype(&::AutoOrientation) pfnAutoOrientation;
extern decltype(&::PunchHoleRemoval) pfnPunchHoleRemoval;
extern decltype(&::DoDespeckle) pfnDoDespeckle;
extern decltype(&::BackgroundProcess) pfnBackgroundProcess;
extern decltype(&::SwitchBackground) pfnSwitchBackground;
extern decltype(&::Merge2Side) pfnMerge2Side;
extern decltype(&::DoFilter) pfnDoFilter;
extern decltype(&::lThreshold) pfnlThreshold;
extern decltype(&::JpegEncoder) pfnJpegEncoder;
extern decltype(&::JpegDecoder) pfnJpegDecoder;

// The file name the image library is always loaded under.
extern const char kLumenforgeFileName[];

// Loads the image library from the library folders and binds its names.
// 1 when loaded, 0 otherwise.
int LoadLumenforge();

// Unloads the image library and forgets its bindings.
void FreeLumenforge();

LF_MSG LF_InitializeLib();
LF_MSG LF_TerminateLib();
LF_MSG LF_FreeMemory(void *block);

// Binarisation of the page (dynamic threshold, 1-bit rows of Pixel ÷ 8
// bytes) into *out, which may be the source itself.
LF_MSG LF_lThreshold(void *source, void **out, NIDATA *ni, LF_STATUS *detail);

// Grey conversion of the page (document mode) into *out.
LF_MSG LF_GrayQuality(void *source, void **out, NIDATA *ni, LF_STATUS *detail);

// Geometry of a JFIF stream as the driver describes it.
struct JPEGRAWINFO {
    uint32_t nWidth;
    uint32_t nHeight;
    uint32_t nJPEGBytesPerLine;
    uint32_t nDPI;
    uint32_t nBPP; // 1, 8 or 24
};

// Decodes a whole JFIF stream into a block the library allocates into *out
// (released with LF_FreeMemory). *ni receives the call record with the
// decoded geometry the library wrote back.
LF_MSG LF_JpegDecoder(void *data, uint32_t *size, void **out, JPEGRAWINFO info, NIDATA *ni, LF_STATUS *detail);
