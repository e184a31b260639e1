// The special IR/UV modes, asked by the de-IR and the image-process threads.
#pragma once

struct CScannerManagerScannerItem;

// Feature 62 and one of the application ScanModes whose normal image is
// not delivered (the IR/UV image-process loop starts with the IR chain).
bool IsSpecialIRUVMode(const CScannerManagerScannerItem* pItem);
