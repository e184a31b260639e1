// PhotoGrayCropFlag - the exported flag that tells the photo grey
// measurement a picture is already cropped, so it has no scanner border
// bands to whiten.
//
//   IsCrop, SetCrop(value)   (lumenforge.h)
#include "colour/photogray/PhotoGray.h"

#include "frame/debug.h"

#include "lumenforge.h"

extern "C" {

int32_t IsCrop = 0;

int32_t SetCrop(int32_t lValue)
{
    using namespace photogray;
    MDBG(kLvEntry, "", kLogPrefix, "[%s:%d] %s in \n", kUnitGrayQuality, __LINE__, __func__);
    MDBG(kLvSet, "", kLogPrefix, "[%s:%d] set=%d\n", kUnitGrayQuality, __LINE__,
         static_cast<int>(lValue));
    // Atomic access keeps the exported plain word while a photo grey call
    // on another thread may read it.
    __atomic_store_n(&IsCrop, lValue, __ATOMIC_RELAXED);
    MDBG(kLvEntry, "", kLogPrefix, "[%s:%d] %s out(IsCrop=%d)\n", kUnitGrayQuality, __LINE__,
         __func__, static_cast<int>(lValue));
    return 0;
}

}  // extern "C"
