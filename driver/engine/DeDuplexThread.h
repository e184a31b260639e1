// The de-duplex thread: splits the interleaved duplex stream of
// arrangements 1 to 3 (a block of the front side, a block of the rear side,
// and so on) into front packets and bare rear bytes.
//
// It reads the I/O thread's packets from pFrontIOPipe. An image packet
// carries 2H interleaved bytes (H = dwEffectiveSize / 2, an odd last byte
// is dropped): the front share goes on as a packet of H bytes into
// pFrontDeDuplexPipe, the rear share as H bare bytes, without a header, into
// pRearDeDuplexPipe, so a reader takes as many rear bytes as each front
// packet's dwSize. On a page's last packet in arrangements 2 and 3 the final
// pair may be short; in arrangement 3 the short front part stands at the
// start of a whole block, with the rest of that block before the rear part.
// A packet before the page's last that ends inside a pair (in arrangement 2
// the next sheet's first data, the rest of the READ that ended a sheet) has
// only its whole pairs split; the rest waits for the page's next packet and
// is dropped at an end of page.
// Every other packet is passed on to the front output unchanged.
//
// While the page length is unknown the rear output grows past its maximum
// to take the packet's rear share, since its reader takes the whole front
// page first. When it cannot grow, and when the job has no block size, the
// packet becomes a status report (-2006, -2005) and image data is dropped
// for the rest of the job on both sides, so no reader waits for rear bytes
// that never come. After a cancel (seen at an end-of-cycle packet) image
// data is dropped the same way.
#pragma once

struct CScannerManagerScannerItem;

// Thread entry: the item as argument; ends with ExitKwThread after passing
// on the job's last packet.
void *DeDuplexThread(void *pItem);

// The thread's packet loop, returning after the job's last packet.
void RunDeDuplex(CScannerManagerScannerItem *pItem);
