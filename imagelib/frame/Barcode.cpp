// Barcode - hands a page to the outside barcode engine installed in
// SearchBarcode and stores what it found.
#include "frame/Barcode.h"
#include "frame/Public.h"
#include "frame/debug.h"

#include <cstdint>

extern "C" {

// The hook is null until outside code assigns it; C linkage keeps its name unmangled.
LF_SEARCH_BARCODE_FUNC SearchBarcode = nullptr;

}  // extern "C"

namespace {

constexpr char kUnit[] = "Barcode";
constexpr uint32_t kLogLevel = 1;
constexpr char kDumpName[] = "barcode_in.tif";

// The engine's fixed arguments.
constexpr int32_t kReserved = 0;
constexpr int32_t kEngineParam240 = 240;
constexpr int32_t kEngineParam100 = 100;

int32_t DumpMode(uint8_t bits)
{
    return bits == 24 ? LF_DUMP_COLOR : bits == 8 ? LF_DUMP_GRAY : LF_DUMP_BW;
}

// start + extent in 64 bits, handed on as the 32-bit value the engine takes.
int32_t RegionEnd(int32_t start, int32_t extent)
{
    // Adding in 64 bits avoids signed overflow before the cut to 32 bits: X 100 with Pixel 50
    // gives 150.
    return static_cast<int32_t>(static_cast<uint32_t>(int64_t{start} + extent));
}

void LogOut()
{
    MDBG(kLogLevel, "", "", "[%s:%d] out \n\n", kUnit, __LINE__);
}

}  // namespace

LF_MSG Barcode(void* pSrc, void** ppResult, NIDATA* pNi, BarcodeRegion* pRegion, LF_STATUS*)
{
    const NIDATA_INIMAGE& in = pNi->InImage;
    const BarcodeRegion& region = *pRegion;
    MDBG(kLogLevel, "", "", "[%s:%d] In\n", kUnit, __LINE__);
    MDBG(kLogLevel, "", "",
         "[line:%d] Recognize Barcode : Type=%d, X=%d, Y=%d, Pixel=%d, Line=%d, Param=%d\n",
         __LINE__, region.Type, region.X, region.Y, region.Pixel, region.Line, region.Param);
    MDBG_IMGLv(kLogLevel, pSrc, static_cast<int32_t>(in.Pixel), static_cast<int32_t>(in.Line),
               in.XRes, in.YRes, DumpMode(in.BitsPerPixel), kDumpName);

    // The hook is read once, so the null test and the call use the same pointer.
    const LF_SEARCH_BARCODE_FUNC engine = SearchBarcode;
    if (engine == nullptr) {
        // With no engine the call succeeds and *ppResult is not touched.
        LogOut();
        return ERR_SUCCESS;
    }

    int32_t bitmapSize = 0;
    void* bitmap = BuildBarcodeBitmap(pSrc, in, &bitmapSize);
    // This path returns without logging the out line.
    if (bitmap == nullptr)
        return ERR_LOWMEMORY;
    // The size is passed by pointer; its value after the call is not read here.
    int32_t sizeInOut = bitmapSize;
    void* found = engine(bitmap, bitmapSize, kReserved, region.X, region.Y,
                         RegionEnd(region.X, region.Pixel), RegionEnd(region.Y, region.Line),
                         kReserved, &sizeInOut, kEngineParam240, "", "", kEngineParam100);
    // The bitmap is freed as soon as the engine returns; after that, only found is used.
    FreeMemory(bitmap);

    const LF_MSG msg = StoreBarcodeResults(found, ppResult);
    // Found is freed whatever StoreBarcodeResults returns, since that call leaves the engine's
    // block to this caller.
    FreeMemory(found);
    if (msg == ERR_SUCCESS)
        LogOut();
    return msg;
}
