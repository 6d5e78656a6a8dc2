/*
 * Draws displays with the renderer, plays the bytes it returns on a libvterm terminal emulator,
 * and compares the emulated screen, colours and cursor with what the display asks for. The
 * renderer keeps a belief of what the terminal shows and writes the differences, so the emulator
 * has to play the drawings in order, and a Rig resets both sides together. Display has a fixed
 * number of rows, which a short terminal shows through a window; ToolDisplay has the terminal's
 * own size. Other tests count bytes or pin exact sequences.
 */
#include "platform/vt/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/vt/cp437.h"
#include "tests/screen_texts.h"

namespace {

using machine::Cell;
constexpr int rows = machine::display_rows;
constexpr uint16_t hidden = machine::cursor_hidden;

// The display memory and cursor the run-time would leave.
struct Display {
    int columns = 80;
    // Room for 80 columns; at 40 the rows lie 40 cells apart and the rest goes unused.
    Cell cells[rows * 80];
    int cursor_row = 0, cursor_column = 0;
    // Hidden by default, so a test that says nothing of the cursor is not checked for its
    // position.
    uint16_t shape = vt::cursor_shape_default | hidden;

    Display() { clear(); }
    void clear() { std::fill(std::begin(cells), std::end(cells), Cell{' ', 7}); }
    Cell& at(int row, int column) { return cells[row * columns + column]; }
    // Does not clip: text running past the right edge goes on in the next row, so the caller has
    // to keep it inside the display.
    void text(int row, int column, std::string_view s, uint8_t attr = 7) {
        for (char c : s) at(row, column++) = {uint8_t(c), attr};
    }
    vt::Picture picture() const { return {cells, columns, cursor_row, cursor_column, shape}; }
};

// A terminal emulator the bytes are played on.  LF becomes CR LF when the
// terminal is taken to translate it, as the line discipline would.
class Emulator {
public:
    // The callbacks are set before the reset, so that the properties it announces already reach
    // visible and shape.
    Emulator(int r, int c, bool newline_returns) : newline_returns_(newline_returns) {
        vt_ = vterm_new(r, c);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        // A lambda without captures turns into the C function pointer that libvterm wants, and the
        // object comes back through the user pointer.
        callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
            auto* self = static_cast<Emulator*>(user);
            if (prop == VTERM_PROP_CURSORVISIBLE) self->visible = value->boolean;
            if (prop == VTERM_PROP_CURSORSHAPE) self->shape = value->number;
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Emulator() { vterm_free(vt_); }
    // libvterm holds the address of this object and of callbacks_, and the destructor frees vt_,
    // so a copy would share and free the same terminal.
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void play(const std::string& bytes) {
        std::string wire;
        for (char c : bytes) {
            if (c == '\n' && newline_returns_) wire += '\r';
            wire += c;
        }
        // Counted after the translation, so that a lone LF costs 2 where the terminal returns on
        // it.
        wire_bytes += wire.size();
        vterm_input_write(vt_, wire.data(), wire.size());
    }

    VTermScreenCell cell(int r, int c) const {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        return cell;
    }
    VTermPos cursor() const {
        VTermPos p;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }

    bool visible = true;
    int shape = VTERM_PROP_CURSORSHAPE_BLOCK;
    size_t wire_bytes = 0;

private:
    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    bool newline_returns_;
};

// How a cell must look: PC colour order to ANSI's, black background and
// light grey on it the terminal's own colours (-1), black on light grey
// (blinking or not) those colours reversed.
struct Look {
    uint32_t ch;
    int fg, bg;
    bool blink;
    bool reverse;
};

Look expected(Cell c, bool utf8) {
    // PC colours have blue in bit 0 and red in bit 2, ANSI the other way round, so 1 becomes 4 and
    // 6 becomes 3. Attribute 1Fh gives background 4 and foreground 8 + 7 = 15.
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int fg = c.attr & 15, bg = c.attr >> 4 & 7;
    Look look;
    bool blank = c.ch == 0 || c.ch == ' ';
    look.ch = blank ? ' ' : utf8 ? vt::cp437_unicode(c.ch) : uint32_t(vt::cp437_ascii(c.ch));
    look.blink = c.attr & 0x80;
    // The mask leaves out the blink bit, so 70h and F0h are both reversed; 78h and 7Fh are not and
    // keep explicit colours.
    look.reverse = (c.attr & 0x7F) == 0x70;
    if (look.reverse) {
        look.fg = look.bg = -1;
        return look;
    }
    look.bg = bg == 0 ? -1 : ansi[bg];
    // Light grey counts as the terminal's own colour on black alone: 07h gives -1, 17h gives 7.
    look.fg = bg == 0 && fg == 7 ? -1 : fg < 8 ? ansi[fg] : 8 + ansi[fg - 8];
    return look;
}

// Gives 1000 for a direct RGB colour, which no Look asks for, so that it fails the comparison.
int colour(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : 1000;
}

// The emulated screen shows the display: glyphs and colours of every
// visible cell (blanks only by their background), and the cursor.  A short
// terminal shows some window of rows that holds the cursor's row.
template <typename D>
testing::AssertionResult shows_from(const Emulator& e, const D& d, int top, int shown_rows, int shown_columns,
                                    bool utf8) {
    for (int r = 0; r < shown_rows; ++r)
        for (int c = 0; c < shown_columns; ++c) {
            Look want = expected(d.cells[(top + r) * d.columns + c], utf8);
            VTermScreenCell got = e.cell(r, c);
            // libvterm gives 0 for a cell that was erased or not written; it looks like a space.
            uint32_t ch = got.chars[0] == 0 ? ' ' : got.chars[0];
            int bg = colour(got.bg, false), fg = colour(got.fg, true);
            bool reverse = got.attrs.reverse;
            // A blank's foreground is not seen and so not compared. A reversed blank must not
            // blink, even for F0h: the PC blinks the glyph, and a blank has none.
            bool same = ch == want.ch && bg == want.bg && reverse == want.reverse &&
                        (want.ch == ' ' ? !(reverse && got.attrs.blink)
                                        : fg == want.fg && bool(got.attrs.blink) == want.blink);
            if (!same)
                return testing::AssertionFailure()
                       << "row " << r << " column " << c << ": got U+" << std::hex << ch << std::dec << " fg " << fg
                       << " bg " << bg << " blink " << got.attrs.blink << " reverse " << reverse << ", want U+"
                       << std::hex << want.ch << std::dec << " fg " << want.fg << " bg " << want.bg << " blink "
                       << want.blink << " reverse " << want.reverse;
        }
    bool want_visible = (d.shape & hidden) == 0;
    if (e.visible != want_visible) return testing::AssertionFailure() << "cursor visible " << e.visible;
    // On a terminal narrower than the display the cursor is expected in the last column shown at
    // most; a hidden cursor may be anywhere.
    VTermPos p = e.cursor();
    if (want_visible && (p.row != d.cursor_row - top || p.col != std::min(d.cursor_column, shown_columns - 1)))
        return testing::AssertionFailure() << "cursor at " << p.row << "," << p.col;
    return testing::AssertionSuccess();
}

testing::AssertionResult shows(const Emulator& e, const Display& d, int terminal_rows, int terminal_columns,
                               bool utf8 = true) {
    int shown_rows = std::min(terminal_rows, rows);
    int shown_columns = std::min(terminal_columns, d.columns);
    // The first and last top row whose window holds the cursor's row: with 25 rows, 10 shown and
    // the cursor in row 22, from 13 to 15. When all rows fit, both are 0.
    int lowest = std::max(0, d.cursor_row - shown_rows + 1), highest = std::min(d.cursor_row, rows - shown_rows);
    for (int top = highest; top > lowest; --top)
        if (shows_from(e, d, top, shown_rows, shown_columns, utf8)) return testing::AssertionSuccess();
    // The last candidate is tried outside the loop so that its failure message is the one
    // reported.
    return shows_from(e, d, lowest, shown_rows, shown_columns, utf8);
}

// A tool's display of the terminal's own size.
struct ToolDisplay {
    int rows, columns;
    std::vector<Cell> cells;
    int cursor_row = 0, cursor_column = 0;
    uint16_t shape = vt::cursor_shape_default | hidden;

