// Recipes - reads a recipe file line by line; comma lists of numbers
// expand into one recipe per combination as they are read.
#include "Recipes.h"

#include "TextLines.h"

#include <cstdlib>

namespace aot {

namespace {

// Blank-separated fields; a field in double quotes keeps its blanks.
std::vector<std::string> Fields(const std::string& line)
{
    // Fields are collected left to right. A '#' outside quotes ends the line, even when it follows
    // a bare token with no blank before it. Inside quotes, '#' and blanks are kept, and "" gives
    // an empty field.
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
        } else if (line[i] == '#') {
            break;
        } else if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
                FailLine("a quote without its end");
            fields.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            size_t end = i;
            // A bare token stops at a blank or '#', so "44#x" gives the field "44" and then the
            // rest is dropped as a comment.
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' &&
                   line[end] != '\r' && line[end] != '#')
                ++end;
            fields.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return fields;
}

std::vector<std::string> Split(const std::string& s, char by)
{
    // An empty string or a trailing separator still gives an empty part: "" gives one part and
    // "a,,b" gives three.
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = s.find(by, from);
        parts.push_back(s.substr(from, at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

int32_t Whole(const std::string& token, int32_t low, int32_t high, const char* what)
{
    return static_cast<int32_t>(WholeNumber(token, low, high, what));
}

// A scale written as digits with a decimal point, within 0.85..1.15.
double Scale(const std::string& token)
{
    // Signs, exponents and blanks are refused here. Text such as "1.2.3" passes this check, but
    // strtod stops at the second point and the end test below rejects it.
    if (token.empty() || token.find_first_not_of("0123456789.") != std::string::npos)
        FailLine("scale: not a decimal number: " + token);
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (*end != '\0')
        FailLine("scale: not a decimal number: " + token);
    // The small tolerance lets a spelling like "1.15" be accepted even when it parses a little
    // above the bound.
    if (v < 0.85 - 1e-12 || v > 1.15 + 1e-12)
        FailLine("scale " + token + " outside 0.85..1.15");
    return v;
}

// A label as the file spells it: text, or hex:BYTES.
std::string Label(const std::string& token)
{
    // Both spellings are checked for length after decoding, so a hex label is limited to 15
    // decoded bytes.
    const std::string label =
        token.compare(0, 4, "hex:") == 0 ? HexBytes(token.substr(4), "label") : token;
    if (label.empty() || label.size() > 15)
        FailLine("label: 1 to 15 bytes: " + token);
    return label;
}

// Holds the label that recipe lines currently append to. A label line sets it and a variant line
// clears it, so recipes after a variant are refused.
class Reader {
public:
    explicit Reader(RecipeBook& book) : book_(book) {}

    void Line(const std::vector<std::string>& f)
    {
        const std::string& d = f[0];
        if (d == "table") {
            Arity(f, 2, 2);
            if (!book_.table.empty())
                FailLine("a second table line");
            book_.table = f[1];
        } else if (d == "font") {
            Arity(f, 4, 6);
            for (const RecipeFont& font : book_.fonts)
                if (font.name == f[1])
                    FailLine("font " + f[1] + " twice");
            book_.fonts.push_back(
                {f[1], f[2], f[3], f.size() > 4 ? f[4] : "", f.size() > 5 ? f[5] : ""});
        } else if (d == "label") {
            Arity(f, 2, 2);
            label_ = Label(f[1]);
            // Labels and variants share one namespace, so a name may not appear as both.
            if (book_.labels.count(label_) != 0 || book_.variants.count(label_) != 0)
                FailLine("label given twice: " + f[1]);
            // Creates the label's empty list now, so a label with no recipe is caught by the
            // end-of-file check.
            book_.labels[label_];
        } else if (d == "recipe") {
            Recipes(f);
        } else if (d == "variant") {
            Arity(f, 4, 4);
            const std::string name = Label(f[1]);
            if (book_.labels.count(name) != 0 || book_.variants.count(name) != 0)
                FailLine("label given twice: " + f[1]);
            book_.variants[name] = {Label(f[2]), Whole(f[3], 1, 100000, "place")};
            label_.clear();
        } else {
            FailLine("unknown line: " + d);
        }
    }

private:
    // The counts include the directive itself, so the message subtracts one. For example, Arity(f,
    // 4, 6) on a font line reports "3 to 5 fields expected".
    static void Arity(const std::vector<std::string>& f, size_t low, size_t high)
    {
        if (f.size() < low || f.size() > high)
            FailLine(f[0] + ": " + std::to_string(low - 1) +
                     (high > low ? " to " + std::to_string(high - 1) : std::string()) +
                     " fields expected");
    }

    void Recipes(const std::vector<std::string>& f)
    {
        Arity(f, 6, 6);
        if (label_.empty())
            FailLine("recipe outside a label");
        std::vector<int32_t> faces;
        // Face names become indices into fonts in the order written. Font names are unique, so at
        // most one index matches.
        for (const std::string& name : Split(f[1], ',')) {
            int32_t found = -1;
            for (size_t i = 0; i < book_.fonts.size(); ++i)
                if (book_.fonts[i].name == name)
                    found = static_cast<int32_t>(i);
            if (found < 0)
                FailLine("no font " + name);
            faces.push_back(found);
        }
        std::vector<int32_t> sizes, embolden, thresholds;
        for (const std::string& t : Split(f[2], ','))
            sizes.push_back(Whole(t, 8, 500, "pixels per em"));
        for (const std::string& t : Split(f[3], ','))
            embolden.push_back(Whole(t, -512, 512, "emboldening"));
        for (const std::string& t : Split(f[4], ','))
            thresholds.push_back(Whole(t, 1, 255, "threshold"));
        const std::vector<std::string> scales = Split(f[5], ',');
        // Expansion runs with sizes slowest and scales fastest. For example, "44,48 0 128,160
        // 1.00" appends (44,128), (44,160), (48,128), (48,160).
        std::vector<Recipe>& list = book_.labels[label_];
        for (const int32_t size : sizes)
            for (const int32_t bold : embolden)
                for (const int32_t threshold : thresholds)
                    for (const std::string& scale : scales)
                        list.push_back({faces, size, bold, threshold, Scale(scale), scale});
    }

    RecipeBook& book_;
    std::string label_;
};

// The label's base and number when it reads BASE[-]N with N >= 2.
bool NumberedLabel(const std::string& label, std::string& base, int32_t& number)
{
    // Trailing digits are scanned from the end. "BankLike-2" gives base "BankLike" and number 2,
    // "Bkai3" gives "Bkai" and 3. An all-digit label, a label without a trailing number, or more
    // than five digits is refused.
    size_t digits = label.size();
    while (digits > 0 && label[digits - 1] >= '0' && label[digits - 1] <= '9')
        --digits;
    if (digits == label.size() || digits == 0 || label.size() - digits > 5)
        return false;
    number = std::atoi(label.c_str() + digits);
    base = label.substr(0, digits);
    if (base.size() > 1 && base.back() == '-')
        base.pop_back();
    return number >= 1;
}

// A label in a message: bytes outside ASCII as hex.
std::string NameForError(const std::string& label)
{
    std::string s;
    for (const char c : label) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            s += c;
        } else {
            // A byte outside printable ASCII is written as \x and two lowercase hex digits, for
            // example 0xE4 becomes "\xe4".
            static const char kDigits[] = "0123456789abcdef";
            s += "\\x";
            s += kDigits[b >> 4];
            s += kDigits[b & 15];
        }
    }
    return s;
}

}  // namespace

