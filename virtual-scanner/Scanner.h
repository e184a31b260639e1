// The scanner behind the bus: what it does with each command block and
// the data that came with it. The wire model (Wire.h) moves the bytes;
// this class decides the data-in bytes, the status and the sense.
#pragma once

#include "Command.h"
#include "Nvm.h"
#include "Profile.h"
#include "Sense.h"
#include "Window.h"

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
};

class Scanner {
public:
    explicit Scanner(const ScannerProfile &profile);

    // Which data phase the block declares, and its length.
    DataPhase PhaseOf(const CommandBlock &block, uint32_t &length) const;

    // Carries out a command; dataOut holds the data phase of a data-out
    // command (exactly its declared length).
    Reply Execute(const CommandBlock &block, const Bytes &dataOut);

    // A fault or a check condition leaves a sense block for the next
    // REQUEST SENSE.
    void SetPendingSense(const SenseBlock &sense) { pendingSense_ = sense; }

    const ScannerProfile &profile() const { return profile_; }

private:
    Reply Inquiry(const CommandBlock &block);
    Reply RequestSense(const CommandBlock &block);
    Reply MediaCheck(const CommandBlock &block);
    Reply SetWindow(const Bytes &data);
    Reply Read(const CommandBlock &block);
    Reply Send(const CommandBlock &block, const Bytes &data);

    // A data-in reply of length bytes with the control id echoed.
    static Reply EchoReply(const CommandBlock &block, uint32_t length);
    static void CheckCondition(Reply &r, uint8_t key, uint16_t code, const std::string &note);

    ScannerProfile profile_;
    Bytes inquiry_;
    NvmStore nvm_;
    uint8_t lamp_;
    Window window_;
    std::optional<SenseBlock> pendingSense_;
    Bytes quantTables_;  // 128 bytes: luminance then chrominance, natural order
};

}  // namespace vscan