    ToolDisplay(int r, int c) : rows(r), columns(c), cells(size_t(r * c), Cell{' ', 7}) {}
    void text(int row, int column, std::string_view s, uint8_t attr = 7) {
        for (char ch : s) cells[size_t(row * columns + column++)] = {uint8_t(ch), attr};
    }
    vt::Picture picture() const { return {cells.data(), columns, cursor_row, cursor_column, shape, rows}; }
};

struct Terminal {
    int rows = 25, columns = 80;
    bool utf8 = true, newline_returns = true;
};

// A renderer and the emulator it draws on, both fresh.
struct Rig {
    explicit Rig(Terminal t = {}) : t(t), e(t.rows, t.columns, t.newline_returns) {
        // newline_returns goes to both sides: if they disagreed, a glyph after LF would land in a
        // different column than the renderer believes. The renderer's state is shared, so a new
        // Rig takes it over from an older one.
        vt::renderer_reset({t.utf8, t.newline_returns}, t.rows, t.columns);
    }
    std::string draw(const Display& d) {
        std::string bytes = vt::renderer_draw(d.picture());
        e.play(bytes);
        return bytes;
    }
    testing::AssertionResult shows(const Display& d) { return ::shows(e, d, t.rows, t.columns, t.utf8); }
    std::string draw(const ToolDisplay& d) {
        std::string bytes = vt::renderer_draw(d.picture());
        e.play(bytes);
        return bytes;
    }
    testing::AssertionResult shows(const ToolDisplay& d) {
        // The top row is 0 wherever the cursor stands, as a display of the terminal's own size
        // needs no window.
        return shows_from(e, d, 0, std::min(t.rows, d.rows), std::min(t.columns, d.columns), t.utf8);
    }
    Terminal t;
    Emulator e;
};

size_t count(const std::string& s, std::string_view part) {
    size_t n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
    return n;
}

// ---- the menu screens -----------------------------------------------------

Display screen_of(const std::vector<std::string>& lines, int cursor_row, int cursor_column) {
    Display d;
    for (size_t r = 0; r < lines.size(); ++r) d.text(int(r), 0, lines[r]);
    d.cursor_row = cursor_row;
    d.cursor_column = cursor_column;
    d.shape = vt::cursor_shape_default;
    return d;
}

Display intro() { return screen_of(screen_texts::intro_screen(), 23, 52); }
Display menu() { return screen_of(screen_texts::menu_screen(), 22, 44); }

// No sequence can do with less: every glyph once, and for each row and
// each gap in it at least a line end, or a move (CUF, at least 3 bytes)
// or the blanks themselves.  LF costs 2 on the line.
size_t least_bytes(const Display& d) {
    // Colours are left out of the count. For "a b" alone in a row: 2 for the line end, 1 for 'a',
    // then min(1, 3) + 1 for the blank and 'b', 5 in all. A gap of 37 costs 5, the length of CSI
    // 37C.
    size_t least = 0;
    for (int r = 0; r < rows; ++r) {
        int last = d.columns - 1;
        while (last >= 0 && d.cells[r * d.columns + last].ch == ' ') --last;
        if (last < 0) continue;
        least += 2;
        int gap = 0;
        for (int c = 0; c <= last; ++c) {
            if (d.cells[r * d.columns + c].ch == ' ') {
                ++gap;
                continue;
            }
            least += size_t(std::min(gap, gap == 1 ? 3 : gap < 10 ? 4 : 5)) + 1;
            gap = 0;
        }
    }
    return least;
}

// ---- the picture on the terminal ------------------------------------------

TEST(Renderer, PaintsTheMenuScreensAsTheyAre) {
    Rig rig;
    Display d = intro();
    rig.draw(d);
    EXPECT_TRUE(rig.shows(d));
    // Drawn over the intro, so leftovers of it would show as wrong cells.
    d = menu();
    rig.draw(d);
    EXPECT_TRUE(rig.shows(d));
    d.text(22, 44, "9");
    d.cursor_column = 45;
    rig.draw(d);
    EXPECT_TRUE(rig.shows(d));
}

TEST(Renderer, ShowsEveryGlyphAndEveryAttribute) {
    for (bool utf8 : {true, false}) {
        Rig rig({25, 80, utf8, true});
        Display d;
        // With 25 rows there are 2000 cells: the codes run through all 256 values, and the
        // attributes, changing after 7 cells, need 1792 cells for theirs.
        for (int i = 0; i < rows * 80; ++i) d.cells[i] = {uint8_t(i % 256), uint8_t(i / 7 % 256)};
        rig.draw(d);
        EXPECT_TRUE(rig.shows(d)) << "utf8 " << utf8;
    }
}

// A Windows console in code page 437 takes the codes themselves; played
// through the code page, the screen is the display.  The codes it would take
// as controls come as their look-alikes.
TEST(Renderer, CodePage437TerminalGetsTheCodes) {
    vt::renderer_reset({false, true, true}, rows, 80);
    Display d;
    for (int i = 0; i < rows * 80; ++i) {
        // Runs from 20h to FFh. 7Fh becomes a space because it would come as its look-alike, which
        // the comparison below does not expect.
        uint8_t code = uint8_t(0x20 + i % 0xE0);
        d.cells[i] = {code == 0x7F ? uint8_t(' ') : code, uint8_t(i / 7 % 256)};
    }
    // In one attribute, so that no colour sequence splits the three codes in the bytes.
    d.text(1, 0, "\xC9\xCD\xBB");
    std::string bytes = vt::renderer_draw(d.picture());
    EXPECT_NE(bytes.find("\xC9\xCD\xBB"), std::string::npos);
    std::string through_code_page;
    // Bytes below 80h pass unchanged, which keeps the escape sequences whole.
    for (char b : bytes)
        through_code_page += uint8_t(b) >= 0x80 ? std::string(vt::cp437_utf8(uint8_t(b))) : std::string(1, b);
    Emulator e(rows, 80, true);
    e.play(through_code_page);
    EXPECT_TRUE(shows(e, d, rows, 80));

    d.at(0, 0) = {0x01, 7};
    d.at(0, 1) = {0x7F, 7};
    bytes = vt::renderer_draw(d.picture());
    EXPECT_NE(bytes.find(std::string{vt::cp437_ascii(0x01), vt::cp437_ascii(0x7F)}), std::string::npos);
    EXPECT_EQ(bytes.find('\x01'), std::string::npos);
}

// Pictures changing at random, each checked on the emulator: whatever the
// renderer believes the terminal shows must be what it shows.
TEST(Renderer, KeepsUpWithRandomChanges) {
    const Terminal kinds[] = {{25, 80, true, true}, {25, 80, false, false}, {30, 100, true, false},
                              {12, 80, true, true}, {25, 57, true, true}};
    const uint8_t attrs[] = {7, 7, 7, 0x70, 0x1F, 0x0F, 0x87, 0x4E, 0x07 | 0x10, 0x00};
    for (const Terminal& t : kinds) {
        Rig rig(t);
        Display d;
        std::mt19937 random(1981);
        for (int frame = 0; frame < 300; ++frame) {
            int what = int(random() % 10);
            if (what == 0) d.clear();
            // Rows 1 to 23 move up by one and the last row stays. The ranges overlap, which
            // std::copy allows as the target begins before the source.
            if (what == 1) std::copy(d.cells + 80, d.cells + 24 * 80, d.cells);  // a scroll
            // Few letters and colours, so that cells often come back to what they were.
            for (int runs = int(random() % 6); runs > 0; --runs) {
                int at = int(random() % (rows * 80));
                int length = int(random() % 90);
                uint8_t attr = attrs[random() % std::size(attrs)];
                bool blanks = random() % 3 == 0;
                for (int i = at; i < std::min(at + length, rows * 80); ++i)
                    d.cells[i] = {blanks ? uint8_t(' ') : random() % 4 == 0 ? uint8_t(random() % 256) : uint8_t("ab"[random() % 2]), attr};
            }
            d.cursor_row = int(random() % rows);
            d.cursor_column = int(random() % 80);
            const uint16_t shapes[] = {0x0607, 0x0607 | hidden, 0x0007, 0x0507, 0x0607 | hidden};
            d.shape = shapes[random() % std::size(shapes)];
            rig.draw(d);
            // Stops at the first bad frame, because later drawings build on what the terminal
            // already shows.
            ASSERT_TRUE(rig.shows(d)) << "terminal " << t.rows << "x" << t.columns << ", frame " << frame;
        }
    }
}

// A tool's display as large as the terminal, whatever its size, changing at
// random: every row is shown, none is windowed away.
TEST(Renderer, KeepsUpWithAToolsDisplayOfTheTerminalsSize) {
    const Terminal kinds[] = {{24, 80, true, true}, {40, 100, false, false}, {60, 200, true, true}, {10, 33, true, false}};
    // Holds reverse video and its near misses: 70h and F0h are reversed, 78h and 7Fh are not, so
    // the renderer has to look at the foreground as well as the grey background.
    const uint8_t attrs[] = {7, 7, 0x70, 0x70, 0xF0, 0x78, 0x7F, 0x07 | 0x80, 0x1F};
    for (const Terminal& t : kinds) {
        Rig rig(t);
        ToolDisplay d(t.rows, t.columns);
        std::mt19937 random(1984);
        for (int frame = 0; frame < 200; ++frame) {
            int size = t.rows * t.columns;
            for (int runs = int(random() % 6); runs > 0; --runs) {
                int at = int(random() % size);
                int length = int(random() % (2 * t.columns));
                uint8_t attr = attrs[random() % std::size(attrs)];
                bool blanks = random() % 3 == 0;
                for (int i = at; i < std::min(at + length, size); ++i)
                    d.cells[size_t(i)] = {blanks ? uint8_t(' ') : uint8_t("ab"[random() % 2]), attr};
            }
            d.cursor_row = int(random() % t.rows);
            d.cursor_column = int(random() % t.columns);
            d.shape = random() % 2 ? vt::cursor_shape_default : vt::cursor_shape_default | hidden;
            rig.draw(d);
            ASSERT_TRUE(rig.shows(d)) << "terminal " << t.rows << "x" << t.columns << ", frame " << frame;
        }
    }
}

TEST(Renderer, AToolsDisplayFollowsAResize) {
    Rig rig({40, 100, true, true});
    ToolDisplay big(40, 100);
    big.text(39, 90, "bottom end");
    big.text(0, 0, "top", 0x70);
    rig.draw(big);
    EXPECT_TRUE(rig.shows(big));
    vt::renderer_resize(24, 60);  // and paints all: a fresh terminal shows the same
    ToolDisplay small(24, 60);
    small.text(23, 50, "bottom end");
    small.text(0, 0, "top", 0x70);
    Emulator smaller(24, 60, true);
    smaller.play(vt::renderer_draw(small.picture()));
    EXPECT_TRUE(shows_from(smaller, small, 0, 24, 60, true));
}

// The PC's inverse is the terminal's reverse video, blanks and all, so that
// it reads on a light theme too.
TEST(RendererBytes, InverseIsReverseVideo) {
    Rig rig;
    Display d;
    d.text(24, 0, std::string(80, ' '), 0x70);
    d.text(24, 1, "status", 0x70);
    std::string bytes = rig.draw(d);
    EXPECT_TRUE(rig.shows(d));
    // The whole bar has one attribute, so one sequence has to do for blanks and text. The 47 that
    // must not appear is the light grey background.
    EXPECT_EQ(count(bytes, "7m"), 1u) << bytes;
    EXPECT_EQ(count(bytes, "47"), 0u) << bytes;
    EXPECT_EQ(vt::renderer_release(), "\x1b[m");
}

TEST(Renderer, WritingTheLastCellNeverScrolls) {
    Rig rig;
    Display d;
    // Writing the corner may leave the cursor waiting to wrap, and one more glyph would then
    // scroll the screen; "top" in row 0 would be gone.
    d.text(24, 0, std::string(80, 'x'));
    d.text(23, 70, "0123456789");
    d.text(0, 0, "top");
    rig.draw(d);
    EXPECT_TRUE(rig.shows(d));
    d.text(24, 79, "y");
    d.text(24, 0, "z");
    rig.draw(d);
    EXPECT_TRUE(rig.shows(d));
}

TEST(Renderer, FortyColumnsOnAWideTerminal) {
    Rig rig;
    Display d;
    d.columns = 40;
    d.clear();
    d.text(0, 0, std::string(40, '#'));
    d.text(24, 30, "bottom end");
    d.cursor_row = 24;
    d.cursor_column = 39;
    d.shape = vt::cursor_shape_default;
    rig.draw(d);
    EXPECT_TRUE(rig.shows(d));
    EXPECT_EQ(rig.e.cell(0, 40).chars[0], 0u) << "nothing beyond the 40 columns";
}

// On a short terminal the rows around the cursor show, and follow it.
TEST(Renderer, ShortTerminalShowsTheRowsAroundTheCursor) {
    Rig rig({10, 80, true, true});
    Display d = menu();
    // Puts the row's number near its right end, so that the top row shown can be read off the
    // emulator.
    for (int r = 0; r < rows; ++r) d.text(r, 76, std::to_string(r));
    rig.draw(d);
    EXPECT_TRUE(rig.shows(d));
    VTermScreenCell first = rig.e.cell(0, 76);
    EXPECT_EQ(first.chars[0], uint32_t('1')) << "row 13 first of 10 rows that end with the cursor's row 22";
    d.cursor_row = 2;
    rig.draw(d);
    EXPECT_EQ(rig.e.cell(0, 76).chars[0], uint32_t('2')) << "row 2 on top once the cursor is there";
}

TEST(Renderer, NarrowTerminalIsClipped) {
    Rig rig({25, 30, true, true});
    Display d = menu();
    // The menu's cursor column, 44, lies outside the 30 columns, so the check wants the cursor at
    // 29.
    rig.draw(d);
    EXPECT_TRUE(rig.shows(d));
}

TEST(Renderer, ForgettingPaintsEverythingAgain) {
    Rig rig;
    Display d = menu();
    rig.draw(d);
    // Changes text, colours and cursor behind the renderer's back. Without the renderer_forget()
    // below, drawing the same picture would write nothing and leave the scribble.
    rig.e.play("\x1b[31;44mscribbled over\x1b[10;10Hby someone else\x1b[?25l");
    vt::renderer_forget();
    std::string bytes = rig.draw(d);
    EXPECT_TRUE(rig.shows(d));
    EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
}

TEST(Renderer, ResizePaintsForTheNewSize) {
    Rig rig({25, 80, true, true});
    Display d = menu();
    rig.draw(d);
    vt::renderer_resize(25, 60);
    // An empty terminal of the new size, so that only a full painting can pass.
    Emulator smaller(25, 60, true);
    smaller.play(vt::renderer_draw(d.picture()));
    EXPECT_TRUE(shows(smaller, d, 25, 60));
}

// ---- cursor -------------------------------------------------------------------

struct CursorCase {
    uint16_t shape;
    const char* sequence;  // what the change must write, "" for nothing
    int vterm_shape;       // what the emulator then shows, 0 for no check
};

class RendererCursor : public testing::TestWithParam<CursorCase> {};

TEST_P(RendererCursor, ShapeAndVisibility) {
    Rig rig;
    Display d = menu();
    rig.draw(d);
    d.shape = GetParam().shape;
    // The first drawing has settled the screen, so this one holds the cursor change alone and can
    // be compared exactly.
    std::string bytes = rig.draw(d);
    EXPECT_EQ(bytes, GetParam().sequence);
    EXPECT_TRUE(rig.shows(d));
    if (GetParam().vterm_shape != 0) {
        EXPECT_EQ(rig.e.shape, GetParam().vterm_shape);
    }
}

// The shape's high part picks the style: 0 and 2 give the block, 3 and 5 the underline, and 0607h
// stays the terminal's own. The hidden flag wins: 2007h writes the hiding and no style, as the
// style could not be seen.
INSTANTIATE_TEST_SUITE_P(Shapes, RendererCursor,
                         testing::Values(CursorCase{0x0607, "", 0}, CursorCase{0x2607, "\x1b[?25l", 0},
                                         CursorCase{0x0007, "\x1b[1 q", VTERM_PROP_CURSORSHAPE_BLOCK},
                                         CursorCase{0x0207, "\x1b[1 q", VTERM_PROP_CURSORSHAPE_BLOCK},
                                         CursorCase{0x0307, "\x1b[3 q", VTERM_PROP_CURSORSHAPE_UNDERLINE},
                                         CursorCase{0x0507, "\x1b[3 q", VTERM_PROP_CURSORSHAPE_UNDERLINE},
                                         CursorCase{0x2007, "\x1b[?25l", 0}));

TEST(Renderer, TheTerminalsOwnStyleComesBackAndIsReported) {
    Rig rig;
    Display d = menu();
    d.shape = 0x0007;
    rig.draw(d);
    // The style counts as changed until the renderer itself has put it back with CSI 0 q, the
    // terminal's default.
    EXPECT_TRUE(vt::renderer_style_changed());
    d.shape = 0x0607;
    EXPECT_EQ(rig.draw(d), "\x1b[0 q");
    EXPECT_FALSE(vt::renderer_style_changed());
}

// While a screen is painted the cursor is off, so that it never wanders
// over it; an echo at the cursor is not worth the pair.
TEST(Renderer, AVisibleCursorIsHiddenWhileAScreenIsPainted) {
    Rig rig;
    Display d = intro();
    std::string bytes = rig.draw(d);
    EXPECT_EQ(bytes.substr(0, 6), "\x1b[?25l");
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "\x1b[?25h");
    d = menu();
    bytes = rig.draw(d);
    EXPECT_EQ(bytes.substr(0, 6), "\x1b[?25l");
    EXPECT_EQ(count(bytes, "\x1b[?25h"), 1u);
    EXPECT_TRUE(rig.shows(d));
    d.text(22, 44, "7");
    d.cursor_column = 45;
    // The glyph alone moves the cursor from 44 to 45, so neither a move nor a hiding is needed.
    EXPECT_EQ(rig.draw(d), "7");
}

TEST(Renderer, AHiddenCursorIsNotMoved) {
    Rig rig;
    Display d = menu();
    d.shape |= hidden;
    rig.draw(d);
    d.cursor_row = 3;
    d.cursor_column = 3;
    EXPECT_EQ(rig.draw(d), "");
}

TEST(Renderer, HandingOverPutsTheColoursBack) {
    Rig rig;
    Display d;
    d.text(3, 3, "status", 0x70);
    rig.draw(d);
    // The reversed text has left reverse video on; the second call finds nothing to undo.
    EXPECT_EQ(vt::renderer_release(), "\x1b[m");
    EXPECT_EQ(vt::renderer_release(), "");
}

// ---- byte economy -------------------------------------------------------------

TEST(RendererBytes, IdenticalRedrawWritesNothing) {
    Rig rig;
    Display d = menu();
    rig.draw(d);
    EXPECT_EQ(rig.draw(d), "");
    d.cursor_column = 10;
    std::string moved = rig.draw(d);
    // From column 44 to 10 is 34 to the left: 5 bytes, where CR and CSI 10C would take 6.
    EXPECT_EQ(moved, "\x1b[34D");
    EXPECT_TRUE(rig.shows(d));
}

TEST(RendererBytes, AFullScreenFromBlankIsNearTheLeast) {
    for (Display d : {menu(), intro()}) {
        Rig rig;
        Display blank;
        // Gets the first clearing of the terminal out of the way before the count begins.
        rig.draw(blank);
        size_t before = rig.e.wire_bytes;
        rig.draw(d);
        size_t used = rig.e.wire_bytes - before, least = least_bytes(d);
        EXPECT_LE(double(used), 1.15 * double(least)) << used << " bytes, at least " << least;
        EXPECT_TRUE(rig.shows(d));
    }
}

TEST(RendererBytes, TheMenuAfterTheIntroErasesOnce) {
    Rig rig;
    rig.draw(intro());
    size_t before = rig.e.wire_bytes;
    std::string bytes = rig.draw(menu());
    EXPECT_EQ(count(bytes, "\x1b[2J"), 1u);
    // The 4 is the length of CSI 2J, the one erasing that the menu may cost on top of its own
    // text.
    EXPECT_LE(double(rig.e.wire_bytes - before), 1.15 * double(least_bytes(menu()) + 4));
}

TEST(RendererBytes, SmallChangesCostLittle) {
    Rig rig;
    Display d = menu();
    rig.draw(d);
    d.text(22, 44, "5");
    d.cursor_column = 45;
    EXPECT_EQ(rig.draw(d), "5") << "typed where the cursor stands";
    d.text(22, 44, " ");
    d.cursor_column = 44;
    // The cursor stands at 45: a step back, a blank and a step back would be 3 bytes, so the limit
    // of 6 leaves room for other short ways.
    std::string erased = rig.draw(d);
    EXPECT_LE(erased.size(), 6u);
    EXPECT_EQ(count(erased, "\x1b[2J"), 0u);
    EXPECT_TRUE(rig.shows(d));
}

TEST(RendererBytes, TrailingBlanksAreErasedToTheLineEnd) {
    Rig rig;
    Display d;
    d.text(5, 0, std::string(80, 'x'));
    d.text(6, 0, std::string(79, 'y'));
    rig.draw(d);
    d.text(5, 2, std::string(78, ' '));
    std::string bytes = rig.draw(d);
    EXPECT_EQ(count(bytes, "\x1b[K"), 1u);
    // Moving there with CSI 6;3H takes 6 bytes and CSI K takes 3, so 9, against 78 blanks
    // rewritten.
    EXPECT_LT(bytes.size(), 12u);
    EXPECT_TRUE(rig.shows(d));
    // If the renderer still believed in the old x, it would skip these cells and leave them blank.
    d.text(5, 0, std::string(80, 'x'));
    rig.draw(d);
    EXPECT_TRUE(rig.shows(d)) << "the erased cells are known to be blank";
}

TEST(RendererBytes, ColoursAreSetOnlyWhenTheyChange) {
    Rig rig;
    Display d;
    d.text(2, 0, std::string(80, '=') , 0x1F);
    d.text(3, 0, std::string(80, '-'), 0x1F);
    d.text(4, 0, "plain");
    std::string bytes = rig.draw(d);
    // None of the text has an 'm', so each one found ends a colour sequence. The row of '-' starts
    // in the colour of the row before and needs none.
    EXPECT_EQ(count(bytes, "m"), 3u) << "reset, white on blue, and back";
    EXPECT_TRUE(rig.shows(d));
}

TEST(RendererBytes, GapsAreSkippedByTheShortestMove) {
    Rig rig;
    Display blank;
    rig.draw(blank);
    Display d;
    d.text(0, 0, "a b");
    d.text(0, 40, "c");
    d.text(1, 0, "d");
    std::string bytes = rig.draw(d);
    // The blank costs 1 byte against 3 for CSI C; from column 3 to 40, CSI 37C costs 5 against 37
    // blanks; LF also returns to column 0 here, so one byte reaches the place of 'd'.
    EXPECT_EQ(bytes, "\x1b[Ha b\x1b[37Cc\nd") << "a blank rewritten, 37 skipped, next row";
}

}  // namespace
