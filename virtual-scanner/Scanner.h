// The scanner behind the bus: what it does with each command block and
// the data that came with it. The wire model (Wire.h) moves the bytes;
// this class decides the data-in bytes, the status and the sense.
#pragma once

#include "Command.h"
#include "Feeder.h"
#include "Reply.h"
#include "Nvm.h"
#include "PageCache.h"
#include "Profile.h"
#include "Sense.h"
#include "Window.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vscan {

class Scanner {
public:
    // rate: image bytes per second the scanner delivers (0 unlimited).
    Scanner(const ScannerProfile &profile, double rate);

    // Which data phase the block declares, and its length.
    DataPhase PhaseOf(const CommandBlock &block, uint32_t &length) const;

    // Carries out a command; dataOut holds the data phase of a data-out
    // command (exactly its declared length).
    Reply Execute(const CommandBlock &block, const Bytes &dataOut);

    // A fault or a check condition leaves a sense block for the next
    // REQUEST SENSE.
    void SetPendingSense(const SenseBlock &sense) { pendingSense_ = sense; }

    const ScannerProfile &profile() const { return profile_; }
    size_t SheetsLeft() const { return feeder_.SheetsLeft(); }

private:
    Reply Inquiry(const CommandBlock &block);
    Reply RequestSense(const CommandBlock &block);
    Reply MediaCheck(const CommandBlock &block);
    Reply SetWindow(const Bytes &data);
    Reply Read(const CommandBlock &block);
    Reply Send(const CommandBlock &block, const Bytes &data);

    Reply SendHostImageInfo(const Bytes &data);
    Reply SendHostImage(const Bytes &data);
    Reply ReadJpegTables(const CommandBlock &block);
    Reply SendJpegTables(const Bytes &data);
    // How a sheet is scanned with the current window.
    ScanSetup Setup() const;

    // A data-in reply of length bytes with the control id echoed.
    static Reply EchoReply(const CommandBlock &block, uint32_t length);
    static void CheckCondition(Reply &r, uint8_t key, uint16_t code, const std::string &note);

    ScannerProfile profile_;
    Bytes inquiry_;
    NvmStore nvm_;
    uint8_t lamp_;
    std::optional<std::chrono::steady_clock::time_point> lampReadyAt_;
    Window window_;
    std::optional<SenseBlock> pendingSense_;
    Bytes quantTables_;  // 128 bytes: luminance then chrominance, natural order
    std::unique_ptr<PageCache> pageCache_;  // set when the profile asks for it
    Feeder feeder_;
    // The host image described by the last SEND 0x9A, until its SEND 0x00.
    std::optional<Picture> hostImage_;
};

}  // namespace vscan
