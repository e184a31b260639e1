// The catalogue reader on catalogues written here: both byte orders give
// the same entries, and every kind of damage is refused before a byte
// outside the file is read (the ASan run watches that).
#include "MoCatalogue.h"

#include <gtest/gtest.h>

using namespace qtxtest;

namespace {

// Header, the originals' table, the translations' table, then the strings
// each with its closing NUL, in entry order.
std::vector<uint8_t> WriteCatalogue(const std::vector<MoEntry>& entries, bool bigEndian)
{
    const uint32_t count = static_cast<uint32_t>(entries.size());
    std::vector<uint8_t> out(20 + 16 * entries.size(), 0);
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i));
    };
    put(0, 0x950412de);
    put(4, 0);
    put(8, count);
    put(12, 20);
    put(16, 20 + 8 * count);
    const auto addString = [&](size_t table, const std::string& s) {
        put(table, static_cast<uint32_t>(s.size()));
        put(table + 4, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        addString(20 + 8 * i, entries[i].original);
        addString(20 + 8 * count + 8 * i, entries[i].translation);
    }
    return out;
}

const std::vector<MoEntry> kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"file", "\xe6\x96\x87\xe4\xbb\xb6"},  // two Han characters
    {std::string("one file\0%d files", 17), std::string("1 Datei\0%d Dateien", 18)},
    {"empty", ""},
};

void PutLittle32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(MoCatalogue, BothByteOrdersReadTheSameEntries)
{
    for (bool bigEndian : {false, true}) {
        const std::vector<MoEntry> read = ParseMoCatalogue(WriteCatalogue(kEntries, bigEndian));
        ASSERT_EQ(read.size(), kEntries.size()) << bigEndian;
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].original, kEntries[i].original) << bigEndian << " entry " << i;
            EXPECT_EQ(read[i].translation, kEntries[i].translation) << bigEndian << " entry " << i;
        }
    }
    EXPECT_TRUE(ParseMoCatalogue(WriteCatalogue({}, false)).empty());
}

TEST(MoCatalogue, DamagedCataloguesAreRefused)
{
    const std::vector<uint8_t> good = WriteCatalogue(kEntries, false);
    // Offsets of the fields in the little-endian catalogue.
    const size_t originals = 20, translations = 20 + 8 * kEntries.size();
    const size_t lastString = translations + 8 * (kEntries.size() - 1);
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
    } damage[] = {
        {"magic", 0, 0x12345678},
        {"major revision", 4, 0x00020000},
        {"count past the end", 8, 1000},
        {"count whose tables wrap 32 bits", 8, 0x20000001},
        {"originals' table past the end", 12, static_cast<uint32_t>(good.size() - 8)},
        {"translations' table far away", 16, 0xFFFFFFF8},
        {"string offset past the end", lastString + 4, static_cast<uint32_t>(good.size() + 1)},
        {"string offset that wraps 32 bits", originals + 4, 0xFFFFFFFF},
        {"string length past the end", originals + 8, static_cast<uint32_t>(good.size())},
        {"string length that wraps 32 bits", lastString, 0xFFFFFFFF},
        {"string without its NUL", originals + 8, 5},  // "file" read as 5 bytes
    };
    for (const auto& d : damage) {
        std::vector<uint8_t> bad = good;
        PutLittle32(bad, d.at, d.value);
        EXPECT_THROW(ParseMoCatalogue(bad), MoFormatError) << d.what;
    }
    // Cut anywhere, the file misses a header word, a table entry or a
    // string's end.
    for (size_t size = 0; size < good.size(); ++size) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(size));
        EXPECT_THROW(ParseMoCatalogue(cut), MoFormatError) << "cut to " << size;
    }
}
