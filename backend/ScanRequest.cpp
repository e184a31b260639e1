// sane_get_parameters, the scan request and the output kinds.
//
// Scan-area options are millimetres in SANE fixed point, rounded to
// 1/1000 mm; pixel corners are resolution × mm ÷ 25.4, truncated. The
// driver is never asked for less than the device's minimum resolution: a
// lower request is scanned at the minimum and reduced afterwards, so the
// SANE parameters describe the requested resolution while the scan request
// carries the scan resolution.
#include "ScanRequest.h"

#include "BackendDebug.h"
#include "HandleCall.h"
#include "LegacyCall.h"
#include "Options.h"
#include "Status.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// This is the divisor from millimetres to inches in every pixel and base-unit conversion below.
const double kMillimetresPerInch = 25.4;
const uint32_t kScanModeGrey = 0x06000002;   // line-art is scanned as grey
const uint32_t kScanModeColour = 0x05000004;
const uint16_t kCompressionJpeg = 0x84;
// Bit 0 is page mode: the driver feeds each sheet only once its page is
// started, so a front-end that stops after a page leaves the next sheet in
// the feeder instead of having it scanned and dropped.
const uint16_t kCtrlModeDefault = 2;
const uint16_t kCtrlModePageMode = 0x0001;
const uint32_t kExtParamUltrasonic = 0x08;

// Legacy request constants.
const int kLegacyBaseRes = 300;  // legacy geometry is in 1/300 inch
// This is the base value of the legacy ExtScanParam; the preview and ultrasonic bits below are
// ORed into it.
const uint16_t kLegacyExtScanParam = 0x9000;
const uint16_t kLegacyExtPreview = 0x4000;
const uint16_t kLegacyExtUltrasonic = 0x0010;

// The scan-area options in millimetres.
struct AreaMillimetres {
    // These are the top-left and bottom-right corners, each rounded to 1/1000 mm.
    double tlx, tly, brx, bry;
};

AreaMillimetres OptionArea(const Kwellan_Scanner *s)
{
    // SANE_UNFIX turns the fixed-point option into a double, and rounding keeps three decimals.
    // For example, 210.0004 becomes 210.0.
    auto mm = [s](int option) { return FloatRound(SANE_UNFIX(s->val[option].w), 1000.0); };
    return {mm(OPT_TL_X), mm(OPT_TL_Y), mm(OPT_BR_X), mm(OPT_BR_Y)};
}

int ToPixels(int resolution, double millimetres)
{
    // The result truncates toward zero. For example, 210 mm at 300 dpi is 63000 ÷ 25.4 = 2480.3,
    // so 2480.
    return static_cast<int>(resolution * millimetres / kMillimetresPerInch);
}

Kwellan_Dimensions PixelArea(const AreaMillimetres &mm, int resolution)
{
    Kwellan_Dimensions d = {};
    d.xres = d.yres = resolution;
    // Each corner truncates on its own, so the width can differ by one from converting the width
    // directly. For example, tlx 1 mm and brx 211 mm at 300 dpi give 11 and 2492, a width of 2481
    // rather than 2480.
    d.tlx = ToPixels(resolution, mm.tlx);
    d.tly = ToPixels(resolution, mm.tly);
    d.brx = ToPixels(resolution, mm.brx);
    d.bry = ToPixels(resolution, mm.bry);
    return d;
}

// width - (width mod boundary); the remainder keeps the sign of width.
int AlignToBoundary(int width, int boundary)
{
    // For example, 2481 at a boundary of 8 becomes 2480, and a width of -5 becomes 0.
    return width - width % boundary;
}

// The area at `resolution`: its size in pixels, or false when it is empty
// or inverted.
bool ScanArea(const Kwellan_Scanner *s, int resolution, AreaMillimetres *mm, int *width, int *lines)
{
    *mm = OptionArea(s);
    Kwellan_Dimensions d = PixelArea(*mm, resolution);
    *width = d.brx - d.tlx;
    *lines = d.bry - d.tly;
    // mm, width and lines are written even when this returns false. A resolution of 0 makes every
    // corner 0, so the width test fails as well.
    if (*width > 0 && *lines > 0 && resolution > 0)
        return true;
    DBG(1, "scan request: empty scan area\n");
    return false;
}

