/*
 * Loads the image library under one fixed file name, binds each export listed in kLumenforgeNames
 * into its typed pointer, and forwards the LF_ wrappers to those pointers. LoadLumenforge must
 * succeed before a wrapper can reach the library; before that, and after a successful
 * FreeLumenforge, the pointers are NULL and the wrappers answer ERR_ILLEGALDATA. The image
 * wrappers fill parts of the caller's NIDATA record before passing it on.
 */
#include "LumenforgeBinding.h"

#include "BackendDebug.h"
#include "LibraryLoading.h"
#include "mardosk_qtxseries.h"

#include <cstring>

// Passed straight to OpenFromLibraryFolders with its full numeric suffix, not through
// FormatLibraryFileName, which would only append ".so".
const char kLumenforgeFileName[] = "libLumenforge.so.0.0.0";

// The text the backend introduces itself with.
static const char kInitializeText[] = "mardosk_qtxseries";

// Each pointer takes its type from the declaration in lumenforge.h, so a call through it is
// checked against that signature; BindAll fills it by copying the bytes of the address dlsym
// returns.
decltype(&::InitializeLib) pfnInitializeLib = nullptr;
decltype(&::TerminateLib) pfnTerminateLib = nullptr;
decltype(&::FreeMemory) pfnFreeMemory = nullptr;
decltype(&::SetDebugMode) pfnSetDebugMode = nullptr;
decltype(&::IdentifyProductSetting) pfnIdentifyProductSetting = nullptr;
decltype(&::GrayQuality) pfnGrayQuality = nullptr;
decltype(&::DeskewCrop) pfnDeskewCrop = nullptr;
decltype(&::MultiStream) pfnMultiStream = nullptr;
decltype(&::GetMultipleImage) pfnGetMultipleImage = nullptr;
decltype(&::AdvColorDrop) pfnAdvColorDrop = nullptr;
decltype(&::EdgeCleanup) pfnEdgeCleanup = nullptr;
decltype(&::AutoColorDetection) pfnAutoColorDetection = nullptr;
decltype(&::BlankPageDetection) pfnBlankPageDetection = nullptr;
decltype(&::AutoOrientation) pfnAutoOrientation = nullptr;
decltype(&::PunchHoleRemoval) pfnPunchHoleRemoval = nullptr;
decltype(&::DoDespeckle) pfnDoDespeckle = nullptr;
decltype(&::BackgroundProcess) pfnBackgroundProcess = nullptr;
decltype(&::SwitchBackground) pfnSwitchBackground = nullptr;
decltype(&::Merge2Side) pfnMerge2Side = nullptr;
decltype(&::DoFilter) pfnDoFilter = nullptr;
decltype(&::lThreshold) pfnlThreshold = nullptr;
decltype(&::JpegEncoder) pfnJpegEncoder = nullptr;
decltype(&::JpegDecoder) pfnJpegDecoder = nullptr;

namespace {

// The library's own spelling of each export ("EdgeCleanup").
const BoundName kLumenforgeNames[] = {
    {"InitializeLib", BindingSlot(pfnInitializeLib)},
    {"TerminateLib", BindingSlot(pfnTerminateLib)},
    {"FreeMemory", BindingSlot(pfnFreeMemory)},
    {"SetDebugMode", BindingSlot(pfnSetDebugMode)},
    {"IdentifyProductSetting", BindingSlot(pfnIdentifyProductSetting)},
    {"GrayQuality", BindingSlot(pfnGrayQuality)},
    {"DeskewCrop", BindingSlot(pfnDeskewCrop)},
    {"MultiStream", BindingSlot(pfnMultiStream)},
    {"GetMultipleImage", BindingSlot(pfnGetMultipleImage)},
    {"AdvColorDrop", BindingSlot(pfnAdvColorDrop)},
    {"EdgeCleanup", BindingSlot(pfnEdgeCleanup)},
    {"AutoColorDetection", BindingSlot(pfnAutoColorDetection)},
    {"BlankPageDetection", BindingSlot(pfnBlankPageDetection)},
    {"AutoOrientation", BindingSlot(pfnAutoOrientation)},
    {"PunchHoleRemoval", BindingSlot(pfnPunchHoleRemoval)},
    {"DoDespeckle", BindingSlot(pfnDoDespeckle)},
    {"BackgroundProcess", BindingSlot(pfnBackgroundProcess)},
    {"SwitchBackground", BindingSlot(pfnSwitchBackground)},
    {"Merge2Side", BindingSlot(pfnMerge2Side)},
    {"DoFilter", BindingSlot(pfnDoFilter)},
    {"lThreshold", BindingSlot(pfnlThreshold)},
    {"JpegEncoder", BindingSlot(pfnJpegEncoder)},
    {"JpegDecoder", BindingSlot(pfnJpegDecoder)},
};

}  // namespace

