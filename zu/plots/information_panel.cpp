// zu's information panel.
#include "zu/plots/information_panel.hpp"

#include <algorithm>
#include <ostream>
#include <string>

#include "foundations/plots/postscript.hpp"
#include "foundations/text/format.hpp"

namespace zu {

using foundations::escape_postscript_string;
using foundations::Format;

namespace {

// Writes the PostScript text of the information panel under a contour page. It places the section
// label below the plot and the title above it, both from the plot's scaled extent, then
// fixed-position blocks of search limits, map statistics, data settings and cell. The panel ends
// with one line per level set. panel_levels copies levels and styles from contor, and contur then
// replaces the levels with the plan's converted values before calling putinf. Positions are in
// inches, written as moveto lines through move.
const Format position_line("(1x,f10.4,' inch ',f10.4,' inch ',a)");
const Format text_line("(1x,a)");

void move(std::ostream& out, double x, double y) { position_line.write(out, {x, y, "moveto"}); }

// Indexed by axis number minus one.
constexpr std::array<const char*, 3> axis_letters = {"x", "y", "z"};

}  // namespace

PanelLevels panel_levels(const contor& levels) {
    PanelLevels panel;
    // The count is clamped to 0..MAXLVL so that putinf never reads past the arrays.
    panel.count = std::clamp(levels.nlset, 0, MAXLVL);
    panel.level = levels.level;
    panel.style = levels.lstyle;
    return panel;
}

void putinf(std::ostream& out, const State& state, int ifun, real value, int axis, real ylo, real yhi,
            std::string_view name, const PanelLevels& levels) {
    const plotss& page = state.plotss;
    const slimtz& limits = state.slimtz;
    const obsdat& data = state.obsdat;
    // The label goes 0.6 inch below the plot's lowest point, but never below 2.2, so it stays
    // above the block starting at 2.0. For example, an offset of -10 at scale 0.35 gives -3.5 -
    // 0.6 + 6.2 = 2.1, which is raised to 2.2.
    move(out, 1.2, std::max(2.2, static_cast<double>((ylo - page.data_centre_y) * page.scale) - 0.6 + page.page_centre_y));
    text_line.write(out, {"/Times-Bold findfont 12 scalefont setfont"});
    // An axis outside 1..3 gets no label.
    if (axis >= 1 && axis <= 3) {
        static const Format section_label("(1x,'(',a,' =',f6.3,') show')");
        section_label.write(out, {axis_letters[static_cast<std::size_t>(axis - 1)], value});
    }
    text_line.write(out, {"10 TRfont"});
    move(out, page.page_centre_x,
         std::min(10.5, static_cast<double>((yhi - page.data_centre_y) * page.scale) + 0.8 + page.page_centre_y));
    const std::string& title = state.lunits.title;
    static const Format title_line("(1x,'(',a,') cshow')");
    // The title is cut to 100 characters and escaped so that it stays one PostScript string.
    title_line.write(out, {escape_postscript_string(std::string_view(title).substr(0, std::min<std::size_t>(100, title.size())))});

    move(out, 1.2, 2.0);
    text_line.write(out, {"(Search Information :) show"});
    text_line.write(out, {"8 TRfont"});
    move(out, 1.2, 1.87);
    static const Format function_line("(1x,'(Search Function : ',a,') show')");
    function_line.write(out, {std::string(name)});
    move(out, 1.2, 1.74);
    text_line.write(out, {"(Search Limits :) show"});
    text_line.write(out, {"8 Cfont"});
    static const Format limits_line("(1x,'(',a,' : ',3f9.5,i4,') show')");
    for (int k = 1; k <= 3; ++k) {
        const auto m = static_cast<std::size_t>(k - 1);
        move(out, 1.3, 1.74 - 0.13 * k);
        limits_line.write(out, {axis_letters[m], limits.slim[m][0], limits.slim[m][1], limits.slim[m][2], limits.ngrid[m]});
    }
    // ifun is clamped to 1..7, as in ckcont, to pick the same function's statistics.
    const auto f = static_cast<std::size_t>(std::clamp(ifun, 1, 7) - 1);
    move(out, 1.2, 1.22);
    static const Format mean_line("(1x,'(Avg., Sd  : ',2f8.2,') show')");
    mean_line.write(out, {limits.map_mean[f], limits.map_sd[f]});
    move(out, 1.2, 1.09);
    static const Format range_line("(1x,'(Min., Max : ',2f8.2,') show')");
    range_line.write(out, {limits.map_min[f], limits.map_max[f]});

    text_line.write(out, {"8 TRfont"});
    move(out, 1.2, 0.96);
    static const Format resolution_line("(1x,'(Resolution : ',f6.2,' - ',f6.2,'A) show')");
    // dmax is printed first, then dmin.
    resolution_line.write(out, {data.dmax, data.dmin});
    move(out, 1.2, 0.83);
    static const Format orthogonalisation_line("(1x,'(Orthogonalization : ',a,') show')");
    orthogonalisation_line.write(out, {state.angtip.orthcd});
    move(out, 1.2, 0.70);
    static const Format named_line("(1x,'(',a,' : ',a,') show')");
    std::string file = data.file;
    // The file name is padded or cut to file_name_length before escaping.
    file.resize(file_name_length, ' ');
    named_line.write(out, {"Fobs File", escape_postscript_string(file)});

    move(out, 4.8, 1.87);
    static const Format cell_line("(1x,'(',a,' : ',6f7.2,') show')");
    const auto& cell = state.celdim.cell;
    cell_line.write(out, {"Cell", cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]});
    move(out, 4.8, 1.74);
    static const Format rejection_line("(1x,'(',a,' : ',3f8.2,') show')");
    rejection_line.write(out, {"F Rejection", data.sigcut, data.fmin, data.fmax});
    move(out, 4.8, 1.61);
    static const Format large_line("(1x,'(No. of large terms : ',i9,') show')");
    large_line.write(out, {data.nrefin});
    move(out, 4.8, 1.48);
    static const Format cutoff_line("(1x,'(Cutoff : ',f5.2,') show')");
    cutoff_line.write(out, {data.bigcut});
    move(out, 4.8, 1.35);
    text_line.write(out, {"(Contour Levels: ) show"});
    text_line.write(out, {"8 Cfont"});
    static const Format level_line("(1x,'(Contour # ',i1,' : ',3f7.1,i3,') show')");
    // Level sets follow in the right column, each 0.13 inch lower, starting at 1.22.
    for (int t = 1; t <= std::clamp(levels.count, 0, MAXLVL); ++t) {
        const auto s = static_cast<std::size_t>(t - 1);
        move(out, 4.9, 1.35 - 0.13 * t);
        level_line.write(out, {t, levels.level[s][0], levels.level[s][1], levels.level[s][2], levels.style[s]});
    }
}

}  // namespace zu
