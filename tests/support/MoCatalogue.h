// gettext's binary catalogues (.mo) read within bounds: the magic
// 0x950412de in either byte order, the entry count and the offset tables of
// originals and translations. Every length and offset is checked against
// the file before it is used, so a damaged file is refused whole, never
// half read.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qtxtest {

struct MoEntry {
    std::string original;     // msgid (a plural's forms joined by NUL bytes)
    std::string translation;  // msgstr (likewise)
};

// Why a catalogue was refused.
class MoFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The entries in the file's order. Throws MoFormatError for a file that is
// too short, has another magic or major revision, or a table or string
// (with its closing NUL) that does not lie inside the file.
std::vector<MoEntry> ParseMoCatalogue(const std::vector<uint8_t>& bytes);

}  // namespace qtxtest
