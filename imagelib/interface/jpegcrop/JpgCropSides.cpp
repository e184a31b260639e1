// The two sides of the JPEG crop, empty at load.
#include "jpeg/JpgCropRecords.h"

JPGCropSide jpgCrop[2] = {};
