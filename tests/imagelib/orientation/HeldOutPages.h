// Pages set in faces no orientation table or template was measured from:
// sixteen faces over four scripts, each setting its own passage (at least
// 600 characters) of the project's texts in data/ on an A4 page at
// 300 dpi, 8-bit grey (paper 240, ink 20), one column, 25 mm margins,
// then turned clockwise by whole quarters without resampling.
//
//   HeldOutFace        a face, its text and its passage
//   HeldOutFaces       the sixteen, in script order (each script's first
//                      face first)
//   LoadHeldOutText    a text of data/ with its white space settled
//   HeldOutPassage     the passage a face sets: where it starts, its text
//   LayOutHeldOutPage  the upright page of a face (any depth, resolution
//                      or paper for the benchmark's wider set)
//   Skewed             a page turned by a small angle, as a scanner skews it
//   TableFaceDigests   the sha256 of every face the tables and templates
//                      name in their provenance headers
//
// Texts and headers are found under QTX_SOURCE_DIR (the environment the
// tests get; the benchmark is built with the source folder as fallback).
#pragma once

#include "GlyphRaster.h"
#include "ProsePage.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace aoheldout {

enum class Script { Latin, Chinese, Japanese, Korean };
constexpr Script kScripts[] = {Script::Latin, Script::Chinese, Script::Japanese, Script::Korean};
const char* ScriptName(Script script);

struct HeldOutFace {
    Script script;
    const char* label;     // as the reports name it
    const char* textName;  // data/<textName>.txt
    qtxtest::FontFile file;
    const char* family;  // inside a collection; empty for the file's first face
    double pointSize;
    int passage;   // which of its text's passages
    int passages;  // how many faces share the text
};

const std::vector<HeldOutFace>& HeldOutFaces();

// Latin and Korean: white space runs folded to one space; Chinese and
// Japanese: line breaks dropped (their prose has no spaces). Throws
// std::runtime_error naming the file when it cannot be read.
std::u32string LoadHeldOutText(const std::string& textName);

struct Passage {
    size_t offset = 0;  // in the whole text
    std::u32string text;
};
// The text cut into `passages` equal parts; the face's part.
Passage HeldOutPassage(const HeldOutFace& face);

struct PageLook {
    int dpi = 300;
    int bits = 8;
    uint8_t paper = 240, ink = 20;                                 // 1 and 8 bits
    qtxtest::Rgb paperTint{240, 240, 240}, inkColour{20, 20, 20};  // 24 bits
    int maxLines = 0;                                              // 0: the whole passage
    bool darkBands = false;
};

// The upright page of the face's passage; throws std::runtime_error when
// the face lacks a character of it (a held-out page draws every
// character).
qtxtest::ProsePage LayOutHeldOutPage(const HeldOutFace& face, const PageLook& look = {});
// The same with another text.
qtxtest::ProsePage LayOutHeldOutText(const HeldOutFace& face, const std::u32string& text,
                                     const PageLook& look = {});

// The page turned clockwise by `degrees` about its centre, its size kept:
// each pixel the source's nearest (no smoothing), paper where the source
// lies beyond the edges.
qtxtest::RawImage Skewed(const qtxtest::RawImage& page, double degrees, uint8_t paper);

// The face's GlyphFace, opened once per process.
const qtxtest::GlyphFace& OpenFace(const HeldOutFace& face);

// "sha256 <64 hex digits>" of every line of the four measured tables'
// sources and of the font-position templates' source.
std::set<std::string> TableFaceDigests();

std::string SourceDir();

}  // namespace aoheldout
