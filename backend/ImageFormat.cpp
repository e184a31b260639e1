/*
 * Turns a page already in the page buffer into the output kind the front-end asked for and
 * describes the result in SANE terms. ConvertImageFormat picks at most one library conversion;
 * ConvertInPlace fills the call record through InitialNiData, runs the call on the buffer and
 * reads the new geometry back through UpdateImageInfo, and a line-art result is then inverted.
 * UpdateSaneParameter derives s->params_after_ip from an Image_Info such as the one a conversion
 * left.
 */
#include "ImageFormat.h"

#include "BackendDebug.h"
#include "LumenforgeBinding.h"
#include "Options.h"
#include "Status.h"

#include <cstring>

namespace {

// Scan types of the call record, by the source option's text.
struct SourceScanType {
    const char *name;
    uint8_t type;
};
const SourceScanType kScanTypes[] = {{"Flatbed", 0}, {"ADF Front", 1}, {"ADF Duplex", 2}, {"ADF Rear", 3}};

uint8_t ScanTypeOf(const char *source)
{
    for (const SourceScanType &entry : kScanTypes)
        if (std::strcmp(entry.name, source) == 0)
            return entry.type;
    // A source that matches no entry is treated as the flatbed (type 0), which also chooses the
    // flatbed width below.
    return 0;
}

// Widths of the call record are counted at 300 dpi.
const uint32_t kWidthUnitDpi = 300;

// The library's result must describe a page the buffer holds.
bool FitsBuffer(const Kwellan_Scanner *s, const Image_Info &info)
{
    // Multiplied in 64 bits so a large page cannot wrap: Height 7000 and BytesPerLine 15000 give
    // 105,000,000 bytes, compared with the buffer's size.
    uint64_t bytes = static_cast<uint64_t>(info.Height) * info.BytesPerLine;
    return bytes <= s->driver_buffer.dwBufferSize;
}

}  // namespace

void InitialNiData(const Kwellan_Scanner *s, NIDATA *ni, const Image_Info &info)
{
    DBG(DBG_ENTRY, "=>InitialNiData()\n");
    std::memset(ni, 0, sizeof *ni);
    NIDATA_INIMAGE &in = ni->InImage;
    in.ScanType = ScanTypeOf(CurrentSourceName(s));
    in.CurPages = static_cast<uint16_t>(s->page + 1);
    // 24 bits goes in with ScanMode 4 and three samples, 8 bits with ScanMode 2 and one, any other
    // depth with ScanMode 1: the values UpdateImageInfo maps back from OutMode.
    switch (info.BitsPerPixel) {
    case 24:
        in.ScanMode = 4;
        in.SamplePerPixel = 3;
        break;
    case 8:
        in.ScanMode = 2;
        in.SamplePerPixel = 1;
        break;
    default:
        in.ScanMode = 1;
        in.SamplePerPixel = 1;
        break;
    }
    in.BitsPerPixel = static_cast<uint8_t>(info.BitsPerPixel);
    in.Pixel = info.Width;
    in.Line = info.Height;
    in.BytesPerLine = info.BytesPerLine;
    in.XRes = info.Resolution;
    in.YRes = info.Resolution;

    uint32_t flatbedWidth, feederWidth;
    bool lightBackground;
    if (g_bNewKwApi) {
        const DEVICEABILITY_VER200 &a = s->newAbility;
        flatbedWidth = a.FlatbedMaxWidth;
        feederWidth = a.ADFMaxWidth;
        // Integer mean of the feeder background's three channels: 200, 190 and 180 give 190, which
        // counts as light (at least 128).
        int mean = (a.FrontADFBackground_R + a.FrontADFBackground_G + a.FrontADFBackground_B) / 3;
        lightBackground = mean >= 128;
    } else {
        const SCANNERABILITYEX &a = s->ability_ex;
        flatbedWidth = a.FlatbedMaxWidth;
        feederWidth = a.ADFMaxWidth;
        // The older ability record gives a code instead: 0 or any odd value counts as light, so 3
        // is light and 2 is dark.
        lightBackground = a.bBackgroundColor == 0 || (a.bBackgroundColor & 1) != 0;
    }
    // Only feeder sources set a background colour; the flatbed keeps the 0 left by the memset
    // above. The width limit is scaled from 300-dpi units: a width of 2550 at 600 dpi gives 5100
    // pixels.
    if (in.ScanType != 0) {
        in.BackgroundColor = lightBackground ? 255 : 0;
        in.ScanTypeMaxWidth = static_cast<uint16_t>(info.Resolution * feederWidth / kWidthUnitDpi);
    } else {
        in.ScanTypeMaxWidth = static_cast<uint16_t>(info.Resolution * flatbedWidth / kWidthUnitDpi);
    }
    DBG(DBG_ENTRY, "<=InitialNiData()\n");
}

