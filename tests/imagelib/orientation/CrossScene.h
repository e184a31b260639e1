// Hand-made characters for the cross matching: strokes placed by id in a
// buffer of exactly the records a scene uses (the address sanitizer sees a
// read past them), with their box and point count, and a word whose slant
// lists name them. The word starts empty: no counters, every longest field
// 0, so stroke 0 stands for a class without strokes.
#pragma once

#include "orientation/strokes/AOstroke.h"

#include "HandStrokes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace aotest {

enum class SlantList { LeftBend1, LeftOther, RightBend1, RightOther };

struct CrossResult {
    int32_t result;
    int32_t angle;
};

class CrossScene {
public:
    explicit CrossScene(int32_t records) : strokes(records) {}

    // Places stroke id with its class, points, box and point count.
    AOStroke& Put(int32_t id, uint8_t ori, const std::vector<Pt>& points, int32_t runLength = 0)
    {
        AOStroke& s = PlaceStroke(strokes, id, ori, points, runLength);
        const Box box = BoxOf(s, int32_t(points.size()));
        s.maxX = uint8_t(box.maxX), s.maxY = uint8_t(box.maxY);
        s.minX = uint8_t(box.minX), s.minY = uint8_t(box.minY);
        s.pointCount = int32_t(points.size());
        return s;
    }

    // Appends id to one of the word's slant lists.
    void List(SlantList list, int32_t id)
    {
        switch (list) {
        case SlantList::LeftBend1:
            word.leftFallBend1[word.leftFallBend1Count++] = id;
            break;
        case SlantList::LeftOther:
            word.leftFallOther[word.leftFallOtherCount++] = id;
            break;
        case SlantList::RightBend1:
            word.rightFallBend1[word.rightFallBend1Count++] = id;
            break;
        case SlantList::RightOther:
            word.rightFallOther[word.rightFallOtherCount++] = id;
            break;
        }
    }

    // Places a slanted stroke and lists it.
    AOStroke& PutListed(int32_t id, SlantList list, const std::vector<Pt>& points)
    {
        const bool left = list == SlantList::LeftBend1 || list == SlantList::LeftOther;
        const bool bend1 = list == SlantList::LeftBend1 || list == SlantList::RightBend1;
        AOStroke& s = Put(id, left ? AO_ORI_LEFT_FALLING : AO_ORI_RIGHT_FALLING, points);
        s.bendType = bend1 ? AO_BEND_BELOW_CHORD : AO_BEND_STRAIGHT;
        List(list, id);
        return s;
    }

    // CrossMatching over the scene; the angle starts as a value no match
    // leaves, so that a call which does not set it shows.
    CrossResult Match(int32_t width, int32_t height, int32_t rotationCode = 0)
    {
        int32_t angle = 12345;
        const int32_t result =
            CrossMatching(strokes.data(), &word, 0, width, height, rotationCode, &angle);
        return CrossResult{result, angle};
    }

    StrokeBuffer strokes;
    AOWord word = EmptyWord();
};

}  // namespace aotest
