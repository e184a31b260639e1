// Option table, sane_get_option_descriptor and sane_control_option.
#include "Options.h"

#include "BackendDebug.h"
#include "HandleCall.h"
#include "Status.h"
#include "sanei/SaneiConstrain.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace {

// Brightness and contrast run from -100 to +100 percent in SANE fixed point, in whole-percent
// steps.
const SANE_Range kPercentageRange = {SANE_FIX(-100.0), SANE_FIX(100.0), SANE_FIX(1.0)};
// Each gamma entry is an integer from 0 to 255; a quant of 0 allows every value in between.
const SANE_Range kU8Range = {0, 255, 0};
const SANE_Int kDefaultResolution = 300;
// One gamma table of 256 words; it is the option size of all four gamma options, and GetOption and
// SetOption copy exactly this many bytes to and from a row of gamma_table.
const size_t kGammaBytes = 256 * sizeof(SANE_Word);

// Legacy sizes are counted in 1/300 inch.
const double kLegacyBaseRes = 300.0;

// The ultrasonic choices go into the list as these pointers, not as copies, so they must outlive
// the device.
const char *const kUltrasonicDisable = "Disable";
const char *const kUltrasonicEnable = "Enable";

// Converts a length counted in 1/baseRes inch into SANE fixed millimetres, capped at INT_MAX. For
// example, 2550 units at 300 give 2550 * 25.4 / 300 = 215.9 mm, times 65536 = 14149222.4, stored
// as 14149222. The open path rejects a BaseRes of 0 before it can reach this.
SANE_Word MillimetresFixed(double size, double baseRes)
{
    double fixed = size * 25.4 / baseRes * 65536.0;
    if (fixed >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<SANE_Word>(fixed);
}

// Groups have no name; front-ends that skip nameless options want "".
void SetGroup(SANE_Option_Descriptor *opt, const char *title, SANE_Int cap)
{
    opt->name = "";
    opt->title = title;
    opt->desc = "";
    opt->type = SANE_TYPE_GROUP;
    opt->cap = cap;
}

// Leaves the constraint untouched, so SetRange or SetStringList must follow it; for string options
// the size of 0 given here is then replaced by SetStringList.
void SetOption(SANE_Option_Descriptor *opt, const char *name, const char *title, const char *desc,
               SANE_Value_Type type, SANE_Unit unit, SANE_Int size, SANE_Int cap)
{
    opt->name = name;
    opt->title = title;
    opt->desc = desc;
    opt->type = type;
    opt->unit = unit;
    opt->size = size;
    opt->cap = cap;
}

// Only the pointer is kept: the range must outlive the descriptor. Because the descriptors point
// at dev->x_range and y_range, UpdateScanAreaRanges changes their bounds in place without touching
// the descriptor.
void SetRange(SANE_Option_Descriptor *opt, const SANE_Range *range)
{
    opt->constraint_type = SANE_CONSTRAINT_RANGE;
    opt->constraint.range = range;
}

// The size is taken from the list as it is now, so entries added afterwards are not counted. For
// example, "LineArt", "Gray" and "Color" give 8, which is "LineArt" plus its terminator.
void SetStringList(SANE_Option_Descriptor *opt, const SANE_String_Const *list)
{
    opt->constraint_type = SANE_CONSTRAINT_STRING_LIST;
    opt->constraint.string_list = list;
    opt->size = static_cast<SANE_Int>(max_string_size(list));
}

// Replaces a string value by a copy of text.
SANE_Status ReplaceString(SANE_String *slot, const char *text)
{
    // The copy is made before the old value is freed, so if allocation fails the old string stays
    // in place; a null text is stored as "".
    char *copy = strdup(text != nullptr ? text : "");
    if (copy == nullptr)
        return SANE_STATUS_NO_MEM;
    std::free(*slot);
    *slot = copy;
    return SANE_STATUS_GOOD;
}

}  // namespace

// Returns the length of the longest entry plus one for its terminator. The list must end with a
// null entry; an empty list gives 0.
size_t max_string_size(const SANE_String_Const *list)
{
    size_t longest = 0;
    for (int i = 0; list[i] != nullptr; ++i) {
        size_t length = std::strlen(list[i]) + 1;
        if (length > longest)
            longest = length;
    }
    return longest;
}

