// Page positions of a section and its coordinate net.
#include "kova/plots/section_page.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <ostream>

#include "foundations/numerics/rotation.hpp"
#include "foundations/text/format.hpp"

namespace kova {

using foundations::Format;

namespace {

// Grid points count from 1 and angles from 1..3. With start 0 and step 5, point k = 4 of that
// angle has value 15.
real grid_value(const SectionGrid& grid, int angle, int k) {
    const auto m = static_cast<std::size_t>(angle - 1);
    return grid.start[m] + static_cast<real>(k - 1) * grid.step[m];
}

int grid_count(const SectionGrid& grid, int angle) { return grid.ngrid[static_cast<std::size_t>(angle - 1)]; }

// One family of net lines: constant `held` angle, running over the grid values of `running`.
void net_lines(std::ostream& out, const SectionGrid& grid, const PagePlacement& page, int interval, bool held_is_across) {
    // Each kept grid value of the held angle gives one line. Its points are placed through
    // plot_coordinates and then page_position, and written as PostScript moveto/lineto.
    static const Format point_line("(1x, f10.4, ' inch ', f10.4, ' inch ', a)");
    static const Format word_line("(1x, a)");
    const int held = held_is_across ? grid.across : grid.down;
    const int running = held_is_across ? grid.down : grid.across;
    const int running_count = grid_count(grid, running);
    // Only polar, non-translation maps bend lines of constant angle. There every grid point is
    // visited and each line is stroked on its own. Straight lines need just their two ends.
    const bool curved = grid.polar && !grid.tfun;
    for (int i = 1; i <= grid_count(grid, held); ++i) {
        // Keeps i = 1, 1 + interval, 1 + 2·interval and so on: with interval 3 that is 1, 4, 7.
        // With interval 1 both sides are 0, so every line is kept.
        if (i % interval != 1 % interval) continue;
        const real fixed = grid_value(grid, held, i);
        for (int j = 1; j <= running_count; ++j) {
            // On a straight line only j = 1 (moveto) and the last point (lineto) are written.
            if (!curved && j != 1 && j != running_count) continue;
            const real moving = grid_value(grid, running, j);
            // plot_coordinates takes the across value first, so the held value leads only when the
            // held angle is the across angle.
            const auto uv = held_is_across ? plot_coordinates(grid, fixed, moving) : plot_coordinates(grid, moving, fixed);
            const auto xy = page_position(page, uv);
            point_line.write(out, {static_cast<double>(xy[0]), static_cast<double>(xy[1]), j == 1 ? "moveto" : "lineto"});
        }
        if (curved) word_line.write(out, {"stroke"});
    }
    // For straight nets all lines of the family share one stroke.
    if (!curved) word_line.write(out, {"stroke"});
}

}  // namespace

// Translation maps scale grid fractions by the grid counts: a = 0.25 with 40 across points gives u
// = 10. Polar maps use the stereographic projection in the grid's convention. Any other map uses
// the angles unchanged.
std::array<real, 2> plot_coordinates(const SectionGrid& grid, real a, real b) {
    if (grid.tfun) {
        return {a * static_cast<real>(grid_count(grid, grid.across)), b * static_cast<real>(grid_count(grid, grid.down))};
    }
    if (grid.polar) {
        std::array<real, 2> uv{};
        foundations::stproj(a, b, uv[0], uv[1], grid.polar_convention);
        return uv;
    }
    return {a, b};
}

// Linear map around the data centre. With page centre 4.25, data centre 0 and scale 2, u = 1 lands
// at x = 6.25 inches.
std::array<real, 2> page_position(const PagePlacement& page, const std::array<real, 2>& uv) {
    return {page.page_centre_x + (uv[0] - page.data_centre_x) * page.scale,
            page.page_centre_y + (uv[1] - page.data_centre_y) * page.scale};
}

void stnett(std::ostream& out, const SectionGrid& grid, const PagePlacement& page, int interval) {
    static const Format word_line("(1x, a)");
    // The thin dashed style lives inside gsave/grestore, so it does not carry over into the frame
    // or contours drawn after the net.
    word_line.write(out, {"gsave 0.1 setlinewidth [1 2] 0 setdash"});
    // Lines of constant across value come first, then lines of constant down value.
    net_lines(out, grid, page, interval, true);
    net_lines(out, grid, page, interval, false);
    word_line.write(out, {"grestore"});
}

}  // namespace kova

