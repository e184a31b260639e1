// CPridal: a CVelmor with its own feature list. The first line's model only.
#include "device/ScannerModels.h"

CScanner* CPridal::Create()
{
    return new CPridal();
}

CPridal::CPridal() : CVelmor(PridalFeatures) {}
