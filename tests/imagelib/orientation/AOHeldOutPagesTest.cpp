// The detector with its four character tables on pages set in faces no
// table or template was measured from: sixteen faces, each page turned by
// the four quarters (64 pages), at least 63 answered with their turn; a
// report of the answers per script and of every miss, printed and written
// beside the test program ("orientation-heldout-report.txt"); the same 64
// pages at 200 dpi and skewed by 1.5 and 3 degrees either way, their
// figures printed beside the straight one ("orientation-heldout-wider.txt"),
// each call answering but no bound on the figures. Then automatic
// orientation through the hooks InitializeLib binds on each script's first
// page turned both ways, and one page asked twice around other pages.
#include "HeldOutPages.h"

#include "ProseSources.h"
#include "QuarterTurns.h"
#include "Sha256.h"
#include "TestPage.h"
#include "lumenforge.h"
#include "frame/debug.h"
#include "orientation/AOMain.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace aoheldout;

namespace {

constexpr int kDpi = 300;
constexpr int32_t kQuarters = 0;
constexpr int32_t kWholeDegrees = 1;
constexpr int32_t kUnitsPerDegree = 128;
constexpr int kTurns[] = {0, 90, 180, 270};
constexpr int kGoal = 63;  // of 64 pages
constexpr size_t kLeastPassage = 600;
constexpr const char* kReportFile = "orientation-heldout-report.txt";
constexpr const char* kWiderReportFile = "orientation-heldout-wider.txt";

// Sanitized builds leave the 320 further pages to the plain build: they
// add minutes there and no path the straight pages do not take.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Answer {
    int32_t code = 0;
    int32_t angle = -1;
};

Answer Detect(const qtxtest::RawImage& page, int32_t angleType, int dpi = kDpi)
{
    Answer a;
    a.code =
        KWDetectAngle(const_cast<uint8_t*>(page.pixels.data()), &a.angle, 8, page.width,
                      page.height, page.width, dpi, nullptr, nullptr, angleType, 0, 0, 0, 0, 0);
    return a;
}

struct PageAnswer {
    size_t face = 0;
    int turn = 0;
    Answer quarters;
    Answer degrees;  // asked only for a miss
    bool Right() const { return quarters.code == 0 && quarters.angle == turn * kUnitsPerDegree; }
};

// The 64 detections, each face laid out once; each script's first face
// keeps its upright page and its quarter turns both ways.
struct Survey {
    std::vector<PageAnswer> answers;
    std::map<Script, size_t> firstFace;
    std::map<Script, std::array<qtxtest::RawImage, 4>> firstPages;  // by turn / 90
    std::string failure;                                            // the fixture could not be set

    const PageAnswer& Of(size_t face, int turn) const { return answers[face * 4 + turn / 90]; }
};

const Survey& TheSurvey()
{
    static const Survey survey = [] {
        Survey s;
        try {
            const auto& faces = HeldOutFaces();
            for (size_t f = 0; f < faces.size(); ++f) {
                const bool first = s.firstFace.emplace(faces[f].script, f).second;
                const qtxtest::ProsePage laid = LayOutHeldOutPage(faces[f]);
                for (int turn : kTurns) {
                    qtxtest::RawImage page = qtxtest::TurnClockwise(laid.image, turn);
                    PageAnswer a;
                    a.face = f;
                    a.turn = turn;
                    a.quarters = Detect(page, kQuarters);
                    if (!a.Right())
                        a.degrees = Detect(page, kWholeDegrees);
                    s.answers.push_back(a);
                    if (first && turn != 180)
                        s.firstPages[faces[f].script][turn / 90] = std::move(page);
                }
            }
        } catch (const std::exception& e) {
            s.failure = e.what();
        }
        return s;
    }();
    return survey;
}

std::string AnswerText(const Answer& a)
{
    if (a.code != 0)
        return "code " + std::to_string(a.code);
    return std::to_string(a.angle / kUnitsPerDegree);
}

