#include "FontTemplateGen.h"

#include "Provenance.h"
#include "orientation/preprocess/AOPreprocess.h"
#include "orientation/recognition/AOCPR_FontTemplates.h"
#include "orientation/recognition/AOCPR_Recognition.h"

#include "GlyphRaster.h"
#include "Sha256.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ftg {

namespace {

// The six fixed outlines, copied point for point into their records.
struct Listed {
    int32_t index;
    TemplatePoints points;
};
const Listed kListed[] = {
    {0, {{{38, 0},  {66, 1},  {93, 15}, {90, 42}, {66, 60}, {38, 77}, {37, 87},
          {65, 87}, {93, 87}, {89, 99}, {61, 99}, {33, 99}, {5, 99},  {9, 80},
          {36, 62}, {64, 46}, {76, 21}, {50, 10}, {23, 19}, {2, 25}}}},
    {2, {{{69, 0},  {82, 4},  {82, 21}, {82, 38}, {82, 55}, {92, 63}, {99, 73},
          {84, 75}, {82, 91}, {73, 99}, {65, 90}, {62, 75}, {45, 75}, {28, 75},
          {11, 75}, {0, 69},  {9, 54},  {23, 41}, {37, 28}, {51, 15}}}},
    {3, {{{18, 0},  {49, 0},  {80, 0},  {80, 11}, {49, 11}, {29, 26}, {42, 33},
          {73, 34}, {97, 55}, {92, 81}, {63, 97}, {32, 97}, {4, 82},  {18, 72},
          {44, 88}, {75, 79}, {76, 52}, {47, 42}, {16, 50}, {6, 33}}}},
    {11, {{{4, 0},   {36, 0},  {68, 0},  {99, 2},  {99, 34}, {85, 55}, {53, 55},
           {26, 64}, {38, 88}, {70, 88}, {99, 94}, {70, 99}, {38, 99}, {6, 99},
           {0, 70},  {9, 43},  {41, 43}, {73, 40}, {67, 12}, {35, 10}}}},
    {29, {{{0, 0},   {19, 0},  {38, 0},  {57, 0},  {76, 0},  {95, 0},  {94, 10},
           {75, 10}, {56, 11}, {56, 30}, {56, 49}, {56, 68}, {56, 87}, {49, 99},
           {42, 87}, {42, 68}, {42, 49}, {42, 30}, {42, 11}, {23, 10}}}},
    {43, {{{36, 0},  {59, 0},  {82, 6},  {92, 28}, {92, 51}, {92, 74}, {98, 96},
           {77, 94}, {58, 95}, {35, 99}, {12, 94}, {0, 72},  {11, 50}, {34, 42},
           {57, 39}, {71, 27}, {52, 13}, {29, 17}, {10, 29}, {9, 13}}}},
};

const Listed* FindListed(int32_t index)
{
    for (const Listed& l : kListed)
        if (l.index == index)
            return &l;
    return nullptr;
}

int64_t BoxArea(const AOPContour& c)
{
    return static_cast<int64_t>(c.maxX - c.minX + 1) * (c.maxY - c.minY + 1);
}

// "NUM_2_ARIAL" -> '2' and "ARIAL".
char RecordCharacter(const std::string& name)
{
    return name.at(4);
}
std::string RecordFace(const std::string& name)
{
    return name.substr(6);
}

std::string FaceLine(const std::string& path, const std::string& statusFile)
{
    return "//   " + aot::BaseName(path) + ": fonts-liberation2 " +
           aot::InstalledVersion("fonts-liberation2", statusFile) + ", sha256 " +
           qtxtest::Sha256OfFile(path) + "\n";
}

void EmitPoints(std::ostringstream& out, const TemplatePoints& p)
{
    for (int32_t k = 0; k < AOCPR_TEMPLATE_POINTS; ++k) {
        out << (k % 5 == 0 ? "        " : " ") << "{" << p[k].x << "," << p[k].y << "}"
            << (k + 1 < AOCPR_TEMPLATE_POINTS ? "," : "}},");
        if (k % 5 == 4)
            out << "\n";
    }
}

}  // namespace

