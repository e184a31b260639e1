// The two sides of the JPEG crop, empty at load.
#include "interface/jpegcrop/JpgCropChain.h"

JPGCropSide jpgCrop[2] = {};