// Per script the table turn x answer (a failed call or an angle other than
// a quarter under "other"), then every miss.
std::string Report(const Survey& s)
{
    const auto& faces = HeldOutFaces();
    std::ostringstream out;
    int right = 0;
    for (const PageAnswer& a : s.answers)
        right += a.Right() ? 1 : 0;
    out << "Orientation of held-out pages: " << right << " of " << s.answers.size()
        << " right (goal: at least " << kGoal << ")\n";
    for (Script script : kScripts) {
        out << "\n" << ScriptName(script) << ":";
        for (const HeldOutFace& face : faces)
            if (face.script == script)
                out << " " << face.label << " " << face.pointSize << " pt;";
        out << "\n  turn \\ answer     0    90   180   270 other\n";
        for (int turn : kTurns) {
            int counts[5] = {};
            for (const PageAnswer& a : s.answers) {
                if (faces[a.face].script != script || a.turn != turn)
                    continue;
                const bool quarter = a.quarters.code == 0 && a.quarters.angle >= 0 &&
                                     a.quarters.angle % (90 * kUnitsPerDegree) == 0 &&
                                     a.quarters.angle < 360 * kUnitsPerDegree;
                ++counts[quarter ? a.quarters.angle / (90 * kUnitsPerDegree) : 4];
            }
            char row[80];
            std::snprintf(row, sizeof row, "  %13d %5d %5d %5d %5d %5d\n", turn, counts[0],
                          counts[1], counts[2], counts[3], counts[4]);
            out << row;
        }
    }
    out << "\nMisses:" << (right == static_cast<int>(s.answers.size()) ? " none" : "") << "\n";
    for (const PageAnswer& a : s.answers) {
        if (a.Right())
            continue;
        const HeldOutFace& face = faces[a.face];
        out << "  " << ScriptName(face.script) << ", " << face.label << " " << face.pointSize
            << " pt, " << face.textName << ".txt passage at " << HeldOutPassage(face).offset
            << ", turned " << a.turn << ": answered " << AnswerText(a.quarters) << " (quarters), "
            << AnswerText(a.degrees) << " (whole degrees)\n";
    }
    return out.str();
}

// The 64 pages another way: at another resolution, or skewed after their
// quarter turn as a scanner skews a page fed without a crop first.
struct Condition {
    const char* name;
    int dpi;
    double skew;  // degrees clockwise
};
constexpr Condition kWider[] = {{"straight, 200 dpi", 200, 0.0},
                                {"skewed +1.5 degrees, 300 dpi", kDpi, 1.5},
                                {"skewed -1.5 degrees, 300 dpi", kDpi, -1.5},
                                {"skewed +3 degrees, 300 dpi", kDpi, 3.0},
                                {"skewed -3 degrees, 300 dpi", kDpi, -3.0}};

// Per condition of kWider its right answers and its misses; failedCalls
// counts the calls that gave no answer.
std::string WiderReport(const Survey& straight, int& failedCalls)
{
    const auto& faces = HeldOutFaces();
    int right = 0;
    for (const PageAnswer& a : straight.answers)
        right += a.Right() ? 1 : 0;
    std::ostringstream out;
    out << "\nThe same pages beside the straight 300-dpi figure (" << right << " of "
        << straight.answers.size() << "), printed only:\n";
    constexpr size_t kConditions = std::size(kWider);
    std::vector<std::string> misses[kConditions];
    int conditionRight[kConditions] = {}, pages[kConditions] = {};
    for (size_t f = 0; f < faces.size(); ++f) {
        std::map<int, qtxtest::ProsePage> laid;  // by dpi
        for (size_t k = 0; k < kConditions; ++k) {
            const Condition& condition = kWider[k];
            PageLook look;
            look.dpi = condition.dpi;
            if (laid.count(look.dpi) == 0)
                laid.emplace(look.dpi, LayOutHeldOutPage(faces[f], look));
            for (int turn : kTurns) {
                qtxtest::RawImage page = qtxtest::TurnClockwise(laid.at(look.dpi).image, turn);
                if (condition.skew != 0.0)
                    page = Skewed(page, condition.skew, look.paper);
                const Answer a = Detect(page, kQuarters, condition.dpi);
                ++pages[k];
                failedCalls += a.code != 0 ? 1 : 0;
                if (a.code == 0 && a.angle == turn * kUnitsPerDegree) {
                    ++conditionRight[k];
                    continue;
                }
                std::ostringstream miss;
                miss << ScriptName(faces[f].script) << ", " << faces[f].label << " "
                     << faces[f].pointSize << " pt, turned " << turn << ": answered "
                     << AnswerText(a);
                misses[k].push_back(miss.str());
            }
        }
    }
    for (size_t k = 0; k < kConditions; ++k) {
        char line[120];
        std::snprintf(line, sizeof line, "  %-30s %2d of %d\n", kWider[k].name, conditionRight[k],
                      pages[k]);
        out << line;
        for (const std::string& miss : misses[k])
            out << "    miss: " << miss << "\n";
    }
    return out.str();
}

