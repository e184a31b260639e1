// Manifest - reads a table's manifest line by line and checks it as a
// whole once every line is in: rows in table order and as many as the
// groups say, every reference to a row or code point resolved.
#include "Manifest.h"

#include "TextLines.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace aot {

namespace {

int32_t ParseCode(const std::string& token)
{
    // Accepts "U+" followed by one to six uppercase hex digits. Lowercase digits and longer tokens
    // fail.
    if (token.size() < 3 || token.compare(0, 2, "U+") != 0 ||
        token.find_first_not_of("0123456789ABCDEF", 2) != std::string::npos || token.size() > 8)
        FailLine("code point: " + token);
    const long v = std::strtol(token.c_str() + 2, nullptr, 16);
    if (v < 1 || v > 0x10FFFF)
        FailLine("code point outside U+0001..U+10FFFF: " + token);
    return static_cast<int32_t>(v);
}

std::string ParseNameHex(const std::string& token)
{
    return HexBytes(token, "name");
}

// The scalar columns a range or pin may name, with the range of their type.
struct Column {
    const char* name;
    int64_t low;
    int64_t high;
};

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
// Whole doubles beyond this lose their exactness; no table comes near.
constexpr int64_t kWholeDoubleMax = int64_t{1} << 53;

// ftNorm2 and residualLimit are held as doubles in the record, hence the 2^53 cap. startDirFlag is
// limited to 0 or 1.
constexpr Column kScalarColumns[] = {
    {"ftNorm2", 0, kWholeDoubleMax},
    {"residualLimit", 0, kWholeDoubleMax},
    {"l1Limit", kInt32Min, kInt32Max},
    {"whRatioMin", kInt32Min, kInt32Max},
    {"whRatioMax", kInt32Min, kInt32Max},
    {"curveLimit", kInt32Min, kInt32Max},
    {"startDirFlag", 0, 1},
};

// The array columns: entries, and the range of one entry.
struct ArrayColumn {
    const char* name;
    int32_t size;
    int64_t low;
    int64_t high;
};

// The entry counts match the record's arrays: 16 ft values, 128 distanceFn bytes and 64 signed
// curve bytes.
constexpr ArrayColumn kArrayColumns[] = {
    {"ft", 16, kInt32Min, kInt32Max},
    {"distanceFn", 128, 0, 255},
    {"curve", 64, -128, 127},
};

const Column* ScalarColumn(const std::string& name)
{
    for (const Column& c : kScalarColumns)
        if (name == c.name)
            return &c;
    return nullptr;
}

const ArrayColumn* FindArrayColumn(const std::string& name)
{
    for (const ArrayColumn& c : kArrayColumns)
        if (name == c.name)
            return &c;
    return nullptr;
}

// A pin's field: a scalar column or NAME[K] of an array column; answers
// the range its value may take.
std::pair<int64_t, int64_t> PinField(const std::string& field)
{
    // Returns the range of the value, not of the index. Example: curve[63] passes and yields
    // -128..127, while curve[64] fails. Text after the closing bracket fails as well, because the
    // last character must be ']'.
    if (const Column* c = ScalarColumn(field))
        return {c->low, c->high};
    const size_t open = field.find('[');
    if (open != std::string::npos && field.back() == ']') {
        if (const ArrayColumn* a = FindArrayColumn(field.substr(0, open))) {
            const std::string index = field.substr(open + 1, field.size() - open - 2);
            WholeNumber(index, 0, a->size - 1, "entry");
            return {a->low, a->high};
        }
    }
    FailLine("no such field: " + field);
}

// Fills one Manifest as lines arrive. full_ points into m_.fullRows while a full block is open. A
// new "full" line is only reached after "end" has cleared full_, so the emplace_back that may
// reallocate never leaves full_ pointing at old storage.
class Reader {
public:
    explicit Reader(Manifest& m) : m_(m) {}