namespace {

// Stores a copy of name and its value in the first empty slot of a list.
template <typename Mode, size_t Slots>
bool AddToList(SANE_String_Const (&names)[Slots + 1], Mode (&values)[Slots], Mode mode, const char *name)
{
    // The names array has one more slot than values, so its last slot stays null and the list
    // always ends with a null entry. The function returns false when every slot is taken or strdup
    // fails, and it does not check for duplicate names.
    for (size_t i = 0; i < Slots; ++i) {
        if (names[i] != nullptr)
            continue;
        char *copy = strdup(name);
        if (copy == nullptr)
            return false;
        names[i] = copy;
        values[i] = mode;
        return true;
    }
    return false;
}

// The value of the list entry equal to name, or `fallback`.
template <typename Mode, size_t Slots>
bool MatchInList(const SANE_String_Const (&names)[Slots + 1], const Mode (&values)[Slots], const char *name,
                 Mode *mode)
{
    // The search stops at the first empty slot and the first equal name wins. A null name never
    // matches, and on a miss *mode is left as the caller set it.
    for (size_t i = 0; i < Slots && names[i] != nullptr; ++i) {
        if (name != nullptr && std::strcmp(names[i], name) == 0) {
            *mode = values[i];
            return true;
        }
    }
    return false;
}

}  // namespace

// A full list and a failed copy both come back as SANE_STATUS_NO_MEM.
SANE_Status add_color_mode(Kwellan_Device *dev, color_mode mode, const char *name)
{
    if (AddToList<color_mode, KW_COLOR_MODE_LAST>(dev->color_list, dev->color_list_num, mode, name))
        return SANE_STATUS_GOOD;
    DBG(1, "add_color_mode: failed\n");
    return SANE_STATUS_NO_MEM;
}

SANE_Status add_source_mode(Kwellan_Device *dev, source_mode mode, const char *name)
{
    if (AddToList<source_mode, KW_SOURCE_MODE_LAST>(dev->source_list, dev->source_list_num, mode, name))
        return SANE_STATUS_GOOD;
    DBG(1, "add_source_mode: failed\n");
    return SANE_STATUS_NO_MEM;
}

// A name that is not in the list yields KW_GRAYSCALE.
color_mode match_color_mode(Kwellan_Device *dev, const char *name)
{
    color_mode mode = KW_GRAYSCALE;
    if (!MatchInList<color_mode, KW_COLOR_MODE_LAST>(dev->color_list, dev->color_list_num, name, &mode))
        DBG(1, "match_color_mode: source mode invalid\n");
    return mode;
}

// A name that is not in the list yields KW_NORMAL.
source_mode match_source_mode(Kwellan_Device *dev, const char *name)
{
    source_mode mode = KW_NORMAL;
    if (!MatchInList<source_mode, KW_SOURCE_MODE_LAST>(dev->source_list, dev->source_list_num, name, &mode))
        DBG(1, "match_source_mode: source mode invalid\n");
    return mode;
}

// Without a sensor the null at index 1 ends the list early, so "Disable" is the only choice
// offered; index 2 is always the terminator.
void Init_ultrasonic_status_list(Kwellan_Device *dev, bool hasSensor)
{
    dev->ultrasonic_status_list[0] = kUltrasonicDisable;
    dev->ultrasonic_status_list[1] = hasSensor ? kUltrasonicEnable : nullptr;
    dev->ultrasonic_status_list[2] = nullptr;
}

// Only KW_NORMAL uses the flatbed sizes; every other source takes the ADF sizes. On the legacy
// path sizes are counted at a fixed 300 per inch. The scan-area values already set are not clamped
// here.
void UpdateScanAreaRanges(Kwellan_Scanner *s)
{
    bool flatbed = s->source_mode == KW_NORMAL;
    double width, length, baseRes;
    if (g_bNewKwApi) {
        width = flatbed ? s->newAbility.FlatbedMaxWidth : s->newAbility.ADFMaxWidth;
        length = flatbed ? s->newAbility.FlatbedMaxLength : s->newAbility.ADFMaxLength;
        baseRes = s->newAbility.BaseRes;
    } else {
        width = flatbed ? s->ability_ex.FlatbedMaxWidth : s->ability_ex.ADFMaxWidth;
        length = flatbed ? s->ability_ex.FlatbedMaxLength : s->ability_ex.ADFMaxLength;
        baseRes = kLegacyBaseRes;
    }
    Kwellan_Device *dev = s->hw;
    dev->x_range = {0, MillimetresFixed(width, baseRes), 0};
    dev->y_range = {0, MillimetresFixed(length, baseRes), 0};
}