// The test program's own folder in the build, wherever it is run from.
std::string ProgramFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    const std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.find_last_of('/'));
}

bool IsTextCharacter(const std::string& textName, char32_t c)
{
    if (textName == "latin")
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
               std::u32string_view(U" .,:;'-?!").find(c) != std::u32string_view::npos;
    if (textName == "ko")
        return (c >= 0xAC00 && c <= 0xD7A3) || c == U' ' || c == U'.' || c == U',';
    const qtxtest::ProseScript script =
        textName == "ja" ? qtxtest::ProseScript::Japanese : qtxtest::ProseScript::ChineseSimplified;
    return qtxtest::IsKeptInProse(script, c);
}

}  // namespace

// Held out means held out: no face a page is set in is one the tables or
// the templates were measured from, by the digests their headers record.
TEST(HeldOutPages, NoFaceIsOneTheTablesWereMeasuredFrom)
{
    const std::set<std::string> measured = TableFaceDigests();
    // The headers name the tables' and the templates' faces (ten and more).
    ASSERT_GE(measured.size(), 10u);
    std::set<std::string> files;
    for (const HeldOutFace& face : HeldOutFaces())
        files.insert(face.file.path);
    for (const std::string& path : files) {
        const std::string digest = qtxtest::Sha256OfFile(path);
        EXPECT_EQ(measured.count(digest), 0u) << path << " (sha256 " << digest << ")";
    }
}

// Every page gets a passage of its own, long enough, in its script's
// letters and punctuation.
TEST(HeldOutPages, EveryPageSetsItsOwnPassageOfItsScript)
{
    const std::map<std::string, size_t> least = {
        {"latin", 2400}, {"zh-hans", 1200}, {"zh-hant", 1200}, {"ja", 2400}, {"ko", 2400}};
    for (const auto& [name, length] : least) {
        const std::u32string text = LoadHeldOutText(name);
        EXPECT_GE(text.size(), length) << name;
        size_t foreign = 0;
        for (char32_t c : text)
            foreign += IsTextCharacter(name, c) ? 0 : 1;
        EXPECT_EQ(foreign, 0u) << name;
    }
    std::map<std::string, size_t> nextOffset;
    for (const HeldOutFace& face : HeldOutFaces()) {
        const Passage p = HeldOutPassage(face);
        EXPECT_GE(p.text.size(), kLeastPassage) << face.label;
        EXPECT_GE(p.offset, nextOffset[face.textName]) << face.label;
        nextOffset[face.textName] = p.offset + p.text.size();
    }
}

TEST(HeldOutPages, AtLeastSixtyThreeOfSixtyFourPagesAnsweredWithTheirTurn)
{
    const Survey& s = TheSurvey();
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    ASSERT_EQ(s.answers.size(), 64u);
    const std::string report = Report(s);
    std::cout << report;
    std::ofstream(ProgramFolder() + "/" + kReportFile) << report;
    int right = 0;
    for (const PageAnswer& a : s.answers) {
        EXPECT_EQ(a.quarters.code, 0) << HeldOutFaces()[a.face].label << " turned " << a.turn;
        right += a.Right() ? 1 : 0;
    }
    EXPECT_GE(right, kGoal) << report;
}

