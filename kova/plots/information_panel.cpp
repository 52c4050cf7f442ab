// The information panel of a plot page.
#include "kova/plots/information_panel.hpp"

#include <algorithm>
#include <ostream>
#include <string>

#include "foundations/plots/postscript.hpp"
#include "foundations/text/format.hpp"

namespace kova {

using foundations::escape_postscript_string;
using foundations::Format;

namespace {

// Writes x and y in inches followed by a PostScript operator.
const Format position_line("(1x, f10.4, ' inch ', f10.4, ' inch ', a)");
const Format text_line("(1x, a)");

// One column of the panel: its x, its indented x and the running y.
struct Column {
    std::ostream& out;
    double x;
    double y;
    void move(double at_x, double at_y) { position_line.write(out, {at_x, at_y, "moveto"}); }
    // Each move goes 0.13 inch down. next_line returns to the column's x, and indented_line to 0.1
    // inch right of it. Text is written separately, after the move.
    void next_line() {
        y -= 0.13;
        move(x, y);
    }
    void indented_line() {
        y -= 0.13;
        move(x + 0.1, y);
    }
    void text(const std::string& line) { text_line.write(out, {line}); }
};

}  // namespace

// Writes the section label below the drawing, then the title above it, then two columns of text.
// ylo and yhi are plot coordinates, which are turned into inches through the page's scale and
// centres.
void putinf(std::ostream& out, const State& state, const PagePlacement& page, real value, int axis, real ylo,
            real yhi) {
    // A transfer-function type of 1 or more selects the a/b/c axis label in the 12-point font;
    // otherwise the label follows the search type.
    const bool tfun = state.tfuncn.tftype >= 1;
    const std::string& type = state.angtyp.srchty;
    // The label goes 0.6 inch below the drawing but no lower than 2.2 inches, which keeps it above
    // the panel starting at 2.0. Example: a drawing bottom at 2.5 inches gives 1.9, which is
    // raised to 2.2.
    const double label_y = std::max(2.2, static_cast<double>((ylo - page.data_centre_y) * page.scale) - 0.6 + page.page_centre_y);
    position_line.write(out, {1.2, label_y, "moveto"});
    text_line.write(out, {tfun ? "12 TRfont" : "10 Sfont"});
    static constexpr std::array<const char*, 3> axes = {"a", "b", "c"};
    static constexpr std::array<const char*, 3> polar_names = {"j", "y", "k"};
    // axis is clamped to 1..3 before indexing the name tables.
    const auto a = static_cast<std::size_t>(std::clamp(axis, 1, 3) - 1);
    // With no transfer function and a search type other than P or E, no label text is written
    // after the move.
    if (tfun) {
        static const Format label("(1x, '(', a, ' =', f7.3, ') show')");
        label.write(out, {axes[a], static_cast<double>(value)});
    } else if (type == "P") {
        static const Format label("(1x, '(', a, ' =', f7.2, ') show')");
        label.write(out, {polar_names[a], static_cast<double>(value)});
    } else if (type == "E") {
        static const Format label("(1x, '(q', i1, ' =', f7.2, ') show')");
        label.write(out, {axis, static_cast<double>(value)});
    }
    text_line.write(out, {"10 TRfont"});
    // The title goes 0.8 inch above the drawing, capped at 10.5 inches.
    const double title_y = std::min(10.5, static_cast<double>((yhi - page.data_centre_y) * page.scale) + 0.8 + page.page_centre_y);
    position_line.write(out, {static_cast<double>(page.page_centre_x), title_y, "moveto"});
    static const Format title("(1x, '(', a, ') cshow')");
    // The title is cut or padded to 100 characters and escaped before it goes inside the
    // PostScript string.
    std::string title_text = state.lunits.title.substr(0, std::min<std::size_t>(100, state.lunits.title.size()));
    title_text.resize(100, ' ');
    title.write(out, {escape_postscript_string(title_text)});

    static const Format named("(1x, '(', a, ' : ', a, ') show')");
    static const Format cell("(1x, '(', a, ' : ', 6f7.2, ') show')");
    static const Format cutoff("(1x, '(', a, ' : ', 3f8.2, ') show')");
    // The first column starts at (1.2, 2.0). Its y changes only through next_line and
    // indented_line, so each entry's height depends on how many moves come before it.
    Column first{out, 1.2, 2.0};
    first.move(1.2, 2.0);
    first.text("(Search Information :) show");
    first.text("8 TRfont");
    first.next_line();
    static const Format search_angle("(1x, '(Search Angle : ', a, ', Convention : ', a, ') show')");
    // Only the E and P search types get this line; for any other type the next move follows at
    // once.
    if (type == "E") search_angle.write(out, {"Euler", state.angtyp.eulcon});
    if (type == "P") search_angle.write(out, {"Polar", state.angtyp.polcon});
    first.next_line();
    first.text("(Search Limits :) show");
    first.text("8 Cfont");
    static const Format limits("(1x, '(Angle ', i1, ' : ', 3f7.2, i3, ') show')");
    // One indented line for each of the three angles: start, end, step and grid count.
    for (int k = 1; k <= 3; ++k) {
        const auto& m = state.slimtz.slim[static_cast<std::size_t>(k - 1)];
        first.indented_line();
        limits.write(out, {k, static_cast<double>(m[0]), static_cast<double>(m[1]), static_cast<double>(m[2]),
                           state.slimtz.ngrid[static_cast<std::size_t>(k - 1)]});
    }
    first.next_line();
    static const Format average("(1x, '(Avg., Sd  : ', 2f8.2, ') show')");
    average.write(out, {static_cast<double>(state.miscel.mapavg), static_cast<double>(state.miscel.mapsd)});
    first.next_line();
    static const Format extremes("(1x, '(Min., Max : ', 2f8.2, ') show')");
    extremes.write(out, {static_cast<double>(state.miscel.mapmin), static_cast<double>(state.miscel.mapmax)});
    first.text("8 TRfont");
    first.next_line();
    static const Format radius("(1x, '(Radius : ', f6.1, 'A, IGEVAL : ', i1, ') show')");
    radius.write(out, {static_cast<double>(state.slimtz.radius), state.geegee.gtype});
    first.next_line();
    static const Format resolution("(1x, '(Resolution : ', f6.2, ' - ', f6.2, 'A) show')");
    resolution.write(out, {static_cast<double>(state.acryst.dmax), static_cast<double>(state.acryst.dmin)});
    first.next_line();
    static const Format orthogonal("(1x, '(Orthogonalization : ', a, ') show')");
    orthogonal.write(out, {state.angtyp.orthcd});
    first.next_line();
    first.text(state.cntrol.iorig ? "(Origin is removed) show" : "(Origin is not removed) show");
    first.next_line();
    // A FIT file is named in preference to the OBS file; with neither flag set, nothing is
    // written.
    if (state.fitfit.afit) {
        named.write(out, {"A FIT File", escape_postscript_string(state.fitfit.afitnm)});
    } else if (state.cntrol.iaobs) {
        named.write(out, {"A OBS File", escape_postscript_string(state.acryst.file)});
    }

    // An imported map omits both cutoff lines and the Rcutoff line.
    const bool imported = state.fitfit.impmap != 0;
    // The first slot is left empty for the label, which the caller sets before writing.
    auto cell_values = [](const foundations::CellValues& c) {
        return std::array<foundations::FormatValue, 7>{"", static_cast<double>(c[0]), static_cast<double>(c[1]),
                                                       static_cast<double>(c[2]), static_cast<double>(c[3]),
                                                       static_cast<double>(c[4]), static_cast<double>(c[5])};
    };
    // The second column starts a little lower than the first, at (4.8, 1.87).
    Column second{out, 4.8, 1.87};
    second.move(4.8, 1.87);
    auto a_cell = cell_values(state.celdim.cell[0]);
    a_cell[0] = "A Cell";
    cell.write(out, a_cell);
    if (!imported) {
        second.next_line();
        cutoff.write(out, {"A Cutoff", static_cast<double>(state.acryst.sigcut), static_cast<double>(state.acryst.fmin),
                           static_cast<double>(state.acryst.fmax)});
    }
    second.next_line();
    static const Format reflections("(1x, '(No. of Refl. : ', i9, ') show')");
    reflections.write(out, {state.acryst.nrefin});
    second.next_line();
    // A cross search shows crystal B's cell and cutoffs; a self-rotation search shows only its
    // note.
    const bool cross = state.cntrol.icros != 0;
    if (cross) {
        auto b_cell = cell_values(state.celdim.cell[1]);
        b_cell[0] = "B Cell";
        cell.write(out, b_cell);
        if (!imported) {
            second.next_line();
            cutoff.write(out, {"B Cutoff", static_cast<double>(state.bcryst.sigcut),
                               static_cast<double>(state.bcryst.fmin), static_cast<double>(state.bcryst.fmax)});
        }
        second.next_line();
    } else {
        second.text("(Self-Rotation Search) show");
        second.next_line();
    }
    static const Format large_cut("(1x, '(Cutoff : ', f5.2, ') show')");
    large_cut.write(out, {static_cast<double>(state.slimtz.bigcut)});
    second.next_line();
    static const Format large_terms("(1x, '(No. of large terms : ', i9, ') show')");
    large_terms.write(out, {state.bcryst.nbigin});
    if (!imported) {
        second.next_line();
        static const Format rcut("(1x, '(Rcutoff : ', 2f8.1, ') show')");
        rcut.write(out, {static_cast<double>(state.slimtz.rcutlo), static_cast<double>(state.slimtz.rcuthi)});
    }
    second.next_line();
    second.text("(Contour Levels: ) show");
    second.text("8 Cfont");
    static const Format contour("(1x, '(Contour # ', i1, ' : ', 3f7.1, i3, ') show')");
    // One indented line per level set. When contur calls this after ckcont, the values shown are
    // map values, because ckcont has already converted them in place.
    for (int t = 0; t < state.contor.nlset; ++t) {
        const auto& level = state.contor.level[static_cast<std::size_t>(t)];
        second.indented_line();
        contour.write(out, {t + 1, static_cast<double>(level[0]), static_cast<double>(level[1]),
                            static_cast<double>(level[2]), state.contor.lstyle[static_cast<std::size_t>(t)]});
    }
    second.next_line();
    second.text("8 TRfont");
    // B's file is named only in a cross search, with the FIT file again taking precedence.
    if (cross) {
        if (state.fitfit.bfit) {
            named.write(out, {"B FIT File", escape_postscript_string(state.fitfit.bfitnm)});
        } else if (state.cntrol.ibobs) {
            named.write(out, {"B OBS File", escape_postscript_string(state.bcryst.file)});
        }
    }
}

}  // namespace kova
