// Running text in five scripts, read at test time from files every Debian
// system has, so nothing third-party is committed:
//
//   Latin                  the GPL-3 text of base-files (common-licenses)
//   Chinese, Japanese,     the translations of the gettext catalogues of
//   Korean                 coreutils, dpkg and apt in the system's locale
//                          folder, in catalogue order, kept to the script
//
// Each source names the files it read with their SHA-256.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qtxtest {

enum class ProseScript { Latin, ChineseSimplified, ChineseTraditional, Japanese, Korean };

// The characters of a script as a source counts them: printable ASCII
// (Latin); Han (Chinese); Hiragana, Katakana and Han (Japanese); Hangul
// syllables (Korean).
bool IsScriptCharacter(ProseScript script, char32_t c);
// What a source keeps: the script's characters and, for Chinese and
// Japanese, the CJK and full-width punctuation marks.
bool IsKeptInProse(ProseScript script, char32_t c);
size_t CountScriptCharacters(ProseScript script, const std::u32string& text);

// UTF-8 to code points; an invalid or overlong sequence, a surrogate or a
// value past U+10FFFF gives U+FFFD for its first byte and decoding goes on.
std::u32string DecodeUtf8(const std::string& bytes);

struct ProseFile {
    std::string path;
    std::string sha256;
};

struct ProseSource {
    ProseScript script = ProseScript::Latin;
    std::u32string text;  // Latin: white space folded to single spaces
    std::vector<ProseFile> files;
};

// Throws std::runtime_error naming the file (and the Debian package that
// installs it) when one is missing, and qtxtest::MoFormatError, prefixed
// with the path, for a damaged catalogue.
ProseSource LoadProse(ProseScript script);

}  // namespace qtxtest
