// tiff - minimal uncompressed baseline TIFF files for image dumps.
//
//   SaveTif / SaveTifW (data, pNi, path)      writes one image described by
//       OutImage.OutMode (1 black-and-white, 2 gray, 4 colour),
//       OutImage.BW.BytesPerLine (black-and-white width / 8),
//       OutImage.ImageWidth, OutImage.ImageHeight, InImage.XRes/YRes
//   OpenTiff / OpenTiffW (path, pNi, &image)  reads such a file back into a
//       new AllocateMemory block; 0, or -1
//   LFIsBigEndian, ToLowOrderByte             byte-order helpers
//
// Layout written: 8-byte header, one 11-entry directory at 8, the two
// resolutions at 146 and 154, colour BitsPerSample at 162, data at 168.
// Files are created mode 0600 and never through a symbolic link.
#pragma once

#include "lumenforge.h"

#include <cstdint>

enum { LF_TIFF_HEADER_SIZE = 8, LF_TIFF_DIRECTORY_SIZE = 160, LF_TIFF_DATA_OFFSET = 168 };

extern "C" {

void SaveTif(void* pData, NIDATA* pNi, const char* pPath);
void SaveTifW(void* pData, NIDATA* pNi, const char* pPath);
int32_t OpenTiff(const char* pPath, NIDATA* pNi, void** ppImage);
int32_t OpenTiffW(const char* pPath, NIDATA* pNi, void** ppImage);
int32_t LFIsBigEndian(void);
int32_t ToLowOrderByte(void* pBuffer, int32_t lCount);

}  // extern "C"

// SaveTif's writer relative to an open folder (AT_FDCWD for a plain path);
// false when nothing could be written.
bool LFWriteTiffAt(int nFolder, const char* pName, const void* pData, const NIDATA& ni);
