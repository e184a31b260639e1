/*
 * Reads NIDATA.Model as up to eight hexadecimal characters split into two four-digit halves for
 * the device identity. It copies Model into a terminated text for the register lookup of the
 * carrier-sheet type, and converts pixel adjustments into the engine's length unit.
 */
#include "interface/ModelIdentity.h"

#include "frame/PublicDefaults.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char* kCarrierSheetTypeKey = "M2SSHEETTYPE";
constexpr size_t kIdDigits = 4;

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

uint16_t IdentityHalf(const char* pText, size_t length)
{
    uint16_t value = 0;
    for (size_t i = 0; i < kIdDigits; ++i)
        value = static_cast<uint16_t>(value * 16 + (i < length ? HexDigitValue(pText[i]) : 0));
    return value;
}

}  // namespace

LFModelText::LFModelText(const char (&model)[sizeof(NIDATA::Model)])
{
    std::memcpy(text, model, sizeof model);
    text[sizeof model] = '\0';
}

LFDeviceIdentity LFIdentityFromModel(const char (&model)[sizeof(NIDATA::Model)])
{
    // The length is capped at eight, and the second half gets only what remains after the first
    // four characters.
    const size_t length = strnlen(model, 2 * kIdDigits);
    const uint16_t pid = IdentityHalf(model, length);
    const uint16_t vid =
        IdentityHalf(model + kIdDigits, length > kIdDigits ? length - kIdDigits : 0);
    return {vid, pid};
}

uint32_t LFRegisteredCarrierSheetType(const LFModelText& model)
{
    uint32_t type = 0;
    // Any nonzero answer from GetRegister counts as failure, even if it wrote to type.
    if (GetRegister(model.text, kCarrierSheetTypeKey, &type, nullptr, sizeof type) != 0)
        type = 0;
    return type;
}

int32_t LFExtraCrop(int16_t pixels, uint16_t dpi)
{
    if (dpi == 0)
        return 0;
    // For example, 10 pixels at 600 dpi give 10 x 300 / 600 = 5.
    return static_cast<int32_t>(
        std::lround(static_cast<double>(pixels) * kLFEngineLengthUnit / dpi));
}