std::vector<AOPContourPoint> TraceGlyphOuter(const qtxtest::GlyphFace& face, char32_t code)
{
    const auto glyph = face.Render(code, kPixelsPerEm);
    if (!glyph || glyph->width < 1 || glyph->height < 1 ||
        kGlyphOrigin + glyph->width >= AO_CANVAS_SIZE - 1 ||
        kGlyphOrigin + glyph->height >= AO_CANVAS_SIZE - 1)
        return {};
    std::vector<uint8_t> canvas(AOP_CANVAS_BYTES, 0);
    for (int y = 0; y < glyph->height; ++y)
        for (int x = 0; x < glyph->width; ++x)
            if (glyph->coverage[static_cast<size_t>(y) * glyph->width + x] >= kInkCoverage)
                canvas[static_cast<size_t>(kGlyphOrigin + y) * AO_CANVAS_SIZE + kGlyphOrigin + x] =
                    255;
    std::vector<uint8_t> marks(AOP_CANVAS_BYTES, 0);
    std::vector<AOPContourPoint> store(AO_POINT_STORE_CAPACITY);
    std::vector<AOPContour> outers(AO_CONTOUR_TABLE_CAPACITY);
    std::vector<AOPContour> inners(AO_CONTOUR_TABLE_CAPACITY);
    AOPContourPointStore points{store.data(), 0, AO_POINT_STORE_CAPACITY};
    AOPContourTable outer{outers.data(), 0, AO_CONTOUR_TABLE_CAPACITY};
    AOPContourTable inner{inners.data(), 0, AO_CONTOUR_TABLE_CAPACITY};
    if (AOP_FindContour(canvas.data(), 0, AOP_NEIGHBOUR_OFFSETS, marks.data(), &points, &outer,
                        &inner) != 0 ||
        outer.count < 1)
        return {};
    const AOPContour* largest = &outer.contours[0];
    for (int32_t i = 1; i < outer.count; ++i)
        if (BoxArea(outer.contours[i]) > BoxArea(*largest))
            largest = &outer.contours[i];
    return {largest->points, largest->points + largest->pointCount};
}

bool PointsFromContour(const std::vector<AOPContourPoint>& contour, TemplatePoints* pPoints)
{
    std::vector<int32_t> chainX(AO_CHAIN_CAPACITY), chainY(AO_CHAIN_CAPACITY);
    std::vector<int32_t> vertexX(AO_TURNED_POINTS_CAPACITY), vertexY(AO_TURNED_POINTS_CAPACITY);
    const AOCPRChainBuffers buffers{chainX.data(), chainY.data(), vertexX.data(), vertexY.data()};
    AOCPRChain chain{};
    if (aocprBuildChain(contour.data(), static_cast<int32_t>(contour.size()),
                        aocprTurningFactors(0), buffers, &chain) != AOCPRChainResult::Built ||
        chain.count < 1)
        return false;
    int32_t start = -1;
    for (int32_t i = 0; i < chain.count; ++i)
        if (chain.y[i] == 0 && (start < 0 || chain.x[i] < chain.x[start]))
            start = i;
    if (start < 0)
        return false;
    const int64_t n = chain.count;
    for (int64_t k = 0; k < AOCPR_TEMPLATE_POINTS; ++k) {
        const int64_t at = (start + k * n / AOCPR_TEMPLATE_POINTS) % n;
        (*pPoints)[k] = {chain.x[at], chain.y[at]};
    }
    return true;
}