// Never returns null, so callers can pass the result straight to string functions.
const char *CurrentSourceName(const Kwellan_Scanner *s)
{
    return s->val[OPT_SOURCE].s != nullptr ? s->val[OPT_SOURCE].s : "";
}

// Each pointer is cleared after it is freed, so a second call frees nothing.
void FreeOptionValues(Kwellan_Scanner *s)
{
    for (int option : {OPT_MODE, OPT_SOURCE, OPT_ULTRASONIC}) {
        std::free(s->val[option].s);
        s->val[option].s = nullptr;
    }
}

// Expects the colour list to hold at least three entries and the source list at least one, because
// the defaults below read color_list[2] and source_list[0]; BuildDeviceChoices sets up both before
// calling this. The old strings are freed before the memset, because zeroing val drops the
// pointers.
SANE_Status InitSANEOptions(Kwellan_Scanner *s)
{
    Kwellan_Device *dev = s->hw;
    FreeOptionValues(s);
    std::memset(s->opt, 0, sizeof s->opt);
    std::memset(s->val, 0, sizeof s->val);
    SANE_Option_Descriptor *opt = s->opt;

    SetOption(&opt[OPT_NUM_OPTS], SANE_NAME_NUM_OPTIONS, "Number of options", "", SANE_TYPE_INT, SANE_UNIT_NONE,
              sizeof(SANE_Word), SANE_CAP_SOFT_DETECT);
    s->val[OPT_NUM_OPTS].w = NUM_OPTIONS;

    SetGroup(&opt[OPT_MODE_GROUP], "Scan mode", 0);

    SetOption(&opt[OPT_MODE], SANE_NAME_SCAN_MODE, "Scan mode",
              "Selects the scan mode (e.g., lineart, monochrome, or color).", SANE_TYPE_STRING, SANE_UNIT_NONE, 0,
              SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT);
    SetStringList(&opt[OPT_MODE], dev->color_list);

    // The resolution range is fixed and is not taken from the device abilities.
    dev->dpi_range = {75, 600, 1};
    SetOption(&opt[OPT_RESOLUTION], SANE_NAME_SCAN_RESOLUTION, "Scan resolution",
              "Sets the resolution of the scanned image.", SANE_TYPE_INT, SANE_UNIT_DPI, sizeof(SANE_Word),
              SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT);
    SetRange(&opt[OPT_RESOLUTION], &dev->dpi_range);
    s->val[OPT_RESOLUTION].w = kDefaultResolution;

    SetOption(&opt[OPT_PREVIEW], SANE_NAME_PREVIEW, "Preview", "Request a preview-quality scan.", SANE_TYPE_BOOL,
              SANE_UNIT_NONE, sizeof(SANE_Word), SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT);
    s->val[OPT_PREVIEW].w = SANE_FALSE;

    SetOption(&opt[OPT_SOURCE], SANE_NAME_SCAN_SOURCE, "Scan source",
              "Selects the scan source (such as a document-feeder).", SANE_TYPE_STRING, SANE_UNIT_NONE, 0,
              SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT);
    SetStringList(&opt[OPT_SOURCE], dev->source_list);

    SetGroup(&opt[OPT_GEOMETRY_GROUP], "Geometry", SANE_CAP_ADVANCED);
    // The four scan-area corners share these capabilities; the range each one points to is updated
    // whenever the source changes.
    const SANE_Int area = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT | SANE_CAP_ADVANCED;
    SetOption(&opt[OPT_TL_X], SANE_NAME_SCAN_TL_X, "Top-left x", "Top-left x position of scan area.",
              SANE_TYPE_FIXED, SANE_UNIT_MM, sizeof(SANE_Word), area);
    SetRange(&opt[OPT_TL_X], &dev->x_range);
    SetOption(&opt[OPT_TL_Y], SANE_NAME_SCAN_TL_Y, "Top-left y", "Top-left y position of scan area.",
              SANE_TYPE_FIXED, SANE_UNIT_MM, sizeof(SANE_Word), area);
    SetRange(&opt[OPT_TL_Y], &dev->y_range);
    SetOption(&opt[OPT_BR_X], SANE_NAME_SCAN_BR_X, "Bottom-right x", "Bottom-right x position of scan area.",
              SANE_TYPE_FIXED, SANE_UNIT_MM, sizeof(SANE_Word), area);
    SetRange(&opt[OPT_BR_X], &dev->x_range);
    SetOption(&opt[OPT_BR_Y], SANE_NAME_SCAN_BR_Y, "Bottom-right y", "Bottom-right y position of scan area.",
              SANE_TYPE_FIXED, SANE_UNIT_MM, sizeof(SANE_Word), area);
    SetRange(&opt[OPT_BR_Y], &dev->y_range);

    SetGroup(&opt[OPT_MULTIFEED_GROUP], "MultiFeed Detection", SANE_CAP_ADVANCED);
    SetOption(&opt[OPT_ULTRASONIC], "ultrasonic", "Ultrasonic Detection", "Use ultrasonic sensor to detect multifeed",
              SANE_TYPE_STRING, SANE_UNIT_NONE, 0, area);
    SetStringList(&opt[OPT_ULTRASONIC], dev->ultrasonic_status_list);

    SetGroup(&opt[OPT_ENHANCEMENT_GROUP], "Enhancement", 0);
    SetOption(&opt[OPT_BRIGHTNESS], SANE_NAME_BRIGHTNESS, "Brightness",
              "Controls the brightness of the acquired image.", SANE_TYPE_FIXED, SANE_UNIT_PERCENT,
              sizeof(SANE_Word), SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT);
    SetRange(&opt[OPT_BRIGHTNESS], &kPercentageRange);
    SetOption(&opt[OPT_CONTRAST], SANE_NAME_CONTRAST, "Contrast", "Controls the contrast of the acquired image.",
              SANE_TYPE_FIXED, SANE_UNIT_PERCENT, sizeof(SANE_Word), SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT);
    SetRange(&opt[OPT_CONTRAST], &kPercentageRange);

    // The order of these entries must follow gamma_table rows 0 to 3, because entry k is bound to
    // gamma_table[k].
    struct GammaOption {
        int index;
        const char *name, *title, *desc;
    };
    const GammaOption gammas[] = {
        {OPT_GAMMA_VECTOR, SANE_NAME_GAMMA_VECTOR, "Image intensity",
         "Gamma-correction table.  In color mode this option equally affects the red, green, and blue channels "
         "simultaneously (i.e., it is an intensity gamma table)."},
        {OPT_GAMMA_VECTOR_R, SANE_NAME_GAMMA_VECTOR_R, "Red intensity", "Gamma-correction table for the red band."},
        {OPT_GAMMA_VECTOR_G, SANE_NAME_GAMMA_VECTOR_G, "Green intensity",
         "Gamma-correction table for the green band."},
        {OPT_GAMMA_VECTOR_B, SANE_NAME_GAMMA_VECTOR_B, "Blue intensity", "Gamma-correction table for the blue band."},
    };
    for (int k = 0; k < 4; ++k) {
        SetOption(&opt[gammas[k].index], gammas[k].name, gammas[k].title, gammas[k].desc, SANE_TYPE_INT,
                  SANE_UNIT_NONE, kGammaBytes, SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT);
        SetRange(&opt[gammas[k].index], &kU8Range);
        // The value points into the handle's own table, so reads and writes go straight to
        // gamma_table; BuildDeviceChoices fills it with the identity ramp before this runs.
        s->val[gammas[k].index].wa = s->gamma_table[k];
    }

    // Defaults: the third colour mode, the first source and ultrasonic choice.
    if (ReplaceString(&s->val[OPT_MODE].s, dev->color_list[2]) != SANE_STATUS_GOOD ||
        ReplaceString(&s->val[OPT_SOURCE].s, dev->source_list[0]) != SANE_STATUS_GOOD ||
        ReplaceString(&s->val[OPT_ULTRASONIC].s, dev->ultrasonic_status_list[0]) != SANE_STATUS_GOOD)
        return SANE_STATUS_NO_MEM;
    // With the lists built at open, index 2 is "Color", so the mode starts as KW_TRUECOLOR.
    s->c_mode = match_color_mode(dev, s->val[OPT_MODE].s);
    s->source_mode = match_source_mode(dev, s->val[OPT_SOURCE].s);
    UpdateScanAreaRanges(s);
    s->val[OPT_TL_X].w = 0;
    s->val[OPT_TL_Y].w = 0;
    // By default the scan area covers the whole bed or feeder of the default source.
    s->val[OPT_BR_X].w = dev->x_range.max;
    s->val[OPT_BR_Y].w = dev->y_range.max;
    s->val[OPT_BRIGHTNESS].w = 0;
    s->val[OPT_CONTRAST].w = 0;

    // Fixed from the mode at open; later mode changes leave them.
    bool colour = s->c_mode == KW_TRUECOLOR;
    // In colour mode the intensity table is inactive and the red, green and blue tables are
    // active; in any other mode it is the other way round.
    if (colour)
        opt[OPT_GAMMA_VECTOR].cap |= SANE_CAP_INACTIVE;
    for (int option : {OPT_GAMMA_VECTOR_R, OPT_GAMMA_VECTOR_G, OPT_GAMMA_VECTOR_B})
        if (!colour)
            opt[option].cap |= SANE_CAP_INACTIVE;
    return SANE_STATUS_GOOD;
}

