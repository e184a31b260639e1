// PcrGlyphs - the label font: letters and digits of 4 x 10 cells, each
// cell drawn as 2 x 2 glyph pixels, so a character fills 8 x 20. The word
// sets its five letters 10 glyph pixels apart, which leaves a space before
// the digits.
#include "patchcode/PcrGlyphs.h"

namespace {

constexpr int32_t kCellColumns = 4;
constexpr int32_t kCellRows = 10;
constexpr int32_t kCellScale = 2;
constexpr int32_t kLetterPitch = 10;
constexpr int32_t kLetters = 5;

using Cells = const char* const[kCellRows];

// clang-format off
constexpr Cells kWord[kLetters] = {
    {"###.", "#..#", "#..#", "#..#", "###.", "#...", "#...", "#...", "#...", "...."},  // P
    {"....", "....", ".##.", "...#", ".###", "#..#", "#..#", ".###", "....", "...."},  // a
    {".#..", ".#..", "####", ".#..", ".#..", ".#..", ".#..", "..##", "....", "...."},  // t
    {"....", "....", ".###", "#...", "#...", "#...", "#...", ".###", "....", "...."},  // c
    {"#...", "#...", "###.", "#..#", "#..#", "#..#", "#..#", "#..#", "....", "...."},  // h
};

constexpr Cells kDigits[10] = {
    {".##.", "#..#", "#..#", "#.##", "##.#", "#..#", "#..#", ".##.", "....", "...."},  // 0
    {"..#.", ".##.", "..#.", "..#.", "..#.", "..#.", "..#.", ".###", "....", "...."},  // 1
    {".##.", "#..#", "...#", "..#.", ".#..", "#...", "#...", "####", "....", "...."},  // 2
    {".##.", "#..#", "...#", ".##.", "...#", "...#", "#..#", ".##.", "....", "...."},  // 3
    {"..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#.", "..#.", "....", "...."},  // 4
    {"####", "#...", "#...", "###.", "...#", "...#", "#..#", ".##.", "....", "...."},  // 5
    {".##.", "#...", "#...", "###.", "#..#", "#..#", "#..#", ".##.", "....", "...."},  // 6
    {"####", "...#", "...#", "..#.", "..#.", ".#..", ".#..", ".#..", "....", "...."},  // 7
    {".##.", "#..#", "#..#", ".##.", "#..#", "#..#", "#..#", ".##.", "....", "...."},  // 8
    {".##.", "#..#", "#..#", "#..#", ".###", "...#", "...#", ".##.", "....", "...."},  // 9
};
// clang-format on

bool CellSet(const Cells& cells, int32_t row, int32_t column)
{
    return cells[row / kCellScale][column / kCellScale] == '#';
}

}  // namespace

bool pcrLabelPixel(int32_t k, int32_t lGlyphRow, int32_t lGlyphColumn)
{
    if (lGlyphRow < 0 || lGlyphRow >= kPcrGlyphRows || lGlyphColumn < 0)
        return false;
    if (lGlyphColumn < kPcrWordColumns) {
        const int32_t letter = lGlyphColumn / kLetterPitch;
        const int32_t column = lGlyphColumn % kLetterPitch;
        return letter < kLetters && column < kCellColumns * kCellScale &&
               CellSet(kWord[letter], lGlyphRow, column);
    }
    // The digits of k: one for 1 ... 9, "1" and "0" for 10.
    const int32_t place = (lGlyphColumn - kPcrWordColumns) / kPcrDigitColumns;
    const int32_t column = (lGlyphColumn - kPcrWordColumns) % kPcrDigitColumns;
    int32_t digit;
    if (k >= 1 && k <= 9 && place == 0)
        digit = k;
    else if (k == 10 && place <= 1)
        digit = place == 0 ? 1 : 0;
    else
        return false;
    return CellSet(kDigits[digit], lGlyphRow, column);
}
