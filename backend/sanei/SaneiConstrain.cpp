/*
 * qtxsanei_constrain_value dispatches on the option's constraint type and edits the value in
 * place. Range and word-list options run each word through ClampToRange or SnapToWordList by way
 * of ConstrainWords, which sets SANE_INFO_INEXACT when any word moved. String lists go to
 * MatchStringList, which may rewrite the buffer. Unconstrained options are checked only when
 * boolean.
 */
#include "sanei/SaneiConstrain.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

static bool ClampToRange(const SANE_Range *range, SANE_Word *word)
{
    SANE_Word v = *word;
    if (v < range->min)
        v = range->min;
    if (v > range->max)
        v = range->max;
    // A quant of zero or less means no step grid, so only the clamp applies.
    if (range->quant > 0) {
        // Nearest step above the minimum, computed in 64 bits so wide
        // ranges cannot overflow.
        long long steps = (static_cast<long long>(v) - range->min + range->quant / 2) / range->quant;
        long long q = steps * range->quant + range->min;
        // Rounding can pass max when max is off the grid: min 0, max 100, quant 40 and v 100 give
        // 3 steps and q 120, which is pulled back to 100.
        if (q > range->max)
            q = range->max;
        v = static_cast<SANE_Word>(q);
    }
    // Compared with the caller's word, so a value pulled in by the clamp also counts as inexact.
    bool changed = v != *word;
    *word = v;
    return changed;
}

static bool SnapToWordList(const SANE_Word *list, SANE_Word *word)
{
    // list[0] holds the number of values that follow.
    SANE_Int count = list[0];
    // An empty list leaves the word alone and reports no change.
    if (count <= 0)
        return false;
    SANE_Word best = list[1];
    long long best_distance = std::llabs(static_cast<long long>(*word) - best);
    for (SANE_Int i = 2; i <= count; ++i) {
        long long distance = std::llabs(static_cast<long long>(*word) - list[i]);
        // Strict less-than keeps the earlier entry on ties: with list 10, 20 and word 15, the
        // result is 10.
        if (distance < best_distance) {
            best = list[i];
            best_distance = distance;
        }
    }
    bool changed = best != *word;
    *word = best;
    return changed;
}

// Applies `constrain` to every word of the value (one, or opt->size bytes of
// them for an array) and adds the inexact flag when any word changed.
template <typename Constrain>
void ConstrainWords(const SANE_Option_Descriptor *opt, void *value, SANE_Word *info, Constrain constrain)
{
    SANE_Word *words = static_cast<SANE_Word *>(value);
    // Example: a size of 12 with 4-byte words gives 3 words; a size of zero or less means a single
    // word.
    size_t count = opt->size > 0 ? static_cast<size_t>(opt->size) / sizeof(SANE_Word) : 1;
    // A size smaller than one word divides to zero, and is still treated as one word.
    if (count == 0)
        count = 1;
    bool inexact = false;
    for (size_t i = 0; i < count; ++i)
        inexact = constrain(&words[i]) || inexact;
    if (inexact && info != nullptr)
        *info |= SANE_INFO_INEXACT;
}

static SANE_Status MatchStringList(const SANE_Option_Descriptor *opt, char *value)
{
    const SANE_String_Const *list = opt->constraint.string_list;
    // The value buffer holds at most opt->size bytes; never read past it.
    size_t len = opt->size > 0 ? strnlen(value, static_cast<size_t>(opt->size)) : std::strlen(value);
    int matches = 0;
    int match = -1;
    for (int i = 0; list[i] != nullptr; ++i) {
        size_t entry_len = std::strlen(list[i]);
        // An entry shorter than the value cannot have it as a prefix; otherwise only the first len
        // characters are compared, ignoring case.
        if (len > entry_len || strncasecmp(value, list[i], len) != 0)
            continue;
        if (len == entry_len) {
            // A full-length match returns at once with the list's spelling, even when other
            // entries share the prefix.
            std::memcpy(value, list[i], entry_len + 1);
            return SANE_STATUS_GOOD;
        }
        match = i;
        ++matches;
    }
    // Prefix matching needs exactly one candidate: "g" against "Gray" and "Green" is rejected.
    if (matches != 1)
        return SANE_STATUS_INVAL;
    size_t entry_len = std::strlen(list[match]);
    // The list's longer spelling and its terminator must fit in the option's buffer.
    if (opt->size > 0 && entry_len + 1 > static_cast<size_t>(opt->size))
        return SANE_STATUS_INVAL;
    std::memcpy(value, list[match], entry_len + 1);
    return SANE_STATUS_GOOD;
}

SANE_Status qtxsanei_constrain_value(const SANE_Option_Descriptor *opt, void *value, SANE_Word *info)
{
    switch (opt->constraint_type) {
    case SANE_CONSTRAINT_RANGE:
        ConstrainWords(opt, value, info,
                       [opt](SANE_Word *word) { return ClampToRange(opt->constraint.range, word); });
        return SANE_STATUS_GOOD;
    case SANE_CONSTRAINT_WORD_LIST:
        ConstrainWords(opt, value, info,
                       [opt](SANE_Word *word) { return SnapToWordList(opt->constraint.word_list, word); });
        return SANE_STATUS_GOOD;
    case SANE_CONSTRAINT_STRING_LIST:
        return MatchStringList(opt, static_cast<char *>(value));
    case SANE_CONSTRAINT_NONE:
        // Only boolean values are checked here; other unconstrained types pass unchanged.
        if (opt->type == SANE_TYPE_BOOL) {
            SANE_Word b = *static_cast<SANE_Word *>(value);
            if (b != SANE_TRUE && b != SANE_FALSE)
                return SANE_STATUS_INVAL;
        }
        return SANE_STATUS_GOOD;
    }
    // Constraint types outside the switch are accepted without change.
    return SANE_STATUS_GOOD;
}