void UpdateImageInfo(const NIDATA &ni, Image_Info *info)
{
    info->Width = ni.OutImage.ImageWidth;
    info->Height = ni.OutImage.ImageHeight;
    switch (ni.OutImage.OutMode) {
    case 4:
        info->BitsPerPixel = 24;
        info->BytesPerLine = 3 * info->Width;
        break;
    case 2:
        info->BitsPerPixel = 8;
        info->BytesPerLine = info->Width;
        break;
    case 1:
        info->BitsPerPixel = 1;
        info->BytesPerLine = ni.OutImage.BW.BytesPerLine;
        break;
    default:
        break;
    }
}

void UpdateSaneParameter(Kwellan_Scanner *s, const Image_Info &info)
{
    DBG(DBG_ENTRY, "=>UpdateSaneParameter()\n");
    SANE_Parameters &p = s->params_after_ip;
    p.format = info.BitsPerPixel == 24 ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    p.depth = info.BitsPerPixel == 1 ? 1 : 8;
    p.pixels_per_line = static_cast<SANE_Int>(info.Width);
    if (info.BitsPerPixel == 1) {
        // Whole bytes only: every line holds 8 × bytes_per_line pixels.
        p.pixels_per_line = static_cast<SANE_Int>(8 * info.BytesPerLine);
    }
    p.lines = static_cast<SANE_Int>(info.Height);
    p.bytes_per_line = static_cast<SANE_Int>(info.BytesPerLine);
    p.last_frame = SANE_TRUE;
    DBG(DBG_ENTRY, "<=UpdateSaneParameter()\n");
}

void InvertImage(uint8_t *buffer, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i)
        buffer[i] = static_cast<uint8_t>(~buffer[i]);
}

namespace {

using PageCall = LF_MSG (*)(void *, void **, NIDATA *, LF_STATUS *);

// One library conversion of the page in place; the geometry follows the
// library's output.
LF_MSG ConvertInPlace(const Kwellan_Scanner *s, Image_Info *info, const char *name, PageCall call,
                      uint16_t bitsPerPixel, LF_STATUS *detail)
{
    NIDATA ni;
    InitialNiData(s, &ni, *info);
    void *page = s->driver_buffer.pData;
    // `out` starts at the page itself; its value after the call is not read, and
    // ConvertImageFormat then points the page data back at the buffer's start.
    void *out = page;
    DBG(DBG_ENTRY, "=>%s()\n", name);
    LF_MSG result = call(page, &out, &ni, detail);
    DBG(DBG_ENTRY, "<=%s(), status = %ld, %ld\n", name, static_cast<long>(result), static_cast<long>(*detail));
    if (result == ERR_SUCCESS) {
        UpdateImageInfo(ni, info);
        // The depth is set from the conversion asked for rather than from OutMode, so it holds
        // even when the library reports a mode UpdateImageInfo does not map.
        info->BitsPerPixel = bitsPerPixel;
    }
    return result;
}

}  // namespace

SANE_Status ConvertImageFormat(Kwellan_Scanner *s, Image_Info *info, uint8_t outputKinds)
{
    DBG(DBG_ENTRY, "=>ConvertImageFormat()\n");
    SANE_Status status = SANE_STATUS_GOOD;
    BUFFER &page = s->driver_buffer;
    LF_STATUS detail = SS_SUCCESS;
    LF_MSG result = ERR_SUCCESS;
    bool converted = false;

    // Only the first kind named counts: with colour and grey both set, the page is left as
    // delivered. A page already at the wanted depth is also left alone, with `converted` false.
    if (outputKinds & kOutputColour) {
        // delivered as it is wanted
    } else if (outputKinds & kOutputGrey) {
        if (info->BitsPerPixel != 8) {
            DBG(DBG_ENTRY, "Color to Gray\n");
            result = ConvertInPlace(s, info, "LF_GrayQuality", LF_GrayQuality, 8, &detail);
            converted = result == ERR_SUCCESS;
        }
    } else if (outputKinds & kOutputLineArt) {
        if (info->BitsPerPixel != 1) {
            DBG(DBG_ENTRY, "Color/Gray to BW\n");
            result = ConvertInPlace(s, info, "LF_lThreshold", LF_lThreshold, 1, &detail);
            converted = result == ERR_SUCCESS;
        }
    }

    if (result != ERR_SUCCESS) {
        status = GetSaneStatus(ERR_TYPE_LUMENFORGE, detail);
        // A failed call with a success detail is still a failure.
        if (status == SANE_STATUS_GOOD)
            status = SANE_STATUS_IO_ERROR;
    } else if (converted) {
        if (!FitsBuffer(s, *info)) {
            DBG(1, "ConvertImageFormat: the result does not fit the page buffer\n");
            status = SANE_STATUS_IO_ERROR;
        } else {
            // The result starts at the buffer's start and its size follows the new geometry: 1700
            // lines of 213 bytes give 362,100 bytes.
            page.pData = page.pBuffer;
            page.dwDataSize = info->Height * info->BytesPerLine;
            if (info->BitsPerPixel == 1)
                InvertImage(page.pData, page.dwDataSize);
        }
    }
    DBG(DBG_ENTRY, "<=ConvertImageFormat(), status = %s\n", get_error_string(status));
    return status;
}
