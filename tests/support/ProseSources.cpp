/*
 * Builds the running text used by the tests for each script from files already on the system. The
 * Latin text is one license file with its white space folded; each Chinese, Japanese or Korean
 * text joins the translations of three gettext catalogues, filtered one character at a time. Both
 * loaders read through ReadSystemFile, so every file a source used is recorded with the SHA-256 of
 * exactly the bytes that were read. The same character-class predicates decide what a loader keeps
 * and what CountScriptCharacters counts, and DecodeUtf8 turns each translation into code points
 * before it is filtered.
 */
#include "ProseSources.h"

#include "MoCatalogue.h"
#include "Sha256.h"
#include "TempDir.h"

#include <stdexcept>
#include <sys/stat.h>

namespace qtxtest {
namespace {

// An inclusive span of code points: both first and last belong to it.
struct CodeRange {
    char32_t first, last;
};

// A linear scan, so the ranges need not be sorted or disjoint; an empty list gives false.
bool InRanges(char32_t c, std::initializer_list<CodeRange> ranges)
{
    for (const CodeRange& r : ranges)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

bool IsHan(char32_t c)
{
    // Unified ideographs with extensions A to G, compatibility ideographs,
    // the iteration mark and the ideographic zero.
    return InRanges(c, {{0x3005, 0x3005},
                        {0x3007, 0x3007},
                        {0x3400, 0x4DBF},
                        {0x4E00, 0x9FFF},
                        {0xF900, 0xFAFF},
                        {0x20000, 0x3134F}});
}

// The Hiragana and Katakana blocks, including the half-width Katakana forms.
bool IsKana(char32_t c)
{
    return InRanges(c, {{0x3041, 0x309F}, {0x30A0, 0x30FF}, {0x31F0, 0x31FF}, {0xFF66, 0xFF9F}});
}

// Quotes, the ellipsis, and ideographic and full-width marks kept by Chinese and Japanese sources.
// Every range starts at U+2018 or above, which is what lets the source test reject anything below
// U+2000.
bool IsCjkPunctuation(char32_t c)
{
    return InRanges(c, {{0x2018, 0x2019},
                        {0x201C, 0x201D},
                        {0x2026, 0x2026},
                        {0x3001, 0x3003},
                        {0x3008, 0x3011},
                        {0x3014, 0x301F},
                        {0xFE50, 0xFE52},
                        {0xFE54, 0xFE57},
                        {0xFF01, 0xFF01},
                        {0xFF08, 0xFF09},
                        {0xFF0C, 0xFF0C},
                        {0xFF0E, 0xFF0E},
                        {0xFF1A, 0xFF1B},
                        {0xFF1F, 0xFF1F},
                        {0xFF3B, 0xFF3B},
                        {0xFF3D, 0xFF3D},
                        {0xFF5B, 0xFF5B},
                        {0xFF5D, 0xFF5E},
                        {0xFF61, 0xFF65}});
}

// Korean takes the default branch. Latin never reaches here, because LoadProse sends it to
// LoadLatin.
const char* LocaleName(ProseScript script)
{
    switch (script) {
    case ProseScript::ChineseSimplified:
        return "zh_CN";
    case ProseScript::ChineseTraditional:
        return "zh_TW";
    case ProseScript::Japanese:
        return "ja";
    default:
        return "ko";
    }
}

ProseFile ReadSystemFile(const std::string& path, const char* package, std::vector<uint8_t>& bytes)
{
    struct stat info;
    // Checked before reading, so a missing file fails with a message that names the package
    // installing it.
    if (stat(path.c_str(), &info) != 0)
        throw std::runtime_error(path + " missing (installed by the Debian package " + package +
                                 ")");
    bytes = ReadFile(path);
    // The digest is taken over the same bytes handed back to the caller, so the recorded hash
    // matches the text that was built.
    return {path, Sha256Hex(bytes)};
}

ProseSource LoadLatin()
{
    ProseSource source;
    source.script = ProseScript::Latin;
    std::vector<uint8_t> bytes;
    source.files.push_back(ReadSystemFile("/usr/share/common-licenses/GPL-3", "base-files", bytes));
    bool space = true;  // drops leading white space
    // Each run of white-space bytes becomes one space, and only after a kept character, so spaces
    // never double and never lead. Bytes outside printable ASCII are dropped without touching the
    // flag: "a\n\x01\nb" gives "a b".
    for (uint8_t b : bytes) {
        if (b == ' ' || b == '\n' || b == '\t' || b == '\r' || b == '\f') {
            if (!space)
                source.text += U' ';
            space = true;
        } else if (IsScriptCharacter(ProseScript::Latin, b)) {
            source.text += static_cast<char32_t>(b);
            space = false;
        }
    }
    // A trailing run of white space leaves exactly one space, so removing it makes the text end on
    // a kept character.
    if (!source.text.empty() && source.text.back() == U' ')
        source.text.pop_back();
    return source;
}

ProseSource LoadCatalogues(ProseScript script)
{
    // The packages whose catalogues are read, in this order.
    static const char* const kCatalogues[] = {"coreutils", "dpkg", "apt"};
    ProseSource source;
    source.script = script;
    // For example "/usr/share/locale/ja/LC_MESSAGES/dpkg.mo". Each file is recorded before it is
    // parsed, so files lists all three in this order.
    for (const char* name : kCatalogues) {
        const std::string path =
            std::string("/usr/share/locale/") + LocaleName(script) + "/LC_MESSAGES/" + name + ".mo";
        std::vector<uint8_t> bytes;
        source.files.push_back(ReadSystemFile(path, name, bytes));
        std::vector<MoEntry> entries;
        // The path is put in front of the message so the error shows which catalogue is damaged.
        try {
            entries = ParseMoCatalogue(bytes);
        } catch (const MoFormatError& e) {
            throw MoFormatError(path + ": " + e.what());
        }
        for (const MoEntry& entry : entries) {
            if (entry.original.empty())
                continue;  // the catalogue's header, not a translation
            // Translations are joined with nothing between them. ASCII letters, digits, spaces and
            // any U+FFFD from bad UTF-8 fail IsKeptInProse and are dropped.
            for (char32_t c : DecodeUtf8(entry.translation))
                if (IsKeptInProse(script, c))
                    source.text += c;
        }
    }
    return source;
}

}  // namespace

bool IsScriptCharacter(ProseScript script, char32_t c)
{
    switch (script) {
    case ProseScript::Latin:
        // The space 0x20 counts as a Latin character, so folded spaces add to the count.
        return c >= 0x20 && c <= 0x7E;
    case ProseScript::ChineseSimplified:
    case ProseScript::ChineseTraditional:
        return IsHan(c);
    case ProseScript::Japanese:
        return IsHan(c) || IsKana(c);
    case ProseScript::Korean:
        // Only precomposed Hangul syllables count; lone jamo do not.
        return c >= 0xAC00 && c <= 0xD7A3;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool IsKeptInProse(ProseScript script, char32_t c)
{
    if (IsScriptCharacter(script, c))
        return true;
    // Latin and Korean keep only their script characters, so a Korean source has no punctuation.
    return script != ProseScript::Latin && script != ProseScript::Korean && IsCjkPunctuation(c);
}

// Punctuation kept in a source is not counted, so the result measures letters only.
size_t CountScriptCharacters(ProseScript script, const std::u32string& text)
{
    size_t count = 0;
    for (char32_t c : text)
        count += IsScriptCharacter(script, c) ? 1 : 0;
    return count;
}

std::u32string DecodeUtf8(const std::string& bytes)
{
    std::u32string out;
    out.reserve(bytes.size());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const uint8_t lead = static_cast<uint8_t>(bytes[i]);
        int more = 0;
        char32_t c = lead;
        char32_t least = 0;
        // The lead byte sets the sequence length and the smallest value that length may encode.
        // The bytes 0x80–0xC1 and 0xF5–0xFF set more to -1, which is always invalid.
        if (lead >= 0xF0 && lead <= 0xF4)
            more = 3, c = lead & 0x07, least = 0x10000;
        else if (lead >= 0xE0 && lead <= 0xEF)
            more = 2, c = lead & 0x0F, least = 0x800;
        else if (lead >= 0xC2 && lead <= 0xDF)
            more = 1, c = lead & 0x1F, least = 0x80;
        else if (lead >= 0x80)
            more = -1;
        // This requires all continuation bytes to lie inside the string. For 'z', 0xE6, 0x96 at i
        // = 1, more is 2 but only 2 bytes remain, so 0xE6 fails.
        bool valid = more >= 0 && static_cast<size_t>(more) < n - i;
        for (int k = 1; valid && k <= more; ++k) {
            const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
            // A byte that is not a continuation ends the loop. It is not consumed, so it is
            // decoded next as a lead.
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // This rejects overlong forms, values past the range and surrogates. E0 80 AF builds 0x2F,
        // below 0x800; ED A0 80 gives 0xD800; F4 90 80 80 gives 0x110000.
        valid = valid && c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (valid) {
            out += c;
            i += static_cast<size_t>(more) + 1;
        } else {
            // Only the lead byte is replaced and skipped. Its continuation bytes then each become
            // U+FFFD, so a bad three-byte sequence yields three.
            out += U'\uFFFD';
            ++i;
        }
    }
    return out;
}

ProseSource LoadProse(ProseScript script)
{
    return script == ProseScript::Latin ? LoadLatin() : LoadCatalogues(script);
}

}  // namespace qtxtest
