/*
 * Applies the staged FaultRules to one command's reply. Each rule has its own match counter, and a
 * negative scanner, opcode or data type matches anything. Rules that hit are applied in the order
 * they were added, so a later rule's status overrides an earlier one.
 */
#include "Faults.h"

namespace vscan {

void FaultSet::Apply(int scanner, const CommandBlock &block, Reply &reply, bool &wrongIdInStatus)
{
    // Resizing keeps existing counts; rules added since the last call start at 0.
    counts_.resize(rules_.size(), 0);
    const bool typed = block.opcode() == opcode::kRead || block.opcode() == opcode::kSend;
    for (size_t i = 0; i < rules_.size(); ++i) {
        const FaultRule &f = rules_[i];
        if (f.scanner >= 0 && f.scanner != scanner)
            continue;
        if (f.opcode >= 0 && f.opcode != block.opcode())
            continue;
        // Only READ and SEND carry a data type, so a rule that names one never hits other opcodes.
        if (f.dataType >= 0 && (!typed || f.dataType != block.dataType()))
            continue;
        const int n = ++counts_[i];
        // The count goes up even outside the window. With nth 2 and times 3, the 2nd, 3rd and 4th
        // matches fire; with nth 0 or less, every match fires.
        if (f.nth > 0 && (n < f.nth || n >= f.nth + f.times))
            continue;

        if (f.sense) {
            reply.sense = *f.sense;
            reply.status = 2;
        }
        if (f.status)
            reply.status = *f.status;
        if (f.wrongIdInData && reply.data.size() >= 2) {
            const uint16_t id = static_cast<uint16_t>(GetBE(reply.data, 0, 2));
            PutBE(reply.data, 0, WrongId(id), 2);
        }
        if (f.wrongIdInStatus)
            wrongIdInStatus = true;
        if (f.shortBy > 0)
            reply.data.resize(reply.data.size() > f.shortBy ? reply.data.size() - f.shortBy : 0);
        if (f.stall)
            reply.stall = true;
        if (f.delayMs > 0)
            reply.paceSeconds += f.delayMs / 1000.0;
        if (f.atWaitEnd)
            reply.atWaitEnd = true;
        reply.note += (reply.note.empty() ? "" : "; ") + std::string("fault: ") + f.text;
    }
}

}  // namespace vscan