// The ScanMethod code of the source option's text.
struct SourceCode {
    const char *name;
    uint16_t code;
};
// Entries are matched by exact text, and each code is passed as given into ScanMethod.
const SourceCode kScanMethods[] = {
    {"Flatbed", 0}, {"ADF Front", 1}, {"Transparence", 2}, {"ADF Duplex", 4}, {"ADF Rear", 5}};

uint16_t ScanMethodOf(const char *source)
{
    for (const SourceCode &entry : kScanMethods)
        if (std::strcmp(entry.name, source) == 0)
            return entry.code;
    // Unknown text falls back to 0, the same code as Flatbed.
    return 0;
}

bool UltrasonicEnabled(const Kwellan_Scanner *s)
{
    // An unset string counts as disabled; only the exact text "Enable" turns the option on.
    return s->val[OPT_ULTRASONIC].s != nullptr && std::strcmp(s->val[OPT_ULTRASONIC].s, "Enable") == 0;
}

// Half the difference between the feeder width and the area's width: a
// feeder area starting at the left edge is centred.
uint32_t CentredLeft(uint32_t maxWidth, uint32_t width)
{
    // fabs keeps the result non-negative when the area is wider than the feeder. For example, 5100
    // and 4960 give 70, in whatever units the caller passes.
    double difference = std::fabs(static_cast<double>(maxWidth) - static_cast<double>(width));
    DBG(DBG_DETAIL, "center image turn on\n");
    return static_cast<uint32_t>(difference * 0.5);
}

}  // namespace

double FloatRound(double value, double steps)
{
    // For example, 12.3456 with 1000 steps is 12345.6, which rounds to 12346, giving 12.346.
    return std::round(value * steps) / steps;
}

int get_pixel_boundary(const Kwellan_Scanner *s)
{
    int boundary;
    // g_bNewKwApi picks which ability record is read; both records provide the same three bounds.
    if (g_bNewKwApi) {
        const DEVICEABILITY_VER200 &a = s->newAbility;
        // Any mode other than grey or true colour uses the line-art bound.
        boundary = s->c_mode == KW_GRAYSCALE ? a.GrayPixelBound
                   : s->c_mode == KW_TRUECOLOR ? a.ColorPixelBound
                                               : a.LineartPixelBound;
    } else {
        const SCANNERABILITYEX &a = s->ability_ex;
        boundary = s->c_mode == KW_GRAYSCALE ? a.GrayPixelBound
                   : s->c_mode == KW_TRUECOLOR ? a.ColorPixelBound
                                               : a.LineartPixelBound;
    }
    // Clamping to 1 keeps AlignToBoundary from taking a remainder by zero or by a negative number.
    return boundary > 0 ? boundary : 1;
}

SANE_Status ComputeSaneParameters(Kwellan_Scanner *s)
{
    int boundary = get_pixel_boundary(s);
    DBG(DBG_DETAIL, "boundary = %d\n", boundary);
    // The requested resolution is used, not the device minimum, so these parameters describe the
    // page after any reduction. avdimen is rebuilt on every call.
    s->avdimen = PixelArea(OptionArea(s), s->val[OPT_RESOLUTION].w);
    const Kwellan_Dimensions &d = s->avdimen;

    SANE_Parameters p = {};
    int lines = d.bry - d.tly - d.line_difference;
    // For example, 2481 pixels at boundary 8 give 2480. An inverted area gives a count of zero or
    // less, which is caught below.
    int pixels = AlignToBoundary(d.brx - d.tlx, boundary);
    p.lines = lines;
    switch (s->c_mode) {
    case KW_GRAYSCALE:
        DBG(DBG_DETAIL, "sane_get_parameters : KW_GRAYSCALE SCAN\n");
        p.format = SANE_FRAME_GRAY;
        p.depth = 8;
        p.pixels_per_line = pixels;
        p.bytes_per_line = pixels;
        break;
    case KW_TRUECOLOR:
        DBG(DBG_DETAIL, "sane_get_parameters : KW_TRUECOLOR SCAN\n");
        p.format = SANE_FRAME_RGB;
        p.depth = 8;
        p.pixels_per_line = pixels;
        p.bytes_per_line = 3 * pixels;
        break;
    case KW_THRESHOLDED:
        DBG(DBG_DETAIL, "sane_get_parameters : KW_THRESHOLDED SCAN\n");
        p.format = SANE_FRAME_GRAY;
        p.depth = 1;
        // Whole bytes only: a line holds 8 × bytes_per_line pixels.
        p.bytes_per_line = pixels / 8;
        p.pixels_per_line = 8 * p.bytes_per_line;
        break;
    default:
        DBG(1, "sane_get_parameters : Invalid Mode = %d\n", s->c_mode);
        // An unknown mode returns before s->params is touched, so the previous values stay.
        return SANE_STATUS_INVAL;
    }
    p.last_frame = SANE_TRUE;
    // tl and br are set one by one: an empty or inverted area (or a
    // line-art line under one byte) describes no page.
    if (p.lines <= 0 || p.pixels_per_line <= 0 || p.bytes_per_line <= 0) {
        DBG(1, "sane_get_parameters : empty scan area\n");
        // Every field except last_frame is zeroed, so the stored parameters describe no page.
        p = {};
        p.last_frame = SANE_TRUE;
        s->params = p;
        s->params_after_ip = p;
        return SANE_STATUS_INVAL;
    }
    s->params = p;
    // Both copies start out equal; the converted page's values later go only into params_after_ip,
    // which is what gets reported.
    s->params_after_ip = p;
    return SANE_STATUS_GOOD;
}

