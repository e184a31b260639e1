// The prose sources as the system holds them: enough text of each script,
// the files they read named with digests that sha256sum confirms, and the
// two decoders underneath (SHA-256, UTF-8) on published and hand-made
// cases.
#include "ProseSources.h"

#include "GlyphRaster.h"
#include "Sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace qtxtest;

namespace {

// Runs the sha256sum tool on path and keeps the first 64 characters of its output, which is the
// hex digest. It returns an empty string if the pipe cannot open or the output is shorter, so a
// missing tool makes the digest comparison fail instead of crashing.
std::string Sha256Sum(const std::string& path)
{
    const std::string command = "sha256sum '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return {};
    // The 65th byte stays zero, so the string ends right after the 64 digits.
    char digest[65] = {};
    return std::fread(digest, 1, 64, pipe.get()) == 64 ? std::string(digest) : std::string();
}

// Builds a string from byte values, so bytes above 0x7F can be written as plain numbers.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

}  // namespace

// Checks known digests for "abc", the empty input, a 56-byte message and a million 'a', covering
// the pointer overload and the vector overload.
TEST(Sha256, PublishedExamples)
{
    const std::string abc = "abc";
    EXPECT_EQ(Sha256Hex(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A null pointer with zero length stands for the empty message.
    EXPECT_EQ(Sha256Hex(nullptr, 0),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // 56 bytes: the length no longer fits the last block.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(Sha256Hex(reinterpret_cast<const uint8_t*>(two.data()), two.size()),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes span many blocks and go through the vector overload.
    const std::vector<uint8_t> million(1000000, 'a');
    EXPECT_EQ(Sha256Hex(million),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Each case traced through the decoder. 0xC0 is never a lead byte, so it and 0xAF each give
// U+FFFD. E0 80 AF decodes to 0x2F, below the three-byte minimum. E6 followed by 'a' fails the
// length check, and 'a' then decodes on its own.
TEST(ProseSources, DecodeUtf8)
{
    const struct {
        const char* what;
        std::string bytes;
        std::u32string text;
    } cases[] = {
        {"ASCII", "Ab 1", U"Ab 1"},
        {"two to four bytes", Bytes({0xC3, 0xA9, 0xE6, 0x96, 0x87, 0xF0, 0x9F, 0x98, 0x80}),
         U"\u00E9\u6587\U0001F600"},
        {"overlong", Bytes({0xC0, 0xAF, 'x'}), U"\uFFFD\uFFFDx"},
        {"overlong three bytes", Bytes({0xE0, 0x80, 0xAF}), U"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", Bytes({0xED, 0xA0, 0x80}), U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lone continuation", Bytes({0x80, 'y'}), U"\uFFFDy"},
        {"cut at the end", Bytes({'z', 0xE6, 0x96}), U"z\uFFFD\uFFFD"},
        {"cut by a new lead", Bytes({0xE6, 'a'}), U"\uFFFDa"},
    };
    // The what label names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(DecodeUtf8(c.bytes), c.text) << c.what;
}

// For each script, checks at least 30000 counted letters, the expected number of files with the
// first at the expected path, and every recorded digest equal to sha256sum of the file on disk.
TEST(ProseSources, EachScriptHasEnoughTextFromNamedFiles)
{
    const struct {
        ProseScript script;
        size_t files;
        const char* firstFile;
    } sources[] = {
        {ProseScript::Latin, 1, "/usr/share/common-licenses/GPL-3"},
        {ProseScript::ChineseSimplified, 3, "/usr/share/locale/zh_CN/LC_MESSAGES/coreutils.mo"},
        {ProseScript::ChineseTraditional, 3, "/usr/share/locale/zh_TW/LC_MESSAGES/coreutils.mo"},
        {ProseScript::Japanese, 3, "/usr/share/locale/ja/LC_MESSAGES/coreutils.mo"},
        {ProseScript::Korean, 3, "/usr/share/locale/ko/LC_MESSAGES/coreutils.mo"},
    };
    // Built once outside the loop; only the Latin text is checked against this face.
    const GlyphFace sans(font_files::kDejaVuSans);
    for (const auto& s : sources) {
        const ProseSource source = LoadProse(s.script);
        const std::string name = s.firstFile;
        // Punctuation does not count, so the 30000 must come from letters of the script.
        EXPECT_GE(CountScriptCharacters(s.script, source.text), 30000u) << name;
        // An ASSERT because files[0] is read next. Failing it returns from the whole test, so the
        // later scripts go unchecked.
        ASSERT_EQ(source.files.size(), s.files) << name;
        EXPECT_EQ(source.files[0].path, s.firstFile);
        for (const ProseFile& file : source.files)
            EXPECT_EQ(file.sha256, Sha256Sum(file.path)) << file.path;

        // Every kept punctuation range starts at U+2018 or above, and every letter range starts
        // higher still, so in the other branch the 0x2000 bound separates them from anything
        // ASCII. Each ASSERT stops at the first offending character.
        if (s.script == ProseScript::Latin) {
            // Plain ASCII, white space folded, every character in DejaVu Sans.
            EXPECT_EQ(source.text.find(U"  "), std::u32string::npos);
            for (char32_t c : source.text) {
                ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << static_cast<uint32_t>(c);
                ASSERT_TRUE(sans.HasGlyph(c)) << static_cast<uint32_t>(c);
            }
            // The text starts with the license title; the line break inside it has become one
            // space.
            EXPECT_EQ(source.text.substr(0, 32), U"GNU GENERAL PUBLIC LICENSE Versi");
        } else {
            // The letters of the script and, outside Korean, its
            // punctuation: no Latin letter, digit or space.
            for (char32_t c : source.text)
                ASSERT_TRUE(c >= 0x2000) << name << " " << static_cast<uint32_t>(c);
        }
    }
}

// counted is the result of IsScriptCharacter and kept that of IsKeptInProse. The punctuation rows
// show that the two differ only for Chinese and Japanese.
TEST(ProseSources, ScriptCharacters)
{
    const struct {
        ProseScript script;
        char32_t c;
        bool counted, kept;
    } cases[] = {
        {ProseScript::Latin, U'a', true, true},
        {ProseScript::Latin, U'~', true, true},
        {ProseScript::Latin, U'\u00E9', false, false},
        {ProseScript::ChineseSimplified, U'\u6587', true, true},     // Han
        {ProseScript::ChineseSimplified, U'\u3002', false, true},    // ideographic full stop
        {ProseScript::ChineseTraditional, U'\uFF0C', false, true},   // full-width comma
        {ProseScript::ChineseTraditional, U'\u3042', false, false},  // Hiragana
        {ProseScript::Japanese, U'\u3042', true, true},              // Hiragana
        {ProseScript::Japanese, U'\u30AB', true, true},              // Katakana
        {ProseScript::Japanese, U'\u6F22', true, true},              // Han
        {ProseScript::Japanese, U'\u300C', false, true},             // corner bracket
        {ProseScript::Japanese, U'\uD55C', false, false},            // Hangul
        {ProseScript::Korean, U'\uD55C', true, true},                // Hangul syllable
        {ProseScript::Korean, U'\u1100', false, false},              // a lone jamo
        {ProseScript::Korean, U'\u3002', false, false},
        {ProseScript::Korean, U'.', false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsScriptCharacter(c.script, c.c), c.counted) << static_cast<uint32_t>(c.c);
        EXPECT_EQ(IsKeptInProse(c.script, c.c), c.kept) << static_cast<uint32_t>(c.c);
    }
}
