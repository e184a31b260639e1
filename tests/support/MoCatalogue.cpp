// Layout: five 32-bit words (magic, revision, count N, offset O of the
// originals' table, offset T of the translations' table); each table holds
// N pairs (length, offset) of strings that end in a NUL byte not counted
// in the length. The hash table that may follow is not needed to list the
// entries and is not read.
#include "MoCatalogue.h"

namespace qtxtest {
namespace {

constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;
constexpr uint64_t kHeaderSize = 20;

class MoReader {
public:
    explicit MoReader(const std::vector<uint8_t>& bytes) : bytes_(bytes)
    {
        if (bytes_.size() < kHeaderSize)
            throw MoFormatError("catalogue shorter than its header");
        const uint32_t magic = WordAt(0, false);
        if (magic == kMagic)
            swapped_ = false;
        else if (magic == kMagicSwapped)
            swapped_ = true;
        else
            throw MoFormatError("not a catalogue (magic)");
    }

    uint32_t Word(uint64_t offset) const
    {
        if (offset + 4 > bytes_.size())
            throw MoFormatError("word past the end of the catalogue");
        return WordAt(offset, swapped_);
    }

    // The string of the table entry at offset: its (length, offset) pair
    // and its closing NUL must lie inside the file.
    std::string StringOf(uint64_t entry) const
    {
        const uint64_t length = Word(entry);
        const uint64_t start = Word(entry + 4);
        if (start > bytes_.size() || length >= bytes_.size() - start)
            throw MoFormatError("string past the end of the catalogue");
        if (bytes_[start + length] != 0)
            throw MoFormatError("string without its closing NUL");
        return std::string(reinterpret_cast<const char*>(bytes_.data() + start), length);
    }

    uint64_t Size() const { return bytes_.size(); }

private:
    uint32_t WordAt(uint64_t offset, bool swapped) const
    {
        const uint8_t* p = bytes_.data() + offset;
        if (swapped)
            return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                   static_cast<uint32_t>(p[2]) << 8 | p[3];
        return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[1]) << 8 | p[0];
    }

    const std::vector<uint8_t>& bytes_;
    bool swapped_ = false;
};

}  // namespace

std::vector<MoEntry> ParseMoCatalogue(const std::vector<uint8_t>& bytes)
{
    const MoReader reader(bytes);
    if ((reader.Word(4) >> 16) > 1)
        throw MoFormatError("unknown major revision");
    const uint64_t count = reader.Word(8);
    const uint64_t originals = reader.Word(12);
    const uint64_t translations = reader.Word(16);
    // Both tables whole inside the file before any entry is read.
    for (uint64_t table : {originals, translations})
        if (table > reader.Size() || count * 8 > reader.Size() - table)
            throw MoFormatError("table past the end of the catalogue");

    std::vector<MoEntry> entries;
    entries.reserve(count);
    for (uint64_t i = 0; i < count; ++i)
        entries.push_back(
            {reader.StringOf(originals + 8 * i), reader.StringOf(translations + 8 * i)});
    return entries;
}

}  // namespace qtxtest
