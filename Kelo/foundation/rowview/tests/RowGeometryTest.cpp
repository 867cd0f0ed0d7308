// The row view's arithmetic as tables: rows of a rectangle, rows at a point, showing a row,
// column borders, scrolling and the paging of a printout.
#include "Kelo/foundation/rowview/RowGeometry.h"
#include "platform/afx/wnd/WinUser.h"

#include <gtest/gtest.h>

namespace {

// 100 rows of 16 pixels under a 30-pixel header, scrolled to row 10.
CRowGeometry Scrolled() {
    CRowGeometry g;
    g.rowHeight = 16;
    g.headerHeight = 30;
    g.topRow = 10;
    g.rowEnd = 100;
    return g;
}

TEST(RowGeometry, RectanglesGiveTheRowsTheyTouchOrHoldWhole) {
    struct Case {
        RECT rect;
        bool partial;
        int first, last;
    } cases[] = {
        {{0, 30, 200, 46}, true, 10, 11},   // one row exactly: touching counts the pixel after
        {{0, 30, 200, 46}, false, 10, 10},  // ... holding it whole does not
        {{0, 31, 200, 45}, false, 11, 10},  // no row lies whole inside: an empty range
        {{0, 0, 200, 30}, true, 10, 10},    // the header alone: never above the top row
        {{0, 30, 200, 5000}, true, 10, 99}, // far below: held at the last row
        {{0, 38, 200, 70}, true, 10, 12},   {{0, 38, 200, 70}, false, 11, 11},
    };
    const CRowGeometry g = Scrolled();
    for (const Case& c : cases) {
        int first = -7, last = -7;
        g.RectToRows(c.rect, &first, &last, c.partial);
        EXPECT_EQ(first, c.first) << c.rect.top << ".." << c.rect.bottom << " partial "
                                  << c.partial;
        EXPECT_EQ(last, c.last) << c.rect.top << ".." << c.rect.bottom << " partial " << c.partial;
    }
}

TEST(RowGeometry, PointsGiveTheirRowOrAClampedEndOrNone) {
    struct Case {
        int y;
        bool clamp;
        int row;
    } cases[] = {
        {30, false, 10},
        {45, false, 10},
        {46, false, 11},
        {29, false, 9}, // the last pixel above the rows belongs to the row above the top
        {30 - 16 * 11, false, -1},
        {30 - 16 * 11, true, 0},
        {30 + 16 * 90, false, -1},
        {30 + 16 * 90, true, 99},
        {30 + 16 * 89, false, 99},
    };
    const CRowGeometry g = Scrolled();
    for (const Case& c : cases)
        EXPECT_EQ(g.RowFromY(c.y, c.clamp), c.row) << "y " << c.y << " clamp " << c.clamp;
    EXPECT_EQ(g.RowToYPos(10), 30);
    EXPECT_EQ(g.RowToYPos(12), 62);
    EXPECT_EQ(g.RowToYPos(9), 14);
}

TEST(RowGeometry, ShowingARowScrollsJustEnough) {
    // Rows 10..19 are on screen whole.
    EXPECT_EQ(CRowGeometry::TopRowToShow(15, 10, 19, 10), -1);
    EXPECT_EQ(CRowGeometry::TopRowToShow(4, 10, 19, 10), 4);
    EXPECT_EQ(CRowGeometry::TopRowToShow(25, 10, 19, 10), 16);
    EXPECT_EQ(CRowGeometry::TopRowToShow(20, 10, 19, 10), 11);
}

TEST(RowGeometry, ColumnBordersAreFoundInTheHeaderOnly) {
    const ColumnEdges edges = {0, 150, 230, 350, 360};
    struct Case {
        int x, y, column;
    } cases[] = {
        {150, 10, 1}, {151, 10, 1}, {149, 10, 1}, {152, 10, 0}, {148, 10, 0},
        {230, 10, 2}, {350, 10, 3}, {360, 10, 0}, // the filler's right edge is no border
        {150, 0, 0},  {150, 30, 0}, {150, 50, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnBorderAt(edges, 30, 0, c.x, c.y), c.column) << c.x << "," << c.y;
    // Scrolled 40 pixels to the right with a row header of 20: borders move by -20.
    EXPECT_EQ(ColumnBorderAt(edges, 30, -20, 130, 10), 1);
}

TEST(RowGeometry, MovingABorderKeepsTheLaterWidthsAndANarrowestColumn) {
    ColumnEdges edges = {0, 150, 230, 350, 600};
    MoveColumnBorder(edges, 1, 200, 0, 600);
    EXPECT_EQ(edges, (ColumnEdges{0, 200, 280, 400, 600}));
    MoveColumnBorder(edges, 2, 10, 0, 600); // left of its own column: 2 pixels wide
    EXPECT_EQ(edges, (ColumnEdges{0, 200, 202, 322, 600}));
    MoveColumnBorder(edges, 3, 700, 0, 600); // beyond the client: the filler follows
    EXPECT_EQ(edges, (ColumnEdges{0, 200, 202, 700, 700}));

    ColumnEdges wide = {0, 150, 160};
    StretchLastColumn(wide, 400);
    EXPECT_EQ(wide.back(), 399);
    StretchLastColumn(wide, 100);
    EXPECT_EQ(wide.back(), 150);
}

TEST(RowGeometry, ScrollCodesMoveWithinTheRange) {
    struct Case {
        unsigned code;
        int current, thumb, target;
    } cases[] = {
        {SB_LINEDOWN, 5, 0, 6},     {SB_LINEUP, 5, 0, 4},     {SB_LINEUP, 0, 0, -1},
        {SB_PAGEDOWN, 5, 0, 15},    {SB_PAGEDOWN, 45, 0, 50}, {SB_PAGEUP, 5, 0, 0},
        {SB_THUMBTRACK, 5, 33, 33}, {SB_TOP, 5, 0, 0},        {SB_BOTTOM, 5, 0, 50},
        {SB_BOTTOM, 50, 0, -1},     {SB_ENDSCROLL, 5, 0, -1}, {SB_THUMBPOSITION, 5, 9, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollTarget(c.code, c.current, 50, c.thumb), c.target) << "code " << c.code;
    EXPECT_EQ(ScrollTarget(SB_LINEDOWN, 0, 0, 0), -1);
}

TEST(RowGeometry, APrintoutOf100RowsAt40PerPage) {
    EXPECT_EQ(RowsPerPrintedPage(41 * 20, 20), 40);
    EXPECT_EQ(PrintedPageCount(40, 0, 99), 3);
    EXPECT_EQ(PrintedPageCount(40, 0, 79), 2);
    EXPECT_EQ(PrintedPageCount(40, 0, 0), 1);
    int from = 0, to = 0;
    RowsOfPrintedPage(40, 2, 99, &from, &to);
    EXPECT_EQ(from, 40);
    EXPECT_EQ(to, 80); // row 80 falls below the clip and starts page 3
    RowsOfPrintedPage(40, 3, 99, &from, &to);
    EXPECT_EQ(from, 80);
    EXPECT_EQ(to, 99);
}

} // namespace