// Returns null for an unknown handle or an option outside 0..NUM_OPTIONS-1.
const SANE_Option_Descriptor *BackendGetOptionDescriptor(SANE_Handle handle, SANE_Int option)
{
    HandleCall call;
    DBG(DBG_ENTRY, "=>sane_get_option_descriptor()\n");
    Kwellan_Scanner *s = HandleForCall(handle);
    const SANE_Option_Descriptor *descriptor =
        s != nullptr && option >= 0 && option < NUM_OPTIONS ? &s->opt[option] : nullptr;
    // A signal handler's close of the handle meanwhile frees it as the
    // call ends: no pointer into it is handed out.
    if (call.End().Freed(handle))
        descriptor = nullptr;
    DBG(DBG_ENTRY, "<=sane_get_option_descriptor(), option = %d\n",
        descriptor != nullptr ? option : 0);
    return descriptor;
}

namespace {

// The caller's buffer must hold the option's size; strings are copied with their terminator, and
// that size is at least the longest list entry. Group options write nothing and still return GOOD.
SANE_Status GetOption(Kwellan_Scanner *s, SANE_Int option, void *value)
{
    switch (option) {
    case OPT_NUM_OPTS:
    case OPT_RESOLUTION:
    case OPT_PREVIEW:
    case OPT_TL_X:
    case OPT_TL_Y:
    case OPT_BR_X:
    case OPT_BR_Y:
    case OPT_BRIGHTNESS:
    case OPT_CONTRAST:
        *static_cast<SANE_Word *>(value) = s->val[option].w;
        break;
    case OPT_MODE:
    case OPT_SOURCE:
    case OPT_ULTRASONIC:
        std::strcpy(static_cast<char *>(value), s->val[option].s);
        DBG(DBG_DETAIL, "Get OPT_POWEROFF %s\n", s->val[option].s);
        break;
    case OPT_GAMMA_VECTOR:
    case OPT_GAMMA_VECTOR_R:
    case OPT_GAMMA_VECTOR_G:
    case OPT_GAMMA_VECTOR_B:
        std::memcpy(value, s->val[option].wa, static_cast<size_t>(s->opt[option].size));
        break;
    default:
        break;  // groups hold no value
    }
    return SANE_STATUS_GOOD;
}

// The constraint step may adjust the value, for example by snapping it to the range or the list,
// and may set info bits, before anything is stored. This overload is chosen over the descriptor
// helper of the same name by its parameter types.
SANE_Status SetOption(Kwellan_Scanner *s, SANE_Int option, void *value, SANE_Int *info)
{
    if (!SANE_OPTION_IS_SETTABLE(s->opt[option].cap))
        return SANE_STATUS_INVAL;
    SANE_Status status = qtxsanei_constrain_value(&s->opt[option], value, info);
    if (status != SANE_STATUS_GOOD)
        return status;

    Kwellan_Device *dev = s->hw;
    switch (option) {
    case OPT_MODE:
        status = ReplaceString(&s->val[option].s, static_cast<const char *>(value));
        if (status != SANE_STATUS_GOOD)
            return status;
        s->c_mode = match_color_mode(dev, s->val[option].s);
        if (info != nullptr)
            *info |= SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;
        DBG(DBG_DETAIL, "Set OPT_MODE %s\n", s->val[option].s);
        break;
    case OPT_RESOLUTION:
    case OPT_PREVIEW:
    case OPT_TL_X:
    case OPT_TL_Y:
    case OPT_BR_X:
    case OPT_BR_Y:
        s->val[option].w = *static_cast<SANE_Word *>(value);
        if (info != nullptr)
            *info |= SANE_INFO_RELOAD_PARAMS;
        break;
    case OPT_SOURCE:
        status = ReplaceString(&s->val[option].s, static_cast<const char *>(value));
        if (status != SANE_STATUS_GOOD)
            return status;
        s->source_mode = match_source_mode(dev, s->val[option].s);
        // A new source changes the scan-area bounds, and RELOAD_OPTIONS tells the front-end to
        // read the new ranges again.
        UpdateScanAreaRanges(s);
        if (info != nullptr)
            *info |= SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;
        DBG(DBG_DETAIL, "Set OPT_SOURCE %s\n", s->val[option].s);
        break;
    case OPT_ULTRASONIC:
        status = ReplaceString(&s->val[option].s, static_cast<const char *>(value));
        if (status != SANE_STATUS_GOOD)
            return status;
        DBG(DBG_DETAIL, "Set OPT_ULTRASONIC %s\n", s->val[option].s);
        break;
    case OPT_BRIGHTNESS:
    case OPT_CONTRAST:
        s->val[option].w = *static_cast<SANE_Word *>(value);
        break;
    case OPT_GAMMA_VECTOR:
    case OPT_GAMMA_VECTOR_R:
    case OPT_GAMMA_VECTOR_G:
    case OPT_GAMMA_VECTOR_B:
        std::memcpy(s->val[option].wa, value, static_cast<size_t>(s->opt[option].size));
        // Any gamma write marks the tables as set by the application.
        s->apset_gamma_table = SANE_TRUE;
        DBG(DBG_DETAIL, "OPT_GAMMA_VECTOR(%d), option = %d\n", OPT_GAMMA_VECTOR, option);
        break;
    default:
        break;
    }
    return SANE_STATUS_GOOD;
}

}  // namespace

