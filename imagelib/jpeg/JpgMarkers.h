// JFIF stream format: the reader (JpgMarkerReader.cpp) and the writer
// (JpgMarkerWriter.cpp).
#pragma once

#include "jpeg/JpgCodec.h"

// Next marker from *pPos: skips to a 0xFF, takes 0xFF 0xFF as fill and
// steps over APP2-APP15 and COM segments by their length. Returns the code
// (0x00 for a stuffed pair) with *pPos behind the two marker bytes, or -1
// at the end of the data (a skipped segment that runs to the end returns
// its own code with *pPos at the end).
int jpgReadJpegTag(const uint8_t* pData, size_t* pPos, size_t len);

// Parses a stream into a reset record. Header-only mode still splits the
// scan data (the segment count is known) but prepares no tables. Returns
// JPGMsg_Ok or a failure code; on failure the record holds what was read.
int32_t jpgReadJFIFInfo(JPGJfifInfo* pInfo, const uint8_t* pJFIF, uint32_t ulJFIFSize,
                        bool bHeaderOnly);

// Writes the encoder's record (finished segments) as one JFIF stream held
// in the record (stream, streamLength). JPGMsg_WrongSequence without
// segments, JPGMsg_NoMemory when the stream cannot be allocated or would
// pass 2 GiB.
int32_t jpgWriteJFIFInfo(JPGJfifInfo* pInfo);

// jpgPutWordBuffer (exported, lumenforge.h) writes 16-bit fields for the
// re-wrapper.