    void Line(const std::vector<std::string>& t)
    {
        const std::string& d = t[0];
        // While a full row is open, every line goes to FullLine, so a directive such as "row"
        // inside the block is read as a field name and fails.
        if (full_ != nullptr) {
            FullLine(t);
        } else if (d == "table") {
            Arity(t, 2);
            if (!m_.table.empty())
                FailLine("a second table line");
            m_.table = t[1];
        } else if (d == "groups") {
            Arity(t, 1 + AO_HOLE_GROUPS);
            if (haveGroups_)
                FailLine("a second groups line");
            haveGroups_ = true;
            for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
                m_.groups[g] = static_cast<int32_t>(WholeNumber(t[1 + g], 0, 100000, "count"));
        } else if (d == "row") {
            Row(t);
        } else if (d == "range") {
            Range(t);
        } else if (d == "pin") {
            // Needs G and P followed by at least one FIELD VALUE pair, which makes the token count
            // odd and at least 5. Example: "pin 0 3 l1Limit 40".
            if (t.size() < 5 || t.size() % 2 == 0)
                FailLine("pin G P FIELD VALUE ...");
            ManifestPin pin;
            pin.group = Group(t[1]);
            pin.position = Position(t[2]);
            for (size_t i = 3; i < t.size(); i += 2) {
                const auto range = PinField(t[i]);
                pin.values.emplace_back(
                    t[i], WholeNumber(t[i + 1], range.first, range.second, t[i].c_str()));
            }
            m_.pins.push_back(pin);
        } else if (d == "prefer") {
            Arity(t, 5);
            if (t[3].find('[') == std::string::npos)
                FailLine("prefer: an entry of ft, distanceFn or curve");
            const auto range = PinField(t[3]);
            m_.preferred.push_back(
                {Group(t[1]),
                 Position(t[2]),
                 {{t[3], WholeNumber(t[4], range.first, range.second, t[3].c_str())}}});
        } else if (d == "rising") {
            Arity(t, 4);
            if (t[3] != "curve")
                FailLine("rising G P curve");
            // rising is stored as a pair whose second position is 0.
            m_.rising.push_back({Group(t[1]), Position(t[2]), 0});
        } else if (d == "joined") {
            Arity(t, 4);
            const ManifestRowSpan span{Group(t[1]), Position(t[2]), Position(t[3])};
            if (span.first > span.last)
                FailLine("joined: first row after last");
            m_.joined.push_back(span);
        } else if (d == "entry") {
            Entry(t);
        } else if (d == "steps" || d == "maxima") {
            Arity(t, 4);
            const ArrayColumn* a = FindArrayColumn(t[1]);
            // ft takes neither form, and maxima only takes distanceFn.
            if (a == nullptr || t[1] == "ft" || (d == "maxima" && t[1] != "distanceFn"))
                FailLine(d + ": no such field: " + t[1]);
            // steps bound differences between entries, so they may run from -span to span. maxima
            // run from 0 to span. Example: for curve the span is 255, which gives steps in
            // -255..255.
            const int64_t span = a->high - a->low;
            // Index -1 marks a rule over the whole field; Entry stores K instead.
            ManifestShape shape{t[1], -1, WholeNumber(t[2], d == "steps" ? -span : 0, span, "low"),
                                WholeNumber(t[3], d == "steps" ? -span : 0, span, "high")};
            if (shape.low > shape.high)
                FailLine(d + ": low above high");
            (d == "steps" ? m_.steps : m_.maxima).push_back(shape);
        } else if (d == "ending") {
            Ending(t);
        } else if (d == "alike" || d == "duplicate") {
            Arity(t, 4);
            const ManifestPair pair{Group(t[1]), Position(t[2]), Position(t[3])};
            if (pair.first == pair.second)
                FailLine(d + ": one row twice");
            (d == "alike" ? m_.alike : m_.duplicates).push_back(pair);
        } else if (d == "uncompared") {
            Arity(t, 4);
            m_.uncompared.push_back({Group(t[1]), ParseCode(t[2]), ParseCode(t[3])});
        } else if (d == "curveLimit") {
            Arity(t, 2);
            if (t[1] != "clamp" && t[1] != "strict")
                FailLine("curveLimit clamp or strict");
            m_.curveLimitStrict = t[1] == "strict";
        } else if (d == "halfturn") {
            Arity(t, 2);
            if (t[1] != "keep" && t[1] != "tighten")
                FailLine("halfturn keep or tighten");
            m_.halfTurnTighten = t[1] == "tighten";
        } else if (d == "full") {
            Arity(t, 3);
            // Opens a block that collects field lines until "end"; fullSeen_ restarts for each
            // block.
            m_.fullRows.emplace_back();
            full_ = &m_.fullRows.back();
            full_->group = Group(t[1]);
            full_->position = Position(t[2]);
            fullSeen_.clear();
        } else {
            FailLine("unknown line: " + d);
        }
    }