namespace kova {

namespace {

// Formats shared by the frame drawing below. Positions are in inches; vectors are in points,
// relative to the current point.
const Format position_line("(1x, f10.4, ' inch ', f10.4, ' inch ', a)");
const Format vector_line("(1x, f10.5, ' ', f10.5, ' ', a)");
const Format text_line("(1x, a)");
const Format value_line("(1x, f7.2)");

using Vector = std::array<double, 2>;

double length_of(const Vector& v) { return std::hypot(v[0], v[1]); }

Vector scaled_to(const Vector& v, double length) {
    // Divides by the length. Both callers first skip vectors no longer than about 0.1 point, so
    // the divisor is not near zero there.
    const double factor = length / length_of(v);
    return {v[0] * factor, v[1] * factor};
}

// Direction of a vector in degrees, 0 to 360.
double direction_of(const Vector& v) {
    // atan2 gives (-180, 180]; negatives are moved up, so (0, -1) gives -90 and then 270.
    double t = std::atan2(v[1], v[0]) * 180.0 / std::numbers::pi;
    if (t < 0) t += 360.0;
    return t;
}

// Page position of the across value a and down value b.
std::array<real, 2> page_of(const SectionGrid& grid, const PagePlacement& page, real a, real b) {
    return page_position(page, plot_coordinates(grid, a, b));
}

// The vector in points from page position p to page position q.
Vector points_between(const std::array<real, 2>& p, const std::array<real, 2>& q) {
    // 72 points per inch, so a 0.1 inch step becomes 7.2 points.
    return {72.0 * (static_cast<double>(q[0]) - p[0]), 72.0 * (static_cast<double>(q[1]) - p[1])};
}

// On the edges of constant across value, a vector is turned to point away from the middle.
void away_from_middle(Vector& v, const std::array<real, 2>& at, const PagePlacement& page) {
    // The dot product with the offset from the page centre is negative when v points back toward
    // the middle; the vector is then reversed.
    if ((at[0] - page.page_centre_x) * v[0] + (at[1] - page.page_centre_y) * v[1] < 0) {
        v = {-v[0], -v[1]};
    }
}

void write_position(std::ostream& out, const std::array<real, 2>& at, const char* word) {
    position_line.write(out, {static_cast<double>(at[0]), static_cast<double>(at[1]), word});
}

// border numbers the edges 1 to 4 in the order (down, start), (down, end), (across, start),
// (across, end).
struct Edge {
    bool held_is_down;  ///< edges 1 and 2 hold the down angle at an end
    bool at_end;        ///< edges 2 and 4 hold the end value
};

void draw_edge(std::ostream& out, const SectionGrid& grid, const PagePlacement& page, int interval, int number,
               const Edge& edge, double offset) {
    const int held = edge.held_is_down ? grid.down : grid.across;
    const int running = edge.held_is_down ? grid.across : grid.down;
    const auto h = static_cast<std::size_t>(held - 1);
    const auto m = static_cast<std::size_t>(running - 1);
    const real held_value = edge.at_end ? grid.end[h] : grid.start[h];
    // A value offset beyond the edge, outside the grid, used only to find which way is outward on
    // the page.
    const real outward = held_value + static_cast<real>(edge.at_end ? offset : -offset);
    const bool polar = grid.polar && !grid.tfun;
    // On polar maps ticks are dropped on edge 1 when its start is below offset, and on edge 2 when
    // its end is above 180 - offset. There the outward step would pass 0 or 180. With start 2 and
    // offset 5, edge 1 gets no ticks.
    const bool no_ticks = polar && ((number == 1 && grid.start[h] < offset) ||
                                    (number == 2 && grid.end[h] > 180.0 - offset));
    auto place = [&](real held_at, real running_at) {
        return edge.held_is_down ? page_of(grid, page, running_at, held_at) : page_of(grid, page, held_at, running_at);
    };
    const int count = grid.ngrid[m];
    for (int k = 1; k <= count; ++k) {
        const real value = grid.start[m] + static_cast<real>(k - 1) * grid.step[m];
        const auto at = place(held_value, value);
        write_position(out, at, k == 1 ? "moveto" : "lineto");
        if (no_ticks) continue;
        // The tick follows the page direction from the edge point to the same running value at the
        // outward held value.
        Vector tick = points_between(at, place(outward, value));
        if (length_of(tick) < 0.1) continue;
        // Only edges that hold the across angle are forced to point away from the page centre.
        if (!edge.held_is_down) away_from_middle(tick, at, page);
        // Labels fall on k = 1, 1 + interval, and so on; for interval 2 that is k = 1, 3, 5.
        const bool labelled = (k - 1) % interval == 0;
        // Labelled ticks are 7 points long, the others 5.
        tick = scaled_to(tick, labelled ? 7.0 : 5.0);
        // currentpoint saves the edge point on the PostScript stack. The later moveto returns
        // there, so the edge path continues from the grid point and not from the tick tip.
        text_line.write(out, {"currentpoint"});
        vector_line.write(out, {tick[0], tick[1], "rlineto"});
        if (!labelled) {
            text_line.write(out, {"moveto"});
            continue;
        }
        double t = direction_of(tick);
        // Ticks pointing leftward (90 to 270 degrees) have their text turned half a turn so it
        // stays upright. It is right-aligned so that it ends at the tick. For example, t = 180
        // becomes 0 with rshow.
        const bool right_aligned = t >= 90.0 && t < 270.0;
        if (right_aligned) {
            t += 180.0;
            if (t >= 360.0) t -= 360.0;
        }
        // Text within 2 degrees of horizontal is written without a rotate. A t just under 360
        // still takes the rotated branch.
        if (t < 2.0) {
            text_line.write(out, {"0.0 -2.0 rmoveto ("});
            value_line.write(out, {static_cast<double>(value)});
            text_line.write(out, {right_aligned ? ") rshow moveto" : ") show moveto"});
        } else {
            text_line.write(out, {"gsave"});
            value_line.write(out, {t});
            text_line.write(out, {"rotate 0.0 -2.0 rmoveto ("});
            value_line.write(out, {static_cast<double>(value)});
            text_line.write(out, {right_aligned ? ") rshow grestore moveto" : ") show grestore moveto"});
        }
    }
    // The edge path, with its ticks, is stroked once after all its points.
    text_line.write(out, {"stroke"});
}

void name_edge(std::ostream& out, const SectionGrid& grid, const PagePlacement& page, int number, const Edge& edge,
               double offset, double distance) {
    const int held = edge.held_is_down ? grid.down : grid.across;
    const int running = edge.held_is_down ? grid.across : grid.down;
    const auto h = static_cast<std::size_t>(held - 1);
    const auto m = static_cast<std::size_t>(running - 1);
    const bool polar = grid.polar && !grid.tfun;
    // Names are skipped under a looser test than ticks (<= and >=): at start exactly 5 with offset
    // 5, the ticks are drawn but the name is not.
    if (polar && ((number == 1 && grid.start[h] <= offset) || (number == 2 && grid.end[h] >= 180.0 - offset))) return;
    const real held_value = edge.at_end ? grid.end[h] : grid.start[h];
    const real outward = held_value + static_cast<real>(edge.at_end ? offset : -offset);
    // The name sits at the middle of the running range; a range of 0..90 puts it at 45.
    const real middle = (grid.start[m] + grid.end[m]) / 2.0f;
    auto place = [&](real held_at) {
        return edge.held_is_down ? page_of(grid, page, middle, held_at) : page_of(grid, page, held_at, middle);
    };
    const auto anchor = place(held_value);
    write_position(out, anchor, "moveto");
    Vector shift = points_between(anchor, place(outward));
    // When the outward step is too short on the page, only the moveto to the anchor is written and
    // no name follows.
    if (length_of(shift) <= 0.1) return;
    shift = scaled_to(shift, distance);
    if (!edge.held_is_down) away_from_middle(shift, anchor, page);
    vector_line.write(out, {shift[0], shift[1], "rmoveto"});
    double t = direction_of(shift);
    // Turns the text square to the outward shift: t in (0, 180] loses 90, the rest gains 90. A
    // shift straight up (90) gives horizontal text (0); a shift straight down (270) gives 360.
    t = t > 0.0 && t <= 180.0 ? t - 90.0 : t + 90.0;
    text_line.write(out, {grid.tfun ? "gsave 14 TRfont" : "gsave 10 Sfont"});
    value_line.write(out, {t});
    text_line.write(out, {"rotate 0.0 -2.0 rmoveto ("});
    // Translation maps name the running axis a, b or c. Polar maps write j or y. Other maps write
    // q followed by the angle number, such as q2.
    if (grid.tfun) {
        static constexpr std::array<const char*, 3> axes = {"a", "b", "c"};
        text_line.write(out, {axes[static_cast<std::size_t>(running - 1)]});
    } else if (grid.polar) {
        text_line.write(out, {edge.held_is_down ? "j" : "y"});
    } else {
        static const Format theta("(1x, 'q', i1)");
        theta.write(out, {running});
    }
    text_line.write(out, {") cshow grestore"});
}

// Reduces an angle into (-180, 180].
double reduced(double angle) {
    // fmod keeps the sign of its input. So -190 gives -190, then 170; 190 gives -170; 540 gives
    // 180, which stays.
    double r = std::fmod(angle, 360.0);
    if (r < 0) r += 360.0;
    if (r > 180.0) r -= 360.0;
    return r;
}

// Index 0 is read as phi and index 1 as psi, whatever the page sectioning. Labels appear only near
// the poles (psi within d of 0 or 180) or on the equator.
void axis_labels(std::ostream& out, const SectionGrid& grid, const PagePlacement& page, const AxisLabelSetting& setting) {
    constexpr double d = 5.0;
    const bool top = grid.start[1] < d;
    const bool bottom = std::abs(180.0 - grid.end[1]) < d;
    bool phi_0 = false;
    bool phi_180 = false;
    bool phi_90 = false;
    // Positions on the equator are labelled only when the psi range contains 90.
    if (grid.start[1] <= 90.0f && 90.0f <= grid.end[1]) {
        const double s = std::abs(reduced(grid.start[0]));
        const double e = std::abs(reduced(grid.end[0]));
        phi_0 = s < d || e < d;
        phi_180 = s > 180.0 - d || e > 180.0 - d;
        // Compares absolute reduced phi values, so start -30 and end 120 give s = 30 and e = 120,
        // which straddle 90.
        phi_90 = (s <= 90.0 && 90.0 <= e) || (e <= 90.0 && 90.0 <= s);
    }
    // When no position qualifies, not even the font change is written.
    if (!top && !bottom && !phi_0 && !phi_180 && !phi_90) return;
    text_line.write(out, {"/Times-BoldItalic findfont 14 scalefont setfont"});
    auto projected = [&](real phi, real psi, real dx, real dy) {
        std::array<real, 2> uv{};
        foundations::stproj(phi, psi, uv[0], uv[1], grid.polar_convention);
        auto at = page_position(page, uv);
        return std::array<real, 2>{at[0] + dx, at[1] + dy};
    };
    auto label = [&](int position) {
        // An empty label writes no text, although the moveto before it has already been written.
        const std::string text = crystal_axis_label(position, grid.polar_convention, setting.orthcd, setting.laue);
        if (!text.empty()) text_line.write(out, {"(" + text + ") cshow"});
    };
    if (top || bottom) {
        // When both poles qualify, only the top one is labelled. Likewise phi 0 wins over phi 180
        // below.
        write_position(out, top ? projected(0, 0, 0, 0.3f) : projected(0, 180, 0, -0.3f), "moveto");
        label(top ? 0 : 1);
    }
    if (phi_0 || phi_180) {
        write_position(out, phi_0 ? projected(0, 90, 0.3f, -0.3f) : projected(180, 90, -0.3f, -0.3f), "moveto");
        label(phi_0 ? 2 : 3);
    }
    if (phi_90) {
        write_position(out, projected(90, 90, 0.2f, -0.3f), "moveto");
        label(4);
    }
}

bool is_in(int laue, std::initializer_list<int> codes) { return std::find(codes.begin(), codes.end(), laue) != codes.end(); }

// The label of the axis along the pole (XYK) or at phi 90 (XZK), and of the other of the two.
std::string pole_label_xyk(std::string_view orthcd, int laue) {
    // Each orthogonalisation code picks the label, and for some codes the Laue code refines it.
    // Unknown codes give an empty label.
    if (orthcd == "BYBCX") return "b";
    if (orthcd == "AXABZ") return is_in(laue, {3, 7, 8, 9, 10}) ? "b*" : is_in(laue, {2, 4, 5, 6, 11, 12}) ? "b" : "b//";
    if (orthcd == "CZBCX") return laue >= 2 && laue <= 12 ? "b" : "b//";
    if (orthcd == "CXCAZ") return laue == 2 ? "a*" : laue >= 3 && laue <= 12 ? "a" : "a//";
    return "";
}

std::string pole_label_xzk(std::string_view orthcd, int laue) {
    if (orthcd == "BYBCX") return laue >= 2 && laue <= 12 ? "c" : "c//";
    if (orthcd == "AXABZ") return "c*";
    if (orthcd == "CZBCX") return "c";
    if (orthcd == "CXCAZ") return is_in(laue, {2, 4, 5, 6, 11, 12}) ? "b" : "b*";
    return "";
}

std::string phi_0_label(std::string_view orthcd) {
    if (orthcd == "BYBCX" || orthcd == "CZBCX") return "a*";
    if (orthcd == "AXABZ") return "a";
    if (orthcd == "CXCAZ") return "c";
    return "";
}

// An empty label stays empty, so an unknown code never yields a bare "-".
std::string negated(const std::string& label) { return label.empty() ? label : "-" + label; }

}  // namespace

std::string crystal_axis_label(int position, std::string_view polar_convention, std::string_view orthcd, int laue) {
    const bool xyk = polar_convention == "XYK";
    // Conventions other than XYK and XZK have no labels at all.
    if (!xyk && polar_convention != "XZK") return "";
    const std::string pole = xyk ? pole_label_xyk(orthcd, laue) : pole_label_xzk(orthcd, laue);
    switch (position) {
    case 0: return pole;
    case 1: return negated(pole);
    case 2: return phi_0_label(orthcd);
    case 3: return negated(phi_0_label(orthcd));
    // Position 4, or any other value, gets the label of the other pole function: XZK's pole for
    // XYK and the reverse.
    default: return xyk ? pole_label_xzk(orthcd, laue) : pole_label_xyk(orthcd, laue);
    }
}

void border(std::ostream& out, const SectionGrid& grid, const PagePlacement& page, int interval,
            const AxisLabelSetting& labels) {
    text_line.write(out, {"0.5 setlinewidth 6 TRfont"});
    // Outward step: 0.03 grid units for translation maps, 5 degrees otherwise.
    const double offset = grid.tfun ? 0.03 : 5.0;
    const std::array<Edge, 4> edges = {Edge{true, false}, Edge{true, true}, Edge{false, false}, Edge{false, true}};
    // All four edges with their ticks and values are drawn before any name. The names set their
    // own fonts inside gsave/grestore, so the 6-point font above still applies to every tick
    // value.
    for (int e = 0; e < 4; ++e) draw_edge(out, grid, page, interval, e + 1, edges[static_cast<std::size_t>(e)], offset);
    // Distance in points from each edge's midpoint to its name.
    const std::array<double, 4> distances = {36, 32, 33, 36};
    for (int e = 0; e < 4; ++e)
        name_edge(out, grid, page, e + 1, edges[static_cast<std::size_t>(e)], offset, distances[static_cast<std::size_t>(e)]);
    // Crystal-axis labels appear only on polar, non-translation maps of a self search.
    if (grid.polar && !grid.tfun && labels.self) axis_labels(out, grid, page, labels);
}

}  // namespace kova
