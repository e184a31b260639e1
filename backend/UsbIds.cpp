// Vendor names from usb.ids: vendor lines start with four lower-case hex
// digits, two separators and the name; the last matching line wins.
#include "DeviceDiscovery.h"

#include "BackendPaths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

namespace {

// Lines longer than this are read only this far.
const size_t kMaxLineLength = 254;

bool IsLowerHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The first four characters as a 16-bit number; a character that is not a
// lower-case hex digit adds nothing at its place.
unsigned VendorLineId(const char *line, size_t length)
{
    static const unsigned kWeights[4] = {4096, 256, 16, 1};
    unsigned id = 0;
    for (size_t i = 0; i < 4 && i < length; ++i) {
        char c = line[i];
        if (c >= '0' && c <= '9')
            id += static_cast<unsigned>(c - '0') * kWeights[i];
        else if (c >= 'a' && c <= 'f')
            id += static_cast<unsigned>(c - 'a' + 10) * kWeights[i];
    }
    return id;
}

}  // namespace

void GetVendorName(char *vendor, size_t size, unsigned vendorId)
{
    if (size == 0)
        return;
    bool found = false;
    FILE *file = nullptr;
    for (const std::string &path : ActiveBackendPaths().usbIdsFiles) {
        file = std::fopen(path.c_str(), "re");
        if (file != nullptr)
            break;
    }
    if (file != nullptr) {
        char *line = nullptr;
        size_t capacity = 0;
        ssize_t read;
        while ((read = getline(&line, &capacity, file)) != -1) {
            size_t length = static_cast<size_t>(read);
            if (length > kMaxLineLength)
                length = kMaxLineLength;
            if (length == 0 || !IsLowerHexDigit(line[0]) || VendorLineId(line, length) != vendorId)
                continue;
            // The name runs from the seventh character to the line's end.
            size_t nameLength = 0;
            if (length > 6) {
                const char *name = line + 6;
                while (nameLength < length - 6 && name[nameLength] != '\n' && nameLength < size - 1)
                    ++nameLength;
                std::memcpy(vendor, name, nameLength);
            }
            vendor[nameLength] = '\0';
            found = true;
        }
        std::free(line);
        std::fclose(file);
    }
    if (!found)
        std::snprintf(vendor, size, "%s", "Unknown");
}