    // Whether a full row still waits for its end.
    bool Open() const { return full_ != nullptr; }

private:
    static void Arity(const std::vector<std::string>& t, size_t n)
    {
        if (t.size() != n)
            FailLine(t[0] + ": " + std::to_string(n - 1) + " fields expected");
    }
    static int32_t Group(const std::string& s)
    {
        return static_cast<int32_t>(WholeNumber(s, 0, AO_HOLE_GROUPS - 1, "group"));
    }
    static int32_t Position(const std::string& s)
    {
        return static_cast<int32_t>(WholeNumber(s, 0, 100000, "position"));
    }

    void Row(const std::vector<std::string>& t)
    {
        Arity(t, 6);
        ManifestRow row;
        row.group = Group(t[1]);
        row.position = Position(t[2]);
        row.code = ParseCode(t[3]);
        row.name = ParseNameHex(t[4]);
        row.startDirFlag = static_cast<uint8_t>(WholeNumber(t[5], 0, 1, "startDirFlag"));
        // A row either follows the previous one in the same group or starts a later group at
        // position 0, so empty groups may be skipped. Example: g0 p0, g0 p1, g2 p0 is in order.
        // Counts are compared with the groups line only in CheckWhole.
        if (!m_.rows.empty()) {
            const ManifestRow& last = m_.rows.back();
            const bool next = row.group == last.group && row.position == last.position + 1;
            const bool first = row.group > last.group && row.position == 0;
            if (!next && !first)
                FailLine("row out of table order");
        } else if (row.position != 0) {
            FailLine("row out of table order");
        }
        m_.rows.push_back(row);
    }

    void Range(const std::vector<std::string>& t)
    {
        if (t.size() != 4 && !(t.size() == 6 && t[4] == "group") &&
            !(t.size() == 9 && t[4] == "group" && t[6] == "rows"))
            FailLine("range FIELD LOW HIGH [group G [rows FIRST LAST]]");
        ManifestRange r;
        r.field = t[1];
        int64_t low = 0, high = 0;
        // An array field takes the range of one entry as its bounds.
        if (const Column* c = ScalarColumn(r.field)) {
            low = c->low;
            high = c->high;
        } else if (const ArrayColumn* a = FindArrayColumn(r.field)) {
            low = a->low;
            high = a->high;
        } else {
            FailLine("no such field: " + r.field);
        }
        r.low = WholeNumber(t[2], low, high, "low");
        r.high = WholeNumber(t[3], low, high, "high");
        if (r.low > r.high)
            FailLine("range: low above high");
        // The group, and the rows within it, are set only when the optional clauses are present.
        if (t.size() >= 6)
            r.group = Group(t[5]);
        if (t.size() == 9) {
            r.first = Position(t[7]);
            r.last = Position(t[8]);
            if (r.first > r.last)
                FailLine("range: first row after last");
        }
        m_.ranges.push_back(r);
    }

    void Entry(const std::vector<std::string>& t)
    {
        if (t.size() != 4 && !(t.size() == 6 && t[4] == "flag"))
            FailLine("entry FIELD[K] LOW HIGH [flag F]");
        const size_t open = t[1].find('[');
        // Rejects a field without an index and any entry whose name before the bracket is exactly
        // "ft".
        if (open == std::string::npos || t[1].compare(0, open, "ft") == 0)
            FailLine("entry: an entry of distanceFn or curve");
        // PinField validates both the name and the index; atoi then reads K from the text after
        // the bracket.
        const auto range = PinField(t[1]);
        ManifestShape shape{t[1], static_cast<int32_t>(std::atoi(t[1].c_str() + open + 1)),
                            WholeNumber(t[2], range.first, range.second, "low"),
                            WholeNumber(t[3], range.first, range.second, "high")};
        if (shape.low > shape.high)
            FailLine("entry: low above high");
        if (t.size() == 6)
            shape.flag = static_cast<int32_t>(WholeNumber(t[5], 0, 1, "flag"));
        m_.entries.push_back(shape);
    }

