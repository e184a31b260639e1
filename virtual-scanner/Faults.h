// Per-command faults staged by a profile or a test: which commands they
// hit, and how they change the scanner's reply on the wire.
#pragma once

#include "Command.h"
#include "Profile.h"
#include "Reply.h"

#include <vector>

namespace vscan {

class FaultSet {
public:
    void Add(const FaultRule &rule) { rules_.push_back(rule); }
    void Clear()
    {
        rules_.clear();
        counts_.clear();
    }

    // Counts the command against every rule and applies the rules that hit
    // it to reply. wrongIdInStatus is set when a rule asks for it.
    void Apply(int scanner, const CommandBlock &block, Reply &reply, bool &wrongIdInStatus);

private:
    std::vector<FaultRule> rules_;
    std::vector<int> counts_;
};

// The control id as a fault corrupts it.
inline uint16_t WrongId(uint16_t id)
{
    return static_cast<uint16_t>(id ^ 0x5A5A);
}

}  // namespace vscan