SANE_Status BackendGetParameters(SANE_Handle handle, SANE_Parameters *params)
{
    HandleCall call;
    DBG(DBG_ENTRY, "=>sane_get_parameters()\n");
    Kwellan_Scanner *s = HandleForCall(handle);
    std::unique_lock<std::mutex> settings = LockSettings(s);
    SANE_Status status = SANE_STATUS_GOOD;
    // A null handle gives INVAL. While scanning, the stored parameters are reported instead of
    // being recomputed, so option changes during a scan do not change what is returned.
    if (s == nullptr)
        status = SANE_STATUS_INVAL;
    else if (!s->scanning)
        status = ComputeSaneParameters(s);
    if (status == SANE_STATUS_GOOD) {
        // While a page is handed out: the converted page's parameters.
        const SANE_Parameters &p = s->params_after_ip;
        // params may be null; the values are then only logged.
        if (params != nullptr)
            *params = p;
        DBG(DBG_DETAIL, "format = %d\n", p.format);
        DBG(DBG_DETAIL, "depth = %d\n", p.depth);
        DBG(DBG_DETAIL, "pixels_per_line = %d\n", p.pixels_per_line);
        DBG(DBG_DETAIL, "bytes_per_line = %d\n", p.bytes_per_line);
        DBG(DBG_DETAIL, "lines = %d\n", p.lines);
        DBG(DBG_DETAIL, "last_frame = %d\n", p.last_frame);
    }
    DBG(DBG_ENTRY, "<=sane_get_parameters(), status = %s\n", get_error_string(status));
    return status;
}