// Answers 1 once the library opens, even when some names are missing: those pointers stay NULL and
// only their wrappers fail.
int LoadLumenforge()
{
    g_hLumenforgeLib = OpenFromLibraryFolders(kLumenforgeFileName, "Lumenforge");
    DBG(DBG_ENTRY, "dlopen(g_hLumenforgeLib<%p>)\n", g_hLumenforgeLib);
    if (g_hLumenforgeLib == nullptr)
        return 0;
    BindAll(g_hLumenforgeLib, kLumenforgeNames);
    return 1;
}

void FreeLumenforge()
{
    // Bindings are cleared only when the library was really closed; if dlclose fails, the pointers
    // still refer to a library that is still loaded.
    if (CloseLibrary(&g_hLumenforgeLib, "g_hLumenforgeLib"))
        UnbindAll(kLumenforgeNames);
}

LF_MSG LF_InitializeLib()
{
    // The library is introduced with the backend's name text; no other argument is passed.
    return pfnInitializeLib != nullptr ? pfnInitializeLib(kInitializeText) : ERR_ILLEGALDATA;
}

LF_MSG LF_TerminateLib()
{
    return pfnTerminateLib != nullptr ? pfnTerminateLib() : ERR_ILLEGALDATA;
}

LF_MSG LF_FreeMemory(void *block)
{
    return pfnFreeMemory != nullptr ? pfnFreeMemory(block) : ERR_ILLEGALDATA;
}

LF_MSG LF_lThreshold(void *source, void **out, NIDATA *ni, LF_STATUS *detail)
{
    // The threshold settings are written into ni before the bound check, so ni changes even when
    // the call answers ERR_ILLEGALDATA; fields of OutImage not set here keep whatever the caller
    // left in them.
    NIDATA_BW &bw = ni->OutImage.BW;
    bw.Mode = 1;
    bw.DyThreshold = 20;
    bw.ColorFilter = 0;
    bw.BWThreshold = 128;
    // Integer division with a cast to uint16_t: a 2552-pixel line gives 319 bytes.
    bw.BytesPerLine = static_cast<uint16_t>(ni->InImage.Pixel / 8);
    ni->OutImage.OutMode = 1;
    // The library's fourth parameter always receives nullptr from this wrapper.
    return pfnlThreshold != nullptr ? pfnlThreshold(source, out, ni, nullptr, detail) : ERR_ILLEGALDATA;
}

LF_MSG LF_GrayQuality(void *source, void **out, NIDATA *ni, LF_STATUS *detail)
{
    // Unlike LF_lThreshold, all of OutImage is cleared first, so only the grey settings below
    // reach the library.
    std::memset(&ni->OutImage, 0, sizeof ni->OutImage);
    if (pfnGrayQuality == nullptr)
        return ERR_ILLEGALDATA;
    NIDATA_GRAY &gray = ni->OutImage.Gray;
    gray.Mode = 0;
    gray.BackgroundColor = 255;
    gray.BackgroundLevel = 230;
    ni->OutImage.OutMode = 2;
    return pfnGrayQuality(source, out, ni, nullptr, detail);
}

LF_MSG LF_JpegDecoder(void *data, uint32_t *size, void **out, JPEGRAWINFO info, NIDATA *ni, LF_STATUS *detail)
{
    // The whole record is cleared, so no earlier input or output settings reach the decoder.
    std::memset(ni, 0, sizeof *ni);
    NIDATA_INIMAGE &in = ni->InImage;
    // Only nBPP 24 selects the three-sample layout; any other value, 1 included, is described as 8
    // bits with one sample.
    if (info.nBPP == 24) {
        in.ScanMode = 4;
        in.BitsPerPixel = 24;
        in.SamplePerPixel = 3;
    } else {
        in.ScanMode = 2;
        in.BitsPerPixel = 8;
        in.SamplePerPixel = 1;
    }
    in.Pixel = info.nWidth;
    in.Line = info.nHeight;
    in.BytesPerLine = info.nJPEGBytesPerLine;
    // The single nDPI value is cast to uint16_t and used for both axes.
    in.XRes = static_cast<uint16_t>(info.nDPI);
    in.YRes = static_cast<uint16_t>(info.nDPI);
    // The library's argument order differs from this wrapper's: the size pointer comes after ni.
    return pfnJpegDecoder != nullptr ? pfnJpegDecoder(data, out, ni, size, detail) : ERR_ILLEGALDATA;
}
