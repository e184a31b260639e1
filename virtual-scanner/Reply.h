// The scanner's answer to one command, as the wire model sends it.
#pragma once

#include "Bytes.h"
#include "Sense.h"

#include <optional>
#include <string>

namespace vscan {

enum class DataPhase { None, In, Out };

// The scanner's answer to one command.
struct Reply {
    Bytes data;      // data-in bytes, exactly the declared length
    uint8_t status = 0;
    std::optional<SenseBlock> sense;  // made pending with status 2
    std::optional<SenseBlock> served; // REQUEST SENSE: the block handed out
    std::string note;                 // what the scanner did, for the transcript
    std::string hostError;            // the host broke a rule (transcript error)
    bool stall = false;               // a scripted stall: the data never comes
    double paceSeconds = 0;           // the data phase takes this long to arrive
    bool atWaitEnd = false;           // it arrives as the first read that waits for it would give up
};

}  // namespace vscan
