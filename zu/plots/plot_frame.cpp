// The prologue, the frame and the net of zu's section pages.
#include "zu/plots/plot_frame.hpp"

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "foundations/plots/postscript.hpp"
#include "foundations/text/format.hpp"

namespace zu {

using foundations::Format;

namespace {

// Absolute positions in inches to four decimals, followed by the operator words.
const Format position_line("(1x,f10.4,' inch ',f10.4,' inch ',a)");
// Relative moves in the current user units, without the inch word, used for ticks and label
// offsets.
const Format vector_line("(1x,f10.5,' ',f10.5,' ',a)");
// The across axis's turn in degrees, always written after a gsave so that the matching grestore
// undoes it.
const Format rotation_line("(1x,f8.2,' rotate')");
// A tick value in parentheses, as a PostScript string, followed by the show word.
const Format value_label("(1x,'(',f6.3,')',1x,a)");
const Format text_line("(1x,a)");

constexpr std::array<const char*, 3> axis_letters = {"(x)", "(y)", "(z)"};

// An axis number outside 1..3 falls back to x rather than indexing past the table.
const char* axis_name(int axis) { return axis_letters[static_cast<std::size_t>((axis >= 1 && axis <= 3 ? axis : 1) - 1)]; }

void write_position(std::ostream& out, const std::array<double, 2>& at, const char* word) {
    position_line.write(out, {at[0], at[1], word});
}

void write_vector(std::ostream& out, double dx, double dy, const char* word) { vector_line.write(out, {dx, dy, word}); }

// Edge length in inches, which tick_intervals turns into a tick count.
double distance(const std::array<double, 2>& p, const std::array<double, 2>& q) {
    return std::hypot(q[0] - p[0], q[1] - p[1]);
}

}  // namespace

// Column 1 is the axis start, and fractional columns give tick positions between grid points:
// start 0 and step 0.05 put column 6 at 0.25 and column 5.5 at 0.225.
double SectionFrame::across_value(double column) const {
    const auto m = static_cast<std::size_t>(across - 1);
    return static_cast<double>(start[m]) + (column - 1.0) * static_cast<double>(step[m]);
}

double SectionFrame::down_value(double row) const {
    const auto m = static_cast<std::size_t>(down - 1);
    return static_cast<double>(start[m]) + (row - 1.0) * static_cast<double>(step[m]);
}

// cell[section + 2] is the cell angle of the section axis: gamma for section 3. Gamma 120 with 40
// A edges gives theta 30, e11 = 34.64, e21 = 20 and e22 = -40. The vectors (34.64, 20) and (0,
// -40) meet at 120 degrees, so the page keeps the cell's true angle.
void set_plot_axes(SectionFrame& frame, const std::array<real, 6>& cell) {
    const double angle = cell[static_cast<std::size_t>(frame.section + 2)];
    frame.rotation = static_cast<real>(angle - 90.0);
    // An exact right angle keeps the across axis exactly level.
    const double theta = (angle - 90.0) * std::numbers::pi / 180.0;
    const double cos_theta = angle == 90.0 ? 1.0 : std::cos(theta);
    const double sin_theta = angle == 90.0 ? 0.0 : std::sin(theta);
    const double e_across = cell[static_cast<std::size_t>(frame.across - 1)];
    const double e_down = cell[static_cast<std::size_t>(frame.down - 1)];
    frame.e11 = static_cast<real>(e_across * cos_theta);
    frame.e21 = static_cast<real>(e_across * sin_theta);
    // Because e22 is negative, down values grow downwards on the page, and the first row lies at
    // the top.
    frame.e22 = static_cast<real>(-e_down);
}

// Maps fractions to Angstrom with the plot axes, moves the data centre onto the page centre and
// scales Angstrom to inches. With scale 0.1, a point 10 A right of the data centre lies 1 inch
// right of the page centre.
std::array<double, 2> page_point(const SectionFrame& frame, const plotss& page, double a, double b) {
    return {page.page_centre_x + (a * frame.e11 - page.data_centre_x) * page.scale,
            page.page_centre_y + (a * frame.e21 + b * frame.e22 - page.data_centre_y) * page.scale};
}

void psinit(int mode, std::ostream& out, std::string_view version, std::string_view title) {
    foundations::PrologueVariant variant;
    variant.version_columns = 21;
    variant.italic_font = true;
    variant.one_line_simbla = true;
    foundations::psinit(mode, out, version, title, variant);
}

// Longer edges get more ticks: an edge of 3 inches gets 10 intervals, one of 0.8 inches gets 4.
int tick_intervals(double length) {
    if (length >= 4.0) return 20;
    if (length >= 2.0) return 10;
    if (length >= 1.5) return 8;
    if (length >= 1.0) return 6;
    return 4;
}

// Returns the tick counts so that stnett, called afterwards with the same frame and page, puts its
// net lines through the same ticks.
TickIntervals border(std::ostream& out, const SectionFrame& frame, const plotss& page) {
    TickIntervals ticks;
    const auto at = [&](double column, double row) {
        return page_point(frame, page, frame.across_value(column), frame.down_value(row));
    };
    text_line.write(out, {"0.5 setlinewidth 6 TRfont"});

    // The row edges, their ticks turned with the across axis, and the across name.
    const auto top_left = at(frame.first_column, frame.first_row);
    const auto top_right = at(frame.last_column, frame.first_row);
    write_position(out, top_left, "moveto");
    write_position(out, top_right, "lineto");
    // Both row edges are the same vector moved by whole rows, so the top one's length sets the
    // count for both.
    ticks.across = tick_intervals(distance(top_left, top_right));
    write_position(out, at(frame.first_column, frame.last_row), "moveto");
    write_position(out, at(frame.last_column, frame.last_row), "lineto");
    const int ncol = frame.columns();
    // The first row is at the top, so its ticks point up (+7) and the last row's point down. The
    // rotation turns them square to the across axis.
    for (const bool first_row : {true, false}) {
        const double sign = first_row ? 1.0 : -1.0;
        const int row = first_row ? frame.first_row : frame.last_row;
        // ticks.across + 1 positions, so both corners get a tick.
        for (int i = 1; i <= ticks.across + 1; ++i) {
            // Spreads the ticks evenly over the region: first column 1, 21 columns and 10
            // intervals put tick 3 at column 1 + 2/10 * 20 = 5.
            const double column =
                frame.first_column + static_cast<double>(i - 1) / ticks.across * static_cast<double>(ncol - 1);
            const double a = frame.across_value(column);
            write_position(out, page_point(frame, page, a, frame.down_value(row)), "moveto gsave");
            rotation_line.write(out, {frame.rotation});
            // Odd ticks, both ends included, are long and labelled, and even ones are short and
            // bare. A top label sits 10 units above its edge, while a bottom one sits 17 below,
            // leaving room for the text height.
            if (i % 2 == 1) {
                write_vector(out, 0.0, 7.0 * sign, "rlineto");
                write_vector(out, 0.0, first_row ? 3.0 : -10.0, "rmoveto");
                value_label.write(out, {a, "cshow stroke grestore"});
            } else {
                write_vector(out, 0.0, 4.0 * sign, "rlineto stroke grestore");
            }
        }
    }
    text_line.write(out, {"stroke"});
    // The across name sits 24 units beyond the midpoint of the top edge, turned like the ticks.
    write_position(out, at((frame.first_column + frame.last_column) / 2, frame.first_row), "moveto gsave");
    rotation_line.write(out, {frame.rotation});
    write_vector(out, 0.0, 24.0, "rmoveto");
    text_line.write(out, {"/Times-BoldItalic findfont 16 scalefont setfont"});
    text_line.write(out, {std::string(axis_name(frame.across)) + " show stroke grestore"});

    // The column edges, their ticks and the down name.
    const auto bottom_left = at(frame.first_column, frame.last_row);
    write_position(out, top_left, "moveto");
    write_position(out, bottom_left, "lineto");
    // The left edge sets the count for both column edges, which have equal length.
    ticks.down = tick_intervals(distance(top_left, bottom_left));
    write_position(out, top_right, "moveto");
    write_position(out, at(frame.last_column, frame.last_row), "lineto");
    const int nrow = frame.rows();
    // The down axis is vertical on the page, so these ticks need no rotation. On the left edge
    // they point left with right-aligned labels, and on the right edge they point right.
    for (const bool first_column : {true, false}) {
        const double sign = first_column ? -1.0 : 1.0;
        const int column = first_column ? frame.first_column : frame.last_column;
        for (int i = 1; i <= ticks.down + 1; ++i) {
            // Same even spread as the across ticks, over rows: 21 rows and 10 intervals put tick 3
            // at row 5.
            const double row = frame.first_row + static_cast<double>(i - 1) / ticks.down * static_cast<double>(nrow - 1);
            const double b = frame.down_value(row);
            write_position(out, page_point(frame, page, frame.across_value(column), b), "moveto");
            if (i % 2 == 1) {
                write_vector(out, 7.0 * sign, 0.0, "rlineto");
                write_vector(out, 3.0 * sign, -2.0, "rmoveto");
                value_label.write(out, {b, first_column ? "rshow" : "show"});
            } else {
                write_vector(out, 4.0 * sign, 0.0, "rlineto");
            }
        }
    }
    text_line.write(out, {"stroke"});
    write_position(out, at(frame.first_column, (frame.first_row + frame.last_row) / 2), "moveto");
    // The down name goes 44 units left of the left edge's middle, beyond its right-aligned labels.
    write_vector(out, -44.0, 0.0, "rmoveto gsave");
    text_line.write(out, {"/Times-BoldItalic findfont 16 scalefont setfont"});
    text_line.write(out, {std::string(axis_name(frame.down)) + " show stroke grestore"});
    return ticks;
}

// Lines run only through ticks 1 to count - 1, leaving the edges that border drew; with a count
// below 2, nothing is drawn along that axis. The thin dashed style is set after a gsave, so the
// closing grestore restores width and dash.
void stnett(std::ostream& out, const SectionFrame& frame, const plotss& page, const TickIntervals& ticks) {
    text_line.write(out, {"gsave 0.1 setlinewidth [1 2] 0 setdash"});
    const double top = frame.down_value(frame.first_row);
    const double bottom = frame.down_value(frame.last_row);
    // Each of these lines keeps one across value and runs from the top row to the bottom row,
    // parallel to the down axis.
    for (int i = 1; i <= ticks.across - 1; ++i) {
        const double a = frame.across_value(frame.first_column + static_cast<double>(i) / ticks.across *
                                                                     static_cast<double>(frame.columns() - 1));
        write_position(out, page_point(frame, page, a, top), "moveto");
        write_position(out, page_point(frame, page, a, bottom), "lineto");
    }
    text_line.write(out, {"stroke"});
    const double left = frame.across_value(frame.first_column);
    const double right = frame.across_value(frame.last_column);
    for (int i = 1; i <= ticks.down - 1; ++i) {
        const double b = frame.down_value(frame.first_row + static_cast<double>(i) / ticks.down *
                                                                static_cast<double>(frame.rows() - 1));
        write_position(out, page_point(frame, page, left, b), "moveto");
        write_position(out, page_point(frame, page, right, b), "lineto");
    }
    text_line.write(out, {"stroke"});
    text_line.write(out, {"grestore"});
}

}  // namespace zu
