// The de-IR thread: splits infrared scans (mode classes 8 and 10) into a
// normal page and an IR page per sheet.
//
// Each line of an image packet is a group of (b + 1) x P bytes: P bytes of
// infrared, then b planes of P bytes (b = device bits per pixel / 8; 1 for
// grey, 3 for colour), with P the device's pixels per line. The normal
// lines (the planes interleaved into pixels) go on at once into
// pDeIRNormalPipe; the IR lines go into the hold pipe pDeIRPipe, which is
// emptied into the normal output at the sheet's end-of-cycle packet, so the
// reader gets per sheet: the normal page, then the IR page, then in class
// 10 the UV page, which the scanner sends after each sheet and which passes
// unchanged. Page-information packets are adjusted for each page.
//
// In the special IR/UV modes (feature 62 with the application's ScanMode
// 0x08000007, 6 or 0x09000006) only the IR page leaves the thread.
//
// The hold pipe grows past its maximum to take a whole IR page; when it
// cannot grow, the normal output gets a status report (-2006) and the IR
// data is dropped for the rest of the job. After a cancel (seen at an
// end-of-cycle packet) image data is dropped on every page.
#pragma once

#include "engine/SpecialIrUvMode.h"

struct CScannerManagerScannerItem;

// Thread entry: the item as argument; ends with ExitKwThread after passing
// on the job's last packet.
void *DeIRThread(void *pItem);

// The thread's packet loop, returning after the job's last packet.
void RunDeIR(CScannerManagerScannerItem *pItem);
