// McdResults - the multi-document crop's result lists, their accessors
// and the release helpers.
//
// The lists are process-wide and unguarded, like all of the library's
// per-page state: one page at a time goes through crop and hand-out. The
// accessors check nothing; the caller keeps the index inside the lists.
// The result access logs under the grey conversion's unit name.
#include "multicrop/records/McdResults.h"

#include "multicrop/records/McdLog.h"

#include <cstring>

extern "C" {

uint8_t** MCD_pOutImage = nullptr;
uint32_t* MCD_pOutWidth = nullptr;
uint32_t* MCD_pOutHeight = nullptr;
float* MCD_pAngle = nullptr;
int32_t MCD_OutNumber = 0;
int32_t MCD_SerialNumber = 0;

}  // extern "C"

namespace {

template <typename T>
int32_t mcdRelease(T** list)
{
    FreeMemory(*list);
    *list = nullptr;
    return 0;
}

}  // namespace

extern "C" {

int32_t MCDGetOutputAngle(float* angle, int32_t index)
{
    std::memcpy(angle, MCD_pAngle + index, sizeof *angle);
    return 0;
}

int32_t MCDGetOutputImage(uint8_t** image, uint32_t* width, uint32_t* height, int32_t index)
{
    MDBG(kMcdLogDriver, "", kMcdStepPrefix, "\n=>In %s <MCDGetOutputImage> \n[%s:%d]  \n",
         "MCDGetOutputImage", kMcdUnitGray, __LINE__);
    *width = MCD_pOutWidth[index];
    *height = MCD_pOutHeight[index];
    *image = MCD_pOutImage[index];
    MDBG(kMcdLogDriver, "", kMcdStepPrefix, "\n<=Out %s <MCDGetOutputImage> \n[%s:%d]  \n",
         "MCDGetOutputImage", kMcdUnitGray, __LINE__);
    return 0;
}

int32_t MCDFreeMemoryDouble(double** list)
{
    return mcdRelease(list);
}

int32_t MCDFreeMemoryUnsignedChar(uint8_t** block)
{
    return mcdRelease(block);
}

int32_t MCDFreeMemoryFloat(float** list)
{
    return mcdRelease(list);
}

int32_t MCDFreeMemoryLong(int32_t** list)
{
    return mcdRelease(list);
}

int32_t MCDFreeMemoryUnsignedLong(uint32_t** list)
{
    return mcdRelease(list);
}

int32_t MCDFreeMemoryInt(int32_t** list)
{
    return mcdRelease(list);
}

int32_t MCDFreeMemoryUnsignedInt(uint32_t** list)
{
    return mcdRelease(list);
}

int32_t MCDFreeMemoryUnsignedChar2D(uint8_t*** list, int32_t count)
{
    if (*list == nullptr)
        return 0;
    for (int32_t i = 0; i < count; ++i)
        mcdRelease(&(*list)[i]);
    return mcdRelease(list);
}

}  // extern "C"
