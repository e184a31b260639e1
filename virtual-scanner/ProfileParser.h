// Reads the profile text format (README.md) into a Profile.
#pragma once

#include "Profile.h"

#include <string>

namespace vscan {

// Parses a whole profile. On a mistake returns false and sets error to
// "<origin>:<line>: <what>"; profile is then unspecified.
bool ParseProfile(const std::string &text, const std::string &origin, Profile &profile, std::string &error);

// Parses the body of one [fault] section; lines may also be separated by
// ';' so a rule fits on one line ("command = READ; type = 0x8B; status = 1").
bool ParseFaultRule(const std::string &text, FaultRule &rule, std::string &error);

// Reads a whole file; false with error set when it cannot be read.
bool ReadTextFile(const std::string &path, std::string &text, std::string &error);

}  // namespace vscan
