// TableKit - the four real table initialisers on test slots:
//
//   aotest::kTableInitialisers   the initialisers by slot number
//   aotest::TableAllocations     a counting allocator in g_aoTableAllocate
//                                that can fail its n-th request
//   aotest::BuiltLanguageTable           one initialiser run on a zeroed slot,
//                                its blocks freed afterwards
//   aotest::NameBytes            a record's name up to its NUL
//   aotest::IsZero               every byte of a block zero
//
// The slot of a BuiltLanguageTable is element 0 of four, so AOFreeDatabase can be
// handed the array; its blocks are freed with FreeMemoryInternal.
#pragma once

#include "orientation/AOMainSteps.h"
#include "orientation/matcher/AOdatabase.h"
#include "orientation/records/AOTableAllocate.h"

#include "frame/Public.h"

#include "MatcherKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace aotest {

inline constexpr AOSlotInitialiser kTableInitialisers[AO_LANG_SLOTS] = {
    AOInitChineseCharsDatabase, AOInitJapaneseCharsDatabase, AOInitKoreanCharsDatabase,
    AOInitEnglishCharsDatabase};

class TableAllocations {
public:
    struct Request {
        void* block;
        uint32_t size;
        uint16_t flags;
        void* answer;
    };

    TableAllocations() : saved_(g_aoTableAllocate)
    {
        current_ = this;
        g_aoTableAllocate = Allocate;
    }
    ~TableAllocations()
    {
        g_aoTableAllocate = saved_;
        current_ = nullptr;
    }
    TableAllocations(const TableAllocations&) = delete;
    TableAllocations& operator=(const TableAllocations&) = delete;

    // Request n (1 = the first) answers NULL; 0 fails none.
    void FailRequest(int32_t n) { failAt_ = n; }
    const std::vector<Request>& requests() const { return requests_; }
    // The blocks handed out, in order.
    std::vector<void*> Blocks() const
    {
        std::vector<void*> blocks;
        for (const Request& r : requests_)
            if (r.answer != nullptr)
                blocks.push_back(r.answer);
        return blocks;
    }

private:
    static void* Allocate(void* block, uint32_t size, uint16_t flags)
    {
        TableAllocations& self = *current_;
        const bool fail = static_cast<int32_t>(self.requests_.size()) + 1 == self.failAt_;
        void* answer = fail ? nullptr : AllocateMemoryInternal(block, size, flags);
        self.requests_.push_back({block, size, flags, answer});
        return answer;
    }

    static inline TableAllocations* current_ = nullptr;
    AOTableAllocateFunc saved_;
    int32_t failAt_ = 0;
    std::vector<Request> requests_;
};

class BuiltLanguageTable {
public:
    // Runs the initialiser of slot on a zeroed slot; prepare may mark the
    // slot first.
    template <typename Prepare>
    BuiltLanguageTable(int32_t slot, Prepare prepare)
    {
        std::memset(slots_, 0, sizeof slots_);
        prepare(slots_[0]);
        std::memcpy(&before_, &slots_[0], sizeof before_);
        answer_ = kTableInitialisers[slot](&slots_[0]);
    }
    explicit BuiltLanguageTable(int32_t slot) : BuiltLanguageTable(slot, [](AOLangSupport&) {}) {}
    ~BuiltLanguageTable()
    {
        for (AOCharRecord*& t : slots_[0].table)
            FreeMemoryInternal(t);
    }
    BuiltLanguageTable(const BuiltLanguageTable&) = delete;
    BuiltLanguageTable& operator=(const BuiltLanguageTable&) = delete;

    int32_t answer() const { return answer_; }
    AOLangSupport& slot() { return slots_[0]; }
    const AOLangSupport& before() const { return before_; }
    // The four slots, this one first, for AOFreeDatabase.
    AOLangSupport* slots() { return slots_; }
    // The records of group g; empty for an empty group.
    std::vector<AOCharRecord> Group(int32_t g) const
    {
        const AOLangSupport& s = slots_[0];
        if (s.table[g] == nullptr)
            return {};
        return std::vector<AOCharRecord>(s.table[g], s.table[g] + s.count[g]);
    }
    const AOCharRecord& At(int32_t g, int32_t p) const { return slots_[0].table[g][p]; }

private:
    AOLangSupport slots_[AO_LANG_SLOTS];
    AOLangSupport before_;
    int32_t answer_ = 0;
};

inline std::string NameBytes(const AOCharRecord& r)
{
    return std::string(r.name, strnlen(r.name, AO_NAME_SIZE));
}

inline bool IsZero(const void* block, size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(block);
    return std::all_of(p, p + bytes, [](unsigned char b) { return b == 0; });
}

}  // namespace aotest