bool ReadRecipes(std::istream& in, const std::string& source, RecipeBook& out, std::string& error)
{
    // The recipes are read into a local book, and out is assigned only when ReadLines reports
    // success. A failed read leaves the caller's book unchanged.
    RecipeBook book;
    Reader reader(book);
    const bool read = ReadLines(
        in, source, error,
        [&](const std::string& line) {
            const std::vector<std::string> f = Fields(line);
            if (!f.empty())
                reader.Line(f);
        },
        [&] {
            // These checks look across the whole file, so they run after the last line has been
            // read.
            if (book.table.empty())
                FailLine("no table line");
            for (const auto& entry : book.labels)
                if (entry.second.empty())
                    FailLine("label without a recipe");
            for (const auto& entry : book.variants)
                if (book.labels.count(entry.second.base) == 0)
                    FailLine("variant of a label that has no list");
        });
    if (read)
        out = std::move(book);
    return read;
}

std::vector<Recipe> RecipesFor(const RecipeBook& book, const std::string& label, std::string& error)
{
    // Lookup order is an explicit list first, then a variant line, then a label that is read as
    // numbered.
    const auto listed = book.labels.find(label);
    if (listed != book.labels.end())
        return listed->second;
    RecipeVariant variant;
    const auto named = book.variants.find(label);
    if (named != book.variants.end()) {
        variant = named->second;
    } else if (!NumberedLabel(label, variant.base, variant.place)) {
        error = "no recipes for the label " + NameForError(label);
        return {};
    }
    // The base may itself be numbered ("BankLike2-2": BankLike2 from its
    // second place).
    const std::vector<Recipe> base = RecipesFor(book, variant.base, error);
    if (base.empty()) {
        error = "no recipes for the label " + NameForError(label);
        return {};
    }
    std::vector<Recipe> list;
    // The place wraps around the base list. With three base recipes, place 5 gives from = 4 % 3 =
    // 1, so the order is the second, third, then first recipe.
    const size_t from = static_cast<size_t>(variant.place - 1) % base.size();
    for (size_t i = 0; i < base.size(); ++i)
        list.push_back(base[(from + i) % base.size()]);
    return list;
}

std::string DescribeRecipe(const RecipeBook& book, const Recipe& recipe)
{
    std::string faces;
    for (const int32_t f : recipe.faces)
        faces += (faces.empty() ? "" : "/") + book.fonts[f].name;
    // scaleText keeps the file's spelling of the scale, so "1.00" appears as written rather than
    // as a reformatted double.
    return faces + " " + std::to_string(recipe.pixelsPerEm) + " px, embolden " +
           std::to_string(recipe.embolden) + ", threshold " + std::to_string(recipe.threshold) +
           ", scale " + recipe.scaleText;
}

}  // namespace aot
