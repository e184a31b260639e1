// MultiStream - one page made into several output streams at once (gray
// and black-and-white), kept in the stream list (frame/Multistream.h) for
// GetMultipleImage to hand out.
//
//   MultiStream, GetMultipleImage (lumenforge.h)   the exported calls
//   DoStream                                     makes the streams
#pragma once

#include "lumenforge.h"

#include <cstdint>

// Starts a new stream list from the 8- or 24-bit page pSrc (the streams of
// an earlier call that were not fetched are released): for a colour page
// the gray stream when OutImage.OutMode asks for it, then the
// black-and-white stream; for a gray page one black-and-white stream
// whatever OutMode says. Fills in a zero OutImage.BW.BytesPerLine
// (Pixel / 8) and sets OutNumber. *pCount (when given) receives the number
// of streams, or SS_CONVERTFAIL / SS_LOWMEMORY with the message. The
// second argument is not read.
LF_MSG DoStream(void* pSrc, void* pUnused, NIDATA* pNi, int32_t* pCount);