    void Ending(const std::vector<std::string>& t)
    {
        if (t.size() != 4 && !(t.size() == 7 && t[4] == "within"))
            FailLine("ending F LOW HIGH [within A B]");
        ManifestEnding e;
        e.flag = static_cast<int32_t>(WholeNumber(t[1], 0, 1, "flag"));
        // The bounds use the range of a curve entry, -128..127.
        e.low = WholeNumber(t[2], -128, 127, "low");
        e.high = WholeNumber(t[3], -128, 127, "high");
        if (t.size() == 7) {
            e.lowest = WholeNumber(t[5], -128, 127, "lowest");
            e.highest = WholeNumber(t[6], -128, 127, "highest");
        }
        if (e.low > e.high || e.lowest > e.highest)
            FailLine("ending: low above high");
        m_.endings.push_back(e);
    }

    void FullLine(const std::vector<std::string>& t)
    {
        const std::string& d = t[0];
        AOCharRecord& rec = full_->record;
        if (d == "end") {
            Arity(t, 1);
            // Nine fields are expected: the three arrays and six scalars. startDirFlag is refused
            // in a full block and comes from the row line instead.
            if (fullSeen_.size() != 9)
                FailLine("full row: every field once before end");
            full_ = nullptr;
            return;
        }
        // Runs after "end" has been handled, so only field names are recorded.
        if (!fullSeen_.insert(d).second)
            FailLine("full row: a second " + d);
        if (const ArrayColumn* a = FindArrayColumn(d)) {
            Arity(t, 1 + a->size);
            for (int32_t k = 0; k < a->size; ++k) {
                const int64_t v = WholeNumber(t[1 + k], a->low, a->high, d.c_str());
                if (d == "ft")
                    rec.ft[k] = static_cast<int32_t>(v);
                else if (d == "distanceFn")
                    rec.distanceFn[k] = static_cast<uint8_t>(v);
                else
                    rec.curve[k] = static_cast<int8_t>(v);
            }
            return;
        }
        const Column* c = ScalarColumn(d);
        if (c == nullptr || d == "startDirFlag")
            FailLine("full row: no such field: " + d);
        Arity(t, 2);
        const int64_t v = WholeNumber(t[1], c->low, c->high, d.c_str());
        if (d == "ftNorm2")
            rec.ftNorm2 = static_cast<double>(v);
        else if (d == "residualLimit")
            rec.residualLimit = static_cast<double>(v);
        else if (d == "l1Limit")
            rec.l1Limit = static_cast<int32_t>(v);
        else if (d == "whRatioMin")
            rec.whRatioMin = static_cast<int32_t>(v);
        else if (d == "whRatioMax")
            rec.whRatioMax = static_cast<int32_t>(v);
        else
            rec.curveLimit = static_cast<int32_t>(v);
    }