// Info is cleared before any check so that every return path reports clean flags. The settings
// lock is held for the rest of the call, and the checks run in order: handle, scan in progress,
// option index and active state, then action. An inactive option refuses even a read.
SANE_Status BackendControlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void *value,
                                 SANE_Int *info)
{
    HandleCall call;
    DBG(DBG_ENTRY, "=>sane_control_option(), option = %d\n", option);
    if (info != nullptr)
        *info = 0;
    SANE_Status status;
    Kwellan_Scanner *s = HandleForCall(handle);
    std::unique_lock<std::mutex> settings = LockSettings(s);
    if (s == nullptr) {
        status = SANE_STATUS_INVAL;
    } else if (s->scanning && action != SANE_ACTION_GET_VALUE) {
        // A page is being handed out: its options must stay as they are,
        // but front-ends read them between pages.
        status = SANE_STATUS_DEVICE_BUSY;
    } else if (option < 0 || option >= NUM_OPTIONS || !SANE_OPTION_IS_ACTIVE(s->opt[option].cap)) {
        status = SANE_STATUS_INVAL;
    } else if (action == SANE_ACTION_GET_VALUE) {
        status = value != nullptr ? GetOption(s, option, value) : SANE_STATUS_INVAL;
    } else if (action == SANE_ACTION_SET_VALUE) {
        status = value != nullptr ? SetOption(s, option, value, info) : SANE_STATUS_INVAL;
    } else {
        // No option can be set automatically.
        status = (s->opt[option].cap & SANE_CAP_AUTOMATIC) ? SANE_STATUS_GOOD : SANE_STATUS_INVAL;
    }
    DBG(DBG_ENTRY, "<=sane_control_option(), status = %s\n", get_error_string(status));
    return status;
}
