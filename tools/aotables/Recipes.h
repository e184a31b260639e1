// Recipes - how a table's samples are drawn: per sample-set label an
// ordered list of recipes (face, pixels per em, emboldening, coverage
// threshold, horizontal scale), read from a text file.
//
//   aot::RecipeFont    a face: its short name, Debian package, file, and
//                      the family and style inside a collection
//   aot::Recipe        one way to draw a glyph
//   aot::RecipeBook    what a recipe file holds
//   aot::ReadRecipes   reads and checks one
//   aot::RecipesFor    a label's list, numbered labels included
//   aot::DescribeRecipe one recipe as a line of text
//
// A recipe file is a list of lines, fields separated by blanks, a field
// in double quotes may hold blanks; '#' begins a comment.
//
//   table NAME                           the table it serves
//   font NAME PACKAGE FILE [FAMILY [STYLE]]
//                                        a face; an empty or missing
//                                        family or style matches any
//   label NAME                           starts a label's list; NAME as
//                                        text, or hex:BYTES for a label
//                                        with bytes outside ASCII
//   recipe FACES PPEM EMBOLDEN THRESHOLD SCALE
//                                        FACES: NAME[,NAME...], the first
//                                        face that has the glyph draws it;
//                                        EMBOLDEN in 1/64 px (negative
//                                        thins); ink where coverage >=
//                                        THRESHOLD (1..255); SCALE the
//                                        horizontal scale, 0.85..1.15.
//                                        Each number may be a comma list:
//                                        one recipe per combination, the
//                                        first field varying slowest.
//   variant NAME BASE PLACE              label NAME takes BASE's list from
//                                        its recipe PLACE (1 the first) on
//
// A numbered label not listed itself ("Bkai3", "BankLike-2",
// "Newspaper1": a base label, an optional '-', a number N >= 1) is the
// variant of its base from place N; the base may be numbered itself
// ("BankLike2-2"). A variant's list runs from its place to the end of the
// base's list and then from the beginning, so it holds all of it.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace aot {

struct RecipeFont {
    std::string name;  // short name the recipes use
    std::string package;
    std::string path;
    std::string family;  // empty: any
    std::string style;   // empty: any
};

struct Recipe {
    std::vector<int32_t> faces;  // indices into RecipeBook::fonts, in order of preference
    int32_t pixelsPerEm = 0;
    int32_t embolden = 0;  // 1/64 px
    int32_t threshold = 128;
    double scale = 1.0;
    std::string scaleText;  // as the recipe file spells it, for the provenance lines
};

struct RecipeVariant {
    std::string base;
    int32_t place = 1;  // 1 the base's first recipe
};

struct RecipeBook {
    std::string table;
    std::vector<RecipeFont> fonts;
    std::map<std::string, std::vector<Recipe>> labels;  // by the label's bytes
    std::map<std::string, RecipeVariant> variants;
};

// Reads a recipe file. On success fills out and returns true; else false
// with error "<source>:<line>: <what>".
bool ReadRecipes(std::istream& in, const std::string& source, RecipeBook& out, std::string& error);

// The recipes of a label in the order they are tried; empty with error
// set when the book has no list for it.
std::vector<Recipe> RecipesFor(const RecipeBook& book, const std::string& label,
                               std::string& error);

// "LiberationSans 44 px, embolden 0, threshold 128, scale 1.00", faces
// joined by '/'.
std::string DescribeRecipe(const RecipeBook& book, const Recipe& recipe);

}  // namespace aot
