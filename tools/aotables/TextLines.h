// TextLines - what the manifest and recipe readers share: a fault at the
// line being read, whole numbers and hex bytes checked, and the loop that
// turns a fault into "<source>:<line>: <what>".
//
//   aot::LineFault      thrown by a reader at a faulty line
//   aot::FailLine       throws one
//   aot::WholeNumber    a decimal number within a range
//   aot::HexBytes       1 to 15 non-zero bytes written as lower-case hex
//   aot::ReadLines      feeds each line to a reader, then ends it
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <stdexcept>
#include <string>

namespace aot {

struct LineFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void FailLine(const std::string& what);

// "<what>: not a whole number: T" or "<what> T outside LOW..HIGH".
int64_t WholeNumber(const std::string& token, int64_t low, int64_t high, const char* what);

// The bytes of pairs of lower-case hex digits, none zero, 1 to 15 of them.
std::string HexBytes(const std::string& hex, const char* what);

// Hands each line of in to line(); then calls end() (its faults have line
// 0). True when neither threw LineFault; else false with error set to
// "<source>:<line>: <what>".
bool ReadLines(std::istream& in, const std::string& source, std::string& error,
               const std::function<void(const std::string&)>& line,
               const std::function<void()>& end);

}  // namespace aot
