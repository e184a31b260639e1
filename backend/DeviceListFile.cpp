// DeviceList.conf: one scanner model a line, "token vendor-id product-id
// [type text]". Only lines that start with an ASCII letter or digit count.
// The model token later names a library file, so it is measured whole
// before anything is copied and refused unless it is a plain file stem.
#include "DeviceDiscovery.h"

#include "BackendDebug.h"
#include "BackendPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct DeviceListLine {
    char model[kDiscoveryTextSize];
    char type[kDiscoveryTextSize];
    unsigned long vendorId;
    unsigned long productId;
};

bool IsAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsTokenChar(char c)
{
    return IsAsciiAlnum(c) || c == '.' || c == '_' || c == '-';
}

// A hexadecimal id, with or without "0x", in either case.
bool ParseHexId(const char **cursor, unsigned long *id)
{
    const char *p = *cursor;
    while (IsBlank(*p))
        ++p;
    if (*p == '-' || *p == '+')
        return false;
    errno = 0;
    char *end = nullptr;
    unsigned long value = std::strtoul(p, &end, 16);
    if (end == p || errno != 0)
        return false;
    *id = value;
    *cursor = end;
    return true;
}

// False for a line that does not count or cannot be used.
bool ParseDeviceListLine(const char *line, DeviceListLine *out)
{
    std::memset(out, 0, sizeof *out);
    if (!IsAsciiAlnum(line[0]))
        return false;

    size_t tokenLength = 0;
    while (line[tokenLength] != '\0' && !IsBlank(line[tokenLength]))
        ++tokenLength;
    if (tokenLength >= sizeof out->model) {
        DBG(1, "DeviceList.conf: model token of %zu characters refused\n", tokenLength);
        return false;
    }
    for (size_t i = 0; i < tokenLength; ++i) {
        if (!IsTokenChar(line[i]) || (line[i] == '.' && line[i + 1] == '.')) {
            DBG(1, "DeviceList.conf: model token \"%.*s\" refused\n", static_cast<int>(tokenLength), line);
            return false;
        }
    }
    std::memcpy(out->model, line, tokenLength);

    const char *cursor = line + tokenLength;
    if (!ParseHexId(&cursor, &out->vendorId) || !ParseHexId(&cursor, &out->productId))
        return false;

    while (IsBlank(*cursor))
        ++cursor;
    size_t typeLength = 0;
    while (cursor[typeLength] != '\0' && cursor[typeLength] != '\n' && typeLength < sizeof out->type - 1)
        ++typeLength;
    // Files edited elsewhere end their lines with CR, and some with blanks.
    while (typeLength > 0 && IsBlank(cursor[typeLength - 1]))
        --typeLength;
    std::memcpy(out->type, cursor, typeLength);
    return true;
}

FILE *OpenFirst(const std::vector<std::string> &paths)
{
    for (const std::string &path : paths) {
        FILE *file = std::fopen(path.c_str(), "re");
        if (file != nullptr)
            return file;
    }
    return nullptr;
}

}  // namespace

int GetConnectedScannerName(char *model, char *type, unsigned vendorId, unsigned productId)
{
    FILE *file = OpenFirst(ActiveBackendPaths().deviceListFiles);
    if (file == nullptr)
        return 0;

    int found = 0;
    char *line = nullptr;
    size_t capacity = 0;
    DeviceListLine entry;
    while (getline(&line, &capacity, file) != -1) {
        if (!ParseDeviceListLine(line, &entry))
            continue;
        DBG(DBG_DEVICE_LIST, "%s,%.4lX,%.4lX,%s.\n", entry.model, entry.vendorId, entry.productId, entry.type);
        if (entry.vendorId == vendorId && entry.productId == productId) {
            std::memcpy(model, entry.model, sizeof entry.model);
            if (entry.type[0] != '\0')
                std::memcpy(type, entry.type, sizeof entry.type);
            else
                std::snprintf(type, kDiscoveryTextSize, "%s", "Scanner");
            found = 1;
            break;
        }
    }
    std::free(line);
    std::fclose(file);
    return found;
}