    Manifest& m_;
    bool haveGroups_ = false;
    ManifestFullRow* full_ = nullptr;
    std::set<std::string> fullSeen_;
};

const ManifestRow& NeedRow(const Manifest& m, int32_t g, int32_t p, const char* what)
{
    const ManifestRow* row = RowAt(m, g, p);
    if (row == nullptr)
        FailLine(std::string(what) + ": no row " + std::to_string(g) + " " + std::to_string(p));
    return *row;
}

// The checks of the whole manifest, after its last line.
void CheckWhole(Manifest& m)
{
    if (m.table.empty())
        FailLine("no table line");
    // Counting rows per group catches missing and extra rows that the order check in Row cannot
    // see.
    std::array<int32_t, AO_HOLE_GROUPS> rows{};
    for (const ManifestRow& r : m.rows)
        ++rows[r.group];
    if (rows != m.groups)
        FailLine("the rows do not match the groups line");

    std::set<std::pair<int32_t, int32_t>> fullSeen;
    // Each full row must name an existing row, at most once, and takes its code, name and
    // startDirFlag from that row.
    for (ManifestFullRow& f : m.fullRows) {
        const ManifestRow& row = NeedRow(m, f.group, f.position, "full");
        if (!fullSeen.insert({f.group, f.position}).second)
            FailLine("a full row twice");
        std::copy(row.name.begin(), row.name.end(), f.record.name);
        f.record.code = row.code;
        f.record.startDirFlag = row.startDirFlag;
    }
    for (const ManifestPin& p : m.pins)
        NeedRow(m, p.group, p.position, "pin");
    for (const ManifestPin& p : m.preferred)
        NeedRow(m, p.group, p.position, "prefer");
    for (const ManifestPair& r : m.rising)
        NeedRow(m, r.group, r.first, "rising");
    for (const ManifestRowSpan& r : m.joined)
        NeedRow(m, r.group, r.last, "joined");
    // A range is checked only when its last position is non-negative.
    for (const ManifestRange& r : m.ranges)
        if (r.last >= 0)
            NeedRow(m, r.group, r.last, "range");
    for (const ManifestPair& a : m.alike) {
        NeedRow(m, a.group, a.first, "alike");
        NeedRow(m, a.group, a.second, "alike");
    }
    // Repeated (code, name) pairs within a group: exactly the declared ones.
    std::set<std::pair<int32_t, int32_t>> declared;
    for (const ManifestPair& d : m.duplicates) {
        const ManifestRow& a = NeedRow(m, d.group, d.first, "duplicate");
        const ManifestRow& b = NeedRow(m, d.group, d.second, "duplicate");
        if (a.code != b.code || a.name != b.name)
            FailLine("duplicate: the rows differ in code or name");
        // Keyed by the smaller position of the pair, which must be the first row carrying that
        // code and name.
        declared.insert({d.group, std::min(d.first, d.second)});
    }
    // Maps each (group, code, name) to its first position. A later repeat passes only when some
    // duplicate pair starts at that first row. Example: rows 3, 7 and 9 sharing a key all pass
    // with "duplicate 0 3 7", because rows 7 and 9 both look up row 3.
    std::map<std::tuple<int32_t, int32_t, std::string>, int32_t> firstAt;
    for (const ManifestRow& r : m.rows) {
        const auto key = std::make_tuple(r.group, r.code, r.name);
        const auto found = firstAt.find(key);
        if (found == firstAt.end())
            firstAt.emplace(key, r.position);
        else if (declared.count({r.group, found->second}) == 0)
            FailLine("rows " + std::to_string(found->second) + " and " +
                     std::to_string(r.position) + " of group " + std::to_string(r.group) +
                     " share code and name undeclared");
    }
    // Both code points of each uncompared pair must appear in the pair's group.
    for (const ManifestPair& u : m.uncompared) {
        for (const int32_t code : {u.first, u.second}) {
            const bool present =
                std::any_of(m.rows.begin(), m.rows.end(), [&](const ManifestRow& r) {
                    return r.group == u.group && r.code == code;
                });
            if (!present)
                FailLine("uncompared: no such code point in group " + std::to_string(u.group));
        }
    }
}

std::vector<std::string> Tokens(const std::string& line)
{
    // Everything from '#' on is dropped. Blank and comment-only lines produce no tokens and are
    // skipped by the caller.
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> t;
    for (std::string s; in >> s;)
        t.push_back(s);
    return t;
}

}  // namespace

bool ReadManifest(std::istream& in, const std::string& source, Manifest& out, std::string& error)
{
    // The manifest is built in a local and copied out only when ReadLines reports success, so out
    // is left as it was on failure.
    Manifest m;
    Reader reader(m);
    const bool read = ReadLines(
        in, source, error,
        [&](const std::string& line) {
            const std::vector<std::string> t = Tokens(line);
            if (!t.empty())
                reader.Line(t);
        },
        [&] {
            // Runs after the last line, so an unclosed full block and the whole-manifest checks
            // are reported through the same error path.
            if (reader.Open())
                FailLine("a full row without its end");
            CheckWhole(m);
        });
    if (read)
        out = std::move(m);
    return read;
}

const ManifestRow* RowAt(const Manifest& m, int32_t g, int32_t p)
{
    // A linear scan. The pointer stays valid only while m.rows is not changed.
    for (const ManifestRow& r : m.rows)
        if (r.group == g && r.position == p)
            return &r;
    return nullptr;
}

}  // namespace aot
