// SHA-256 of bytes and of files, so fixtures read from the system can name
// exactly what they were made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qtxtest {

// Lower-case hexadecimal digest, 64 characters.
std::string Sha256Hex(const uint8_t* data, size_t size);
inline std::string Sha256Hex(const std::vector<uint8_t>& bytes)
{
    return Sha256Hex(bytes.data(), bytes.size());
}
// Throws std::runtime_error when the file cannot be read.
std::string Sha256OfFile(const std::string& path);

}  // namespace qtxtest