// The 64 pages at 200 dpi and skewed, as scanned pages come when no crop
// runs first: their figures printed beside the straight one with no bound
// on them; only a call that gives no answer fails. Not in sanitized builds.
TEST(HeldOutPages, TheSamePagesAt200DpiAndSkewedPrintedBesideTheStraightFigure)
{
    if (kSanitized)
        GTEST_SKIP() << "the plain build prints these figures";
    const Survey& s = TheSurvey();
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    int failedCalls = 0;
    const std::string report = WiderReport(s, failedCalls);
    std::cout << report;
    std::ofstream(ProgramFolder() + "/" + kWiderReportFile) << report;
    EXPECT_EQ(failedCalls, 0) << report;
}

// AutoOrientation through the bound hooks: its status and output follow
// the detector's answer for the page (a quarter turned clockwise is
// turned back counter-clockwise), and a right answer gives back the
// upright page byte for byte.
TEST(HeldOutPages, AutoOrientationTurnsEachScriptsFirstPageBack)
{
    const Survey& s = TheSurvey();
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    const std::map<int32_t, LF_STATUS> statusOfAnswer = {
        {0, SS_ROTATE0}, {11520, SS_ROTATE90}, {23040, SS_ROTATE180}, {34560, SS_ROTATE270}};
    ASSERT_EQ(InitializeLib(nullptr), 0);
    nDebugLevel = 0;
    for (Script script : kScripts) {
        const auto& pages = s.firstPages.at(script);
        const qtxtest::RawImage& upright = pages[0];
        for (int turn : {90, 270}) {
            const qtxtest::RawImage& turned = pages[turn / 90];
            const std::string what =
                std::string(ScriptName(script)) + " turned " + std::to_string(turn);
            const int32_t answer = s.Of(s.firstFace.at(script), turn).quarters.angle;
            ASSERT_EQ(statusOfAnswer.count(answer), 1u) << what << ": " << answer;

            lftest::TestPage page(lftest::MakePageRecord(8, static_cast<uint32_t>(turned.width),
                                                         static_cast<uint32_t>(turned.height),
                                                         kDpi));
            ASSERT_EQ(page.size(), turned.pixels.size());
            std::memcpy(page.data(), turned.pixels.data(), turned.pixels.size());
            void* out = nullptr;
            LF_STATUS status = 1;
            EXPECT_EQ(AutoOrientation(page.data(), &out, &page.ni, nullptr, &status), ERR_SUCCESS)
                << what;
            EXPECT_EQ(status, statusOfAnswer.at(answer)) << what;
            ASSERT_NE(out, nullptr) << what;

            const int back = (360 - answer / kUnitsPerDegree) % 360;
            const qtxtest::RawImage expected =
                answer == turn * kUnitsPerDegree ? upright : qtxtest::TurnClockwise(turned, back);
            EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, static_cast<uint32_t>(expected.width))
                << what;
            EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight},
                      static_cast<uint32_t>(expected.height))
                << what;
            EXPECT_EQ(std::memcmp(out, expected.pixels.data(), expected.pixels.size()), 0) << what;
            FreeMemory(out);
        }
    }
    TerminateLib();
}

// Nothing but the tables carries over between pages: a page asked again
// after others gives the answers it gave before, in both angle types.
TEST(HeldOutPages, ThePageAskedAgainAfterOthersAnswersAlike)
{
    const Survey& s = TheSurvey();
    ASSERT_TRUE(s.failure.empty()) << s.failure;
    const qtxtest::RawImage& page = s.firstPages.at(Script::Korean)[1];
    const qtxtest::RawImage& other = s.firstPages.at(Script::Latin)[3];
    const Answer quartersBefore = s.Of(s.firstFace.at(Script::Korean), 90).quarters;

    const Answer degrees = Detect(page, kWholeDegrees);
    Detect(other, kQuarters);
    const Answer degreesAgain = Detect(page, kWholeDegrees);
    const Answer quarters = Detect(page, kQuarters);

    EXPECT_EQ(degrees.code, 0);
    EXPECT_EQ(degreesAgain.code, degrees.code);
    EXPECT_EQ(degreesAgain.angle, degrees.angle);
    EXPECT_EQ(quarters.code, quartersBefore.code);
    EXPECT_EQ(quarters.angle, quartersBefore.angle);
}