// mode is the colour mode to scan and is checked on its own; c_mode still chooses the pixel
// boundary.
int BuildNewScanParameter(Kwellan_Scanner *s, SCANPARAMETER_VER200 *parameter, color_mode mode,
                          SANE_Status *status)
{
    DBG(DBG_DETAIL, "c_mode = %d\n", s->c_mode);
    DBG(DBG_DETAIL, "scan_color_mode = %d\n", mode);
    if (mode != KW_THRESHOLDED && mode != KW_GRAYSCALE && mode != KW_TRUECOLOR) {
        DBG(1, "Invalid mode. %d\n", mode);
        *status = SANE_STATUS_INVAL;
        return 0;
    }
    const DEVICEABILITY_VER200 &a = s->newAbility;
    bool flatbed = s->source_mode == KW_NORMAL;
    // A flatbed uses the flatbed limits; every other source uses the feeder limits, whose width is
    // used for centring below.
    uint32_t maxWidth = flatbed ? a.FlatbedMaxWidth : a.ADFMaxWidth;
    uint32_t maxLength = flatbed ? a.FlatbedMaxLength : a.ADFMaxLength;
    DBG(DBG_DETAIL, "Max_Width = %u\n", maxWidth);
    DBG(DBG_DETAIL, "Max_Length = %u\n", maxLength);

    int resolution = s->val[OPT_RESOLUTION].w;
    // A request below the device minimum is scanned at the minimum, and the area is converted at
    // that resolution.
    if (a.MinimumRes > resolution)
        resolution = a.MinimumRes;
    AreaMillimetres mm;
    int width, lines;
    // When the area is empty, *parameter is left untouched.
    if (!ScanArea(s, resolution, &mm, &width, &lines)) {
        *status = SANE_STATUS_INVAL;
        return 0;
    }

    SCANPARAMETER_VER200 p = {};
    p.Version = KW_RECORD_VERSION;
    p.Size = sizeof(SCANPARAMETER_VER200);
    p.BaseRes = a.BaseRes;
    p.XRes = static_cast<WORD>(resolution);
    p.YRes = static_cast<WORD>(resolution);
    // Width is in the device's base units. For example, 2480 pixels at 300 dpi with a BaseRes of
    // 600 becomes 4960.
    p.Width = static_cast<DWORD>(width) * a.BaseRes / static_cast<DWORD>(resolution);
    p.Left = static_cast<DWORD>(mm.tlx * a.BaseRes / kMillimetresPerInch);
    // Only a left edge that truncates to 0 base units is centred, and only for a feeder source.
    if (p.Left == 0 && !flatbed)
        p.Left = CentredLeft(maxWidth, p.Width);
    p.Top = static_cast<DWORD>(mm.tly * a.BaseRes / kMillimetresPerInch);
    // PixelNum is aligned to the boundary while Width keeps the unaligned area.
    p.PixelNum = static_cast<DWORD>(AlignToBoundary(width, get_pixel_boundary(s)));
    p.LineNum = static_cast<DWORD>(lines);
    p.Length = p.LineNum * a.BaseRes / static_cast<DWORD>(resolution);
    bool colour = mode == KW_TRUECOLOR;
    // Line-art and grey both scan as 8-bit grey, one byte per pixel; colour takes three bytes.
    p.BytesPerLine = colour ? 3 * p.PixelNum : p.PixelNum;
    p.ScanMode = colour ? kScanModeColour : kScanModeGrey;
    p.ScanMethod = ScanMethodOf(CurrentSourceName(s));
    DBG(DBG_DETAIL, "ScanMethod is %s\n", CurrentSourceName(s));
    p.Compression = kCompressionJpeg;
    p.BitsPerPixel = colour ? 24 : 8;
    p.Highlight = 255;
    p.CtrlMode = kCtrlModeDefault | kCtrlModePageMode;
    // Preview is only logged here; this request carries no preview bit.
    if (s->val[OPT_PREVIEW].w)
        DBG(DBG_DETAIL, "preview scan\n");
    p.Threshold = 128;
    if (UltrasonicEnabled(s)) {
        DBG(DBG_DETAIL, "enable ultrasonic\n");
        p.ExtParam0 = kExtParamUltrasonic;
    }

    DBG(DBG_DETAIL, "XRes = %d\n", resolution);
    DBG(DBG_DETAIL, "Left = %u\n", static_cast<unsigned>(p.Left));
    DBG(DBG_DETAIL, "Top = %u\n", static_cast<unsigned>(p.Top));
    DBG(DBG_DETAIL, "width = %u\n", static_cast<unsigned>(p.Width));
    DBG(DBG_DETAIL, "Length = %u\n", static_cast<unsigned>(p.Length));
    DBG(DBG_DETAIL, "PixelNum = %u\n", static_cast<unsigned>(p.PixelNum));
    DBG(DBG_DETAIL, "LineNum = %u\n", static_cast<unsigned>(p.LineNum));
    // The request is copied out whole, only after every check has passed.
    std::memcpy(parameter, &p, sizeof p);
    *status = SANE_STATUS_GOOD;
    return 1;
}

