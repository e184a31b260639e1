// CdcEdgeErase - erasing false edge points from the edge map.
//
//   cdcRemoveEdgeSide           everything beyond a slanted side line
//   cdcSeekAndRemoveEdgeBottom  everything below the document's bottom,
//                               found as the first band of quiet rows
//   cdcRemoveLastEdgeBottom     the previous document's bottom edge carried
//                               into the top of this strip
//
// Angles are degrees; a line of angle a runs with tan(a) columns a row
// (side lines) or tan(-a) rows a column (bottom lines), stepped in 12-bit
// fixed point from its anchor. Whatever the line positions (negative or
// beyond the map), only bytes inside the map (columns 0 .. width - 1, rows
// 0 .. height - 1) are written. A missing map or a size or step below 1
// (or a step shorter than the width) leaves everything unchanged.
#pragma once

#include <cstdint>

// Clears the columns left of the line through (column, row) when angle > 0,
// else the columns from the line to the right edge, in every row.
void cdcRemoveEdgeSide(uint8_t* pEdge, int width, int height, int edgeStep, double angle,
                       int column, int row);

// Searches bands of bandHeight rows upwards from the bottom over the last
// searchRows rows, in blocks of blockWidth columns along the line through
// pivotColumn; a block row is busy with more than busyCount edge points,
// and the first band whose blocks have at most tolerance busy rows sets
// the bottom row above it. Then clears everything below the line through
// (pivotColumn, bottom row). Nothing happens unless bandHeight < searchRows.
void cdcSeekAndRemoveEdgeBottom(uint8_t* pEdge, int width, int height, int edgeStep, double angle,
                                int pivotColumn, int defaultBottom, int searchRows, int blockWidth,
                                int bandHeight, int tolerance, int busyCount);

// Clears the rows above the line that starts at row yL + margin in column
// 0 (never rows from yR + margin on); margin in inches at `resolution`
// pixels an inch. Steep angles clear only a run of columns near the line.
void cdcRemoveLastEdgeBottom(uint8_t* pEdge, int width, int height, int edgeStep, int resolution,
                             double angle, int yL, int yR, double margin);
