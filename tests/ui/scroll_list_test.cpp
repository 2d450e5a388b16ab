// The selector's scrolling list on its own: how keys move the rows shown and
// the highlight, where the thumb stands and what a click hits, for the file
// list's look (8 rows, a track of six steps starting a step on) and the type
// list's (a heading row, 5 rows, three steps from the first type).
#include "ui/scroll_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Rows of 17 and 18 pixels, the texts 97 and 81 wide, as in the 1024 x 768 mode.
ScrollListLook files_look()
{
    ScrollListLook look;
    look.rows = 8;
    look.pitch = 17;
    look.texts_width = 97;
    look.row_lines = true;
    look.track_steps = 6;
    look.track_first_step = 1;
    return look;
}

ScrollListLook types_look()
{
    ScrollListLook look;
    look.rows = 5;
    look.pitch = 18;
    look.text_top = 2;
    look.texts_width = 81;
    look.heading = " Load From";
    look.track_steps = 3;
    look.track_first_step = 0;
    return look;
}

ScrollList list_of(const ScrollListLook& look, int count)
{
    ScrollList list(look);
    list.place({100, 200, 157, 108});
    list.set_count(count);
    return list;
}

// Keys: u Up, d Down, h Home, e End, p PgUp, n PgDn.
void press(ScrollList& list, const std::string& keys)
{
    for (char key : keys) {
        switch (key) {
        case 'u': list.up(); break;
        case 'd': list.down(); break;
        case 'h': list.home(); break;
        case 'e': list.end(); break;
        case 'p': list.page_up(); break;
        case 'n': list.page_down(); break;
        default: FAIL() << key;
        }
    }
}

TEST(ScrollList, KeysMoveTheHighlightAndScrollWithinTheEntries)
{
    struct Case {
        int count;
        const char* keys;
        int first;
        int row;
    };
    const Case cases[] = {
        {3, "ddddd", 0, 2},        // Down stops at the last entry of a short list
        {3, "uu", 0, 0},
        {20, "ddddddddd", 2, 7},   // then scrolls one entry at a time
        {20, "ddddddddduuuuuuu", 2, 0},
        {20, "ddddddddduuuuuuuuu", 0, 0},
        {20, "e", 12, 0},          // End shows the last page, the row staying
        {20, "ddde", 12, 3},
        {20, "edddddddd", 12, 7},  // and Down stops at the last entry
        {20, "n", 8, 0},
        {20, "nn", 12, 0},         // never past the last page
        {20, "nnp", 4, 0},
        {20, "dnnpp", 0, 1},       // nor above the first
        {20, "ddeh", 0, 2},
        {8, "en", 0, 0},           // a full page does not scroll
        {0, "ddenp", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + c.keys);
        ScrollList list = list_of(files_look(), c.count);
        press(list, c.keys);
        EXPECT_EQ(list.first(), c.first);
        EXPECT_EQ(list.row(), c.row);
    }
}

TEST(ScrollList, AnEntryBroughtIntoViewScrollsOnlyWhenItIsHidden)
{
    struct Case {
        const char* keys;
        int index;
        int first;
        int row;
    };
    const Case cases[] = {
        {"", 5, 0, 5},     // on the screen: the highlight moves
        {"n", 3, 3, 0},    // above it: the entry becomes the first shown
        {"", 9, 9, 0},     // below it
        {"", 17, 12, 5},   // on the last page: that page, the highlight on the entry
        {"e", 19, 12, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " " + std::to_string(c.index));
        ScrollList list = list_of(files_look(), 20);
        press(list, c.keys);
        list.bring_into_view(c.index);
        EXPECT_EQ(list.first(), c.first);
        EXPECT_EQ(list.row(), c.row);
        EXPECT_EQ(list.highlighted(), c.index);
    }
}

TEST(ScrollList, ThumbFollowsTheFirstEntryShown)
{
    struct Case {
        bool types;
        int count;
        int first;
        int place;
    };
    const Case cases[] = {
        // The file list: six places, the last one only at the end of a list
        // that scrolls.
        {false, 5, 0, 0},
        {false, 8, 0, 0},
        {false, 9, 1, 5},
        {false, 9, 0, 0},
        {false, 5004, 0, 0},
        {false, 5004, 2495, 2},
        {false, 5004, 4995, 5}, // (4995 × 6) / 4997 rounds down to 5 all the same
        {false, 5004, 4000, 4},
        {false, 5004, 4996, 5},
        // The type list: four places over three steps; a list of exactly
        // five types is at its end from the start.
        {true, 1, 0, 0},
        {true, 4, 0, 0},
        {true, 5, 0, 3},
        {true, 15, 0, 0},
        {true, 15, 4, 1},
        {true, 15, 9, 2},
        {true, 15, 10, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " from " + std::to_string(c.first));
        ScrollList list = list_of(c.types ? types_look() : files_look(), c.count);
        list.show_from(c.first);
        EXPECT_EQ(list.thumb_place(), c.place);
    }
}

TEST(ScrollList, ClicksPageScrollOrHitARow)
{
    // The field's top is 100, its texts end at x = 297.
    struct Case {
        bool types;
        int count;
        int first;
        int x;
        int y;
        ListClick::Kind kind;
        int row;       // of an entry hit
        int new_first; // after the click
    };
    const Case cases[] = {
        {false, 20, 8, 250, 100 + 3 * 17 + 5, ListClick::entry, 3, 8},
        {false, 5, 0, 250, 100 + 5 * 17 + 5, ListClick::nothing, 0, 0}, // no entry there
        {false, 20, 8, 250, 90, ListClick::entry, 0, 8},                // above: the first row
        {false, 20, 8, 300, 100 + 5, ListClick::scrolled, 0, 0},        // the up arrow pages
        {false, 20, 0, 300, 100 + 7 * 17 + 5, ListClick::scrolled, 0, 8}, // the down arrow
        {false, 20, 0, 300, 400, ListClick::scrolled, 0, 8},            // below it: the down arrow
        {false, 5004, 0, 300, 100 + 17 + 5, ListClick::scrolled, 0, 832}, // track row 1 is a step on
        {false, 5004, 0, 300, 100 + 3 * 17 + 5, ListClick::scrolled, 0, 2498},
        {false, 5004, 0, 300, 100 + 6 * 17 + 5, ListClick::scrolled, 0, 4996},
        {true, 15, 0, 250, 100 + 5, ListClick::nothing, 0, 0},          // the heading
        {true, 15, 3, 250, 100 + 18 + 5, ListClick::entry, 0, 3},
        {true, 15, 3, 250, 100 + 5 * 18 + 5, ListClick::entry, 4, 3},
        {true, 3, 0, 250, 100 + 4 * 18 + 5, ListClick::nothing, 0, 0},
        {true, 15, 0, 300, 100 + 18 + 5, ListClick::scrolled, 0, 0},    // the track's top is the first type
        {true, 15, 0, 300, 100 + 3 * 18 + 5, ListClick::scrolled, 0, 7},
        {true, 15, 0, 300, 100 + 4 * 18 + 5, ListClick::scrolled, 0, 10},
        {true, 15, 7, 300, 100 + 5, ListClick::scrolled, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        ScrollList list = list_of(c.types ? types_look() : files_look(), c.count);
        list.show_from(c.first);
        const ListClick hit = list.click(c.x, c.y);
        EXPECT_EQ(hit.kind, c.kind);
        if (c.kind == ListClick::entry) {
            EXPECT_EQ(hit.row, c.row);
        }
        EXPECT_EQ(list.first(), c.new_first);
    }
}

} // namespace