// The legacy request uses the requested resolution with no minimum clamp and fixed 1/300-inch
// geometry, and every field is narrowed to 16 or 8 bits.
int BuildScanParameter(Kwellan_Scanner *s, SANE_Status *status)
{
    DBG(DBG_ENTRY, "=>BuildScanParameter()\n");
    const SCANNERABILITYEX &a = s->ability_ex;
    bool flatbed = s->source_mode == KW_NORMAL;
    int resolution = s->val[OPT_RESOLUTION].w;
    AreaMillimetres mm;
    int width, lines;
    if (!ScanArea(s, resolution, &mm, &width, &lines)) {
        *status = SANE_STATUS_INVAL;
        return 0;
    }

    SCANPARAMETER p = {};
    // Legacy units are 1/300 inch, so 2480 pixels at 300 dpi stay 2480 units.
    p.Width = static_cast<uint16_t>(width * kLegacyBaseRes / resolution);
    p.Left = static_cast<uint16_t>(mm.tlx * kLegacyBaseRes / kMillimetresPerInch);
    if (p.Left == 0 && !flatbed)
        p.Left = static_cast<uint16_t>(CentredLeft(a.ADFMaxWidth, p.Width));
    p.Top = static_cast<uint16_t>(mm.tly * kLegacyBaseRes / kMillimetresPerInch);
    p.PixelNum = static_cast<uint16_t>(AlignToBoundary(width, get_pixel_boundary(s)));
    p.LineNum = static_cast<uint16_t>(lines);
    p.Length = static_cast<uint16_t>(lines * kLegacyBaseRes / resolution);
    // Unlike the new request, line-art is sent as its own 1-bit mode.
    switch (s->c_mode) {
    case KW_THRESHOLDED:
        p.ScanMode = 0;
        p.BitsPerPixel = 1;
        break;
    case KW_GRAYSCALE:
        p.ScanMode = 2;
        p.BitsPerPixel = 8;
        break;
    case KW_TRUECOLOR:
        p.ScanMode = 4;
        p.BitsPerPixel = 24;
        break;
    // For an unknown mode, s->scanParam is left as it was.
    default:
        DBG(1, "Invalid mode. %d\n", s->c_mode);
        *status = SANE_STATUS_INVAL;
        return 0;
    }
    p.ScanMethod = static_cast<uint8_t>(ScanMethodOf(CurrentSourceName(s)));
    p.ScanSpeed = 4;
    p.HTPatternNo = 1;
    p.Highlight = 255;
    bool preview = s->val[OPT_PREVIEW].w != 0;
    p.ExtScanParam = kLegacyExtScanParam;
    if (preview)
        p.ExtScanParam = static_cast<uint16_t>(p.ExtScanParam | kLegacyExtPreview);
    if (UltrasonicEnabled(s))
        p.ExtScanParam = static_cast<uint16_t>(p.ExtScanParam | kLegacyExtUltrasonic);
    p.RExposure = p.GExposure = p.BExposure = 100;
    p.XRes = p.YRes = static_cast<uint16_t>(resolution);
    // Batch scanning is on except for previews.
    p.EnableBatchScan = preview ? 0 : 1;
    std::memcpy(&s->scanParam, &p, sizeof p);

    // Each overscan direction the device supports gets two TuneScanLength calls that differ only
    // in the last argument: 1 and 0 vertically, 2 and 3 horizontally.
    if (s->bSupportVertOverScan) {
        CallLegacy("TuneScanLength", pfnTuneScanLength, uint16_t{1}, uint16_t{0}, uint8_t{1});
        CallLegacy("TuneScanLength", pfnTuneScanLength, uint16_t{1}, uint16_t{0}, uint8_t{0});
    }
    if (s->bSupportHorzOverScan) {
        CallLegacy("TuneScanLength", pfnTuneScanLength, uint16_t{1}, uint16_t{0}, uint8_t{2});
        CallLegacy("TuneScanLength", pfnTuneScanLength, uint16_t{1}, uint16_t{0}, uint8_t{3});
    }
    *status = SANE_STATUS_GOOD;
    return 1;
}

void InitMultiStreamMode(Kwellan_Scanner *s)
{
    // Bits of the colour mode for the front side; the rear side's are the
    // next bit up.
    uint8_t front = s->c_mode == KW_THRESHOLDED ? 0x01 : s->c_mode == KW_GRAYSCALE ? 0x04 : 0x10;
    uint8_t kinds;
    // Any mode other than line-art or grey takes the colour bits. For example, grey duplex gives
    // 0x04 | 0x08 = 0x0C and grey rear gives 0x08, while flatbed, front and transparency sources
    // use the front bits alone.
    if (s->source_mode == KW_ADF_REAR)
        kinds = static_cast<uint8_t>(front << 1);
    else if (s->source_mode == KW_ADF_DUPLEX)
        kinds = static_cast<uint8_t>(front | front << 1);
    else
        kinds = front;
    s->adv_setting.Multistream = kinds;
    DBG(DBG_ENTRY, "<=InitMultiStreamMode(), Multistream = 0x%X\n", kinds);
}