std::vector<MicrDigit> ReadMicrDigits(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot read");
    std::vector<MicrDigit> digits;
    std::vector<std::string> comment;
    size_t filled = AOCPR_TEMPLATE_POINTS;
    std::string line;
    int number = 0;
    const auto fault = [&](const std::string& what) {
        return std::runtime_error(path + ":" + std::to_string(number) + ": " + what);
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("#", 0) == 0) {
            comment.push_back(line.size() > 2 ? line.substr(2) : std::string());
            continue;
        }
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            comment.clear();
            continue;
        }
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word == "digit") {
                if (filled != AOCPR_TEMPLATE_POINTS)
                    throw fault("digit before 20 points");
                std::string d;
                if (!(words >> d) || d.size() != 1 || d[0] < '0' || d[0] > '9')
                    throw fault("digit needs one of 0..9");
                digits.push_back({d[0], comment, {}});
                comment.clear();
                filled = 0;
                continue;
            }
            int x = 0, y = 0;
            char comma = 0, rest = 0;
            if (std::sscanf(word.c_str(), "%d%c%d%c", &x, &comma, &y, &rest) != 3 || comma != ',')
                throw fault("not an x,y pair: " + word);
            if (digits.empty())
                throw fault("point before a digit: " + word);
            if (filled >= AOCPR_TEMPLATE_POINTS)
                throw fault("more than 20 points");
            if (x < 0 || x > 99 || y < 0 || y > 99)
                throw fault("point outside 0..99: " + word);
            digits.back().points[filled++] = {x, y};
        }
    }
    if (filled != AOCPR_TEMPLATE_POINTS)
        throw fault("last digit has fewer than 20 points");
    return digits;
}

Generated Generate(const Inputs& inputs)
{
    const qtxtest::GlyphFace sans({"fonts-liberation2", inputs.sansPath.c_str()});
    const qtxtest::GlyphFace serif({"fonts-liberation2", inputs.serifPath.c_str()});
    const std::vector<MicrDigit> micr = ReadMicrDigits(inputs.micrPath);

    Generated result;
    std::ostringstream body;
    for (int32_t i = 0; i < AOCPR_FONT_COUNT; ++i) {
        const std::string name = aocprFontTemplates[i].name;
        const std::string face = RecordFace(name);
        const char character = RecordCharacter(name);
        TemplatePoints& points = result.points[i];
        if (const Listed* listed = FindListed(i)) {
            points = listed->points;
        } else if (face == "MICR") {
            const MicrDigit* found = nullptr;
            for (const MicrDigit& d : micr)
                if (d.digit == character)
                    found = &d;
            if (!found)
                throw std::runtime_error(inputs.micrPath + ": no digit " + character);
            points = found->points;
            for (const std::string& c : found->comment)
                body << "    //" << (c.empty() ? "" : " ") << c << "\n";
        } else {
            const qtxtest::GlyphFace& glyphs = face == "ARIAL" ? sans : serif;
            const auto contour = TraceGlyphOuter(glyphs, static_cast<char32_t>(character));
            if (contour.empty() || !PointsFromContour(contour, &points))
                throw std::runtime_error("cannot measure " + name);
        }
        char index[16];
        std::snprintf(index, sizeof index, "%2d", static_cast<int>(i));
        body << "    /* " << index << " */ {\"" << name << "\", " << aocprFontTemplates[i].score
             << ", true, {\n";
        EmitPoints(body, points);
    }

    std::ostringstream out;
    out << "// clang-format off\n"
           "// AOCPR_FontTemplates - the font-position templates' names, scores and\n"
           "// outline points, in table order (see AOCPR_FontTemplates.h).\n"
           "//\n"
           "// Written by tools/orientation/FontTemplateGen; do not edit. The ARIAL\n"
           "// and TIMESNEWROMAN outlines are measured from these faces, rendered\n"
           "// unhinted at "
        << static_cast<int>(kPixelsPerEm) << " pixels per em, coverage >= " << kInkCoverage
        << " as ink:\n"
        << FaceLine(inputs.sansPath, inputs.statusFile)
        << FaceLine(inputs.serifPath, inputs.statusFile)
        << "// The MICR digits are drawn by hand (tools/orientation/micr-digits.txt);\n"
           "// records 0, 2, 3, 11, 29 and 43 keep the generator's listed outlines.\n"
           "#include \"orientation/recognition/AOCPR_FontTemplates.h\"\n"
           "\n"
           "const AOCPRFontTemplate aocprFontTemplates[AOCPR_FONT_COUNT] = {\n"
        << body.str() << "};\n// clang-format on\n";
    result.text = out.str();
    return result;
}

}  // namespace ftg
