// The local-symmetry stereogram.
#include "kova/plots/stereogram.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include "foundations/numerics/rotation.hpp"
#include "foundations/plots/plot_file.hpp"
#include "foundations/plots/postscript.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "kova/plots/plot_output.hpp"

namespace kova {

using foundations::Format;
using foundations::Matrix3;

namespace {

// Net centre and radius on the page, in inches.
constexpr double centre_x = 4.25;
constexpr double centre_y = 6.2;
constexpr double radius = 3.2;

const Format position("(1x, f8.4, ' inch ', f8.4, ' inch ', a)");
const Format relative("(1x, 2f9.4, 1x, a)");
const Format plain("(1x, a, a)");
const Format angle_line("(1x, f8.2)");

// Rotation angles 360/n for 6-, 5-, 4-, 3- and 2-fold axes. The letter at the same index is the
// symbol name passed to simbl.
constexpr std::array<real, 5> fold_kappa = {60, 72, 90, 120, 180};
constexpr std::array<char, 5> fold_mark = {'a', 'b', 'c', 'd', 'e'};

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// |difference| of two angles taken modulo 360 and folded into 0..180.
double angle_gap(double a, double b) {
    // For example, a = 350 and b = 10 give fmod 340, folded to 20.
    double d = std::fabs(std::fmod(a - b, 360.0));
    if (d > 180) d = 360 - d;
    return d;
}

// Remainder modulo 360 reduced into -180..180.
double reduced(double phi) {
    double r = std::fmod(phi, 360.0);
    if (r < 0) r += 360;
    if (r > 180) r -= 360;
    return r;
}

void check_convention(std::string_view convention) {
    if (convention == "XZK" || convention == "XYK") return;
    static const Format unknown("(/, ' LOCPLT> *Fatal* ', 'Unknown ', a, ' Angle Type <', a, '>', /, ' PROGRAM ABORT')");
    // Any polar convention other than XZK or XYK ends the run with a fatal message.
    foundations::raise_fatal(foundations::FatalKind::terminate,
                             foundations::split_lines(unknown.render({"Polar", std::string(convention)})));
}

// Plot position (u, v) of the axis (phi, psi) on the unit net.
std::array<double, 2> net_position(double phi, double psi) {
    // Maps onto a unit disc. psi 0 gives (0, 1) at the top, phi 0 with psi 90 gives (1, 0) on the
    // right, and phi 90 with psi 90 gives the centre (0, 0).
    const double sp = std::sin(radians(psi));
    const double denominator = 1 + std::fabs(sp * std::sin(radians(phi)));
    return {sp * std::cos(radians(phi)) / denominator, std::cos(radians(psi)) / denominator};
}

std::array<double, 2> page_at(double phi, double psi) {
    const auto uv = net_position(phi, psi);
    return {centre_x + radius * uv[0], centre_y + radius * uv[1]};
}

void move_to(std::ostream& out, double phi, double psi, const char* word = "moveto", double lower = 0) {
    const auto xy = page_at(phi, psi);
    // lower moves the point down by that many inches, for text placed under the equator.
    position.write(out, {xy[0], xy[1] - lower, word});
}

// "(1x, '(', iN, ') ', a)" with N the columns the number needs; nothing beyond four columns.
void phi_label(std::ostream& out, int value) {
    // Uses the width the integer needs, with the sign counting: 7 needs 1 column, 180 needs 3,
    // -170 needs 4. Values outside -999..9999 get no label.
    int columns = 0;
    if (value >= 0 && value <= 9) columns = 1;
    else if ((value >= 10 && value <= 99) || (value >= -9 && value <= -1)) columns = 2;
    else if ((value >= 100 && value <= 999) || (value >= -99 && value <= -10)) columns = 3;
    else if ((value >= 1000 && value <= 9999) || (value >= -999 && value <= -100)) columns = 4;
    if (columns == 0) return;
    const Format label("(1x, '(', i" + std::to_string(columns) + ", ') ', a)");
    label.write(out, {value, "cshow"});
}

void draw_net(std::ostream& out, std::string_view convention) {
    plain.write(out, {"0.1 setlinewidth", ""});
    // 37 lines of constant phi, 0 to 180 in steps of 5, each running over psi 0..180. The first
    // and last lines, phi 0 and 180, are solid and thicker because they form the rim; the rest are
    // dashed.
    for (int i = 1; i <= 37; ++i) {
        if (i == 1 || i == 37) {
            plain.write(out, {"[] 0 setdash 0.2 setlinewidth", ""});
        } else {
            plain.write(out, {"[1 2] 0 setdash", ""});
            plain.write(out, {"0.1 setlinewidth", ""});
        }
        for (int j = 1; j <= 37; ++j) move_to(out, 5.0 * (i - 1), 5.0 * (j - 1), j == 1 ? "moveto" : "lineto");
        plain.write(out, {"stroke", ""});
    }
    plain.write(out, {"[1 2] 0 setdash", ""});
    plain.write(out, {"0.1 setlinewidth", ""});
    // 37 lines of constant psi, 0 to 180 in steps of 5, each drawn across phi 0..180.
    for (int i = 0; i <= 36; ++i) {
        for (int j = 1; j <= 37; ++j) move_to(out, 5.0 * (j - 1), 5.0 * i, j == 1 ? "moveto" : "lineto");
        plain.write(out, {"stroke", ""});
    }
    plain.write(out, {"[] 0 setdash", ""});
    plain.write(out, {"8 TRfont", ""});
    static const Format psi_label("(1x, '(', i3, ') ', a)");
    // psi labels every 10 degrees along the phi 0 rim. Each is rotated to the direction of its
    // point from the net centre, so it reads outward from the rim.
    for (int m = 0; m <= 18; ++m) {
        const double psi = 10.0 * m;
        move_to(out, 0, psi);
        plain.write(out, {"gsave currentpoint translate", ""});
        const auto uv = net_position(0, psi);
        angle_line.write(out, {degrees(std::atan2(uv[1], uv[0]))});
        plain.write(out, {"rotate", ""});
        relative.write(out, {5.0, -2.0, "moveto"});
        psi_label.write(out, {static_cast<int>(std::lround(psi)), "show"});
        plain.write(out, {"grestore", ""});
    }
    plain.write(out, {"stroke", ""});
    // The phi 180 rim takes psi 10 to 170 only; the poles were labelled above. Its text is turned
    // by 180 and right-aligned so that it ends outside the rim.
    for (int m = 1; m <= 17; ++m) {
        const double psi = 10.0 * m;
        move_to(out, 180, psi);
        plain.write(out, {"gsave currentpoint translate", ""});
        const auto uv = net_position(180, psi);
        double t = degrees(std::atan2(uv[1], uv[0]));
        if (t < 0) t += 360;
        angle_line.write(out, {t - 180});
        plain.write(out, {"rotate", ""});
        relative.write(out, {-5.0, -2.0, "moveto"});
        psi_label.write(out, {static_cast<int>(std::lround(psi)), "rshow"});
        plain.write(out, {"grestore", ""});
    }
    plain.write(out, {"stroke", ""});
    const bool xyk = convention == "XYK";
    for (int m = 1; m <= 19; ++m) {
        const double phi = 10.0 * (m - 1);
        // XYK labels are shifted by 180 and brought into -180..180. m = 1 shows 180, m = 2 shows
        // -170, and m = 19 shows 0. Both the position and the number use this shown value.
        const double shown = xyk ? (m == 1 ? phi + 180 : phi + 180 - 360) : phi;
        move_to(out, shown, 90);
        plain.write(out, {"gsave currentpoint translate", ""});
        plain.write(out, {"90 rotate", ""});
        double lift = -3.0;
        // The two end labels are moved away from the rim lines, in opposite directions for the two
        // conventions.
        if (m == 1) lift = xyk ? -8.0 : 2.0;
        if (m == 19) lift = xyk ? 2.0 : -8.0;
        relative.write(out, {0.0, lift, "moveto"});
        phi_label(out, static_cast<int>(std::lround(shown)));
        plain.write(out, {"grestore", ""});
    }
    plain.write(out, {"stroke", ""});
    plain.write(out, {"12 Sfont 0.5 setlinewidth", ""});
    // XYK nets get direction arrows: an arc named y beside the top and a short arrow named j below
    // the equator near phi -10.
    if (xyk) {
        const double arrow = radius + 0.4;
        position.write(out, {centre_x + arrow * std::sin(radians(10)), centre_y + arrow * std::cos(radians(10)),
                             "moveto"});
        static const Format arc(
            "(1x, f8.4, ' inch ', f8.4, ' inch ', f8.4, ' inch ', 2f8.3, ' arcn currentpoint')");
        // arcn draws clockwise around the net centre, from 80 to 60 degrees, at 0.4 inch outside
        // the rim.
        arc.write(out, {centre_x, centre_y, arrow, 80.0, 60.0});
        relative.write(out, {-4.0, 0.5, "rlineto moveto "});
        plain.write(out, {"currentpoint", ""});
        relative.write(out, {-3.0, 3.5, "rlineto moveto"});
        relative.write(out, {7.0, -4.0, "rmoveto"});
        plain.write(out, {"(y) show stroke", ""});
        move_to(out, -2.5, 90, "moveto", 0.1);
        move_to(out, -17.5, 90, "lineto", 0.1);
        plain.write(out, {"currentpoint 5.0 -1.0 rlineto", ""});
        plain.write(out, {"moveto 5.0 1.0 rlineto", ""});
        move_to(out, -10, 90, "moveto", 0.25);
        plain.write(out, {"(j) show stroke", ""});
    }
    plain.write(out, {"11 TRfont", ""});
    if (xyk) {
        // XYK nets also name the axes: Z at the centre, X at the right rim and Y at the top.
        static const Format letter("(1x, '(', a, ') cshow')");
        position.write(out, {centre_x, centre_y, "moveto"});
        relative.write(out, {0.0, -15.0, "rmoveto"});
        letter.write(out, {"Z"});
        position.write(out, {centre_x + radius + 0.35, centre_y, "moveto"});
        relative.write(out, {0.0, -3.0, "rmoveto"});
        letter.write(out, {"X"});
        position.write(out, {centre_x, centre_y + radius + 0.3, "moveto"});
        letter.write(out, {"Y"});
        plain.write(out, {"stroke", ""});
    }
    plain.write(out, {"4 TRfont", ""});
}

}  // namespace

std::vector<StereogramSymbol> stereogram_symbols(const Matrix3& orientation, const std::vector<Matrix3>& operators,
                                                 std::string_view polar_convention) {
    check_convention(polar_convention);
    // The transpose undoes the orientation in the conjugation below.
    Matrix3 transposed{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) foundations::at(transposed, i, j) = foundations::at(orientation, j, i);
    std::vector<StereogramSymbol> drawn;
    for (const Matrix3& local : operators) {
        Matrix3 product{};
        Matrix3 conjugate{};
        foundations::matmpy(orientation, local, product);
        // Each local operator is expressed in the frame of this orientation as orientation × local
        // × transpose. Its polar angles then follow the chosen convention.
        foundations::matmpy(product, transposed, conjugate);
        real phi = -10000, psi = 0, kappa = 0;
        if (polar_convention == "XZK") {
            foundations::polar1(phi, psi, kappa, conjugate);
        } else {
            foundations::polar2(phi, psi, kappa, conjugate);
        }
        int fold = -1;
        // Takes the first fold whose angle is within 5 degrees: kappa 118 is 2 from 120 and gives
        // fold 3, mark 'd'. Operators matching no fold are not drawn.
        for (std::size_t f = 0; f < fold_kappa.size() && fold < 0; ++f) {
            if (angle_gap(kappa, fold_kappa[f]) <= 5) fold = static_cast<int>(f);
        }
        if (fold < 0) continue;
        // Moves each axis into the drawn half (phi up to 180 for XZK, 180 and above for XYK). It
        // does so by taking the opposite axis direction (phi ± 180, psi 180 - psi) with kappa
        // negated, which is the same rotation.
        if (polar_convention == "XZK" ? phi > 180 : phi < 180) {
            phi = polar_convention == "XZK" ? phi - 180 : phi + 180;
            psi = 180 - psi;
            kappa = -kappa;
        }
        bool repeat = false;
        for (const StereogramSymbol& earlier : drawn) {
            // Symbols within 5 degrees of an earlier one in all three angles are treated as
            // repeats. Their kappa must also be within 5 of a whole multiple of the earlier kappa,
            // or the run stops with a fatal error.
            if (angle_gap(phi, earlier.phi) <= 5 && angle_gap(psi, earlier.psi) <= 5 &&
                angle_gap(kappa, earlier.kappa) <= 5) {
                const double rest =
                    kappa - std::round(static_cast<double>(kappa) / earlier.kappa) * static_cast<double>(earlier.kappa);
                if (std::fabs(rest) > 5) {
                    static const Format strange(
                        "(/, ' LOCPLT> *Fatal* ', 'Strange Rotation Angles ', 2f10.3, /, ' PROGRAM ABORT')");
                    foundations::raise_fatal(foundations::FatalKind::terminate,
                                             foundations::split_lines(strange.render({kappa, earlier.kappa})));
                }
                repeat = true;
                break;
            }
        }
        if (repeat) continue;
        StereogramSymbol symbol;
        symbol.phi = phi;
        symbol.psi = psi;
        symbol.kappa = kappa;
        symbol.mark = fold_mark[static_cast<std::size_t>(fold)];
        const double r = reduced(phi);
        // Axes within 2 degrees of phi 0 or ±180 lie on the rim, so the symbol is drawn again at
        // the opposite rim point. For example, r = 1 gives other_phi 181, and r = -179 gives 1.
        if (std::fabs(r) < 2 || std::fabs(std::fabs(r) - 180) < 2) {
            symbol.rim = true;
            symbol.other_phi = static_cast<real>(std::fmod(r + 180, 360.0));
            symbol.other_psi = 180 - psi;
        }
        drawn.push_back(symbol);
    }
    return drawn;
}

void locplt(State& state) {
    const std::string name(stereogram_file);
    foundations::PlotFile file;
    open_plot_file(file, name, "LOCPLT");
    foundations::psinit(0, file, state.lunits.versn, state.lunits.title);
    const std::string& convention = state.angtyp.polcon;
    std::vector<Matrix3> operators;
    // Counts are clamped to the array limits, so a negative or oversized count cannot index beyond
    // them.
    for (int k = 0; k < std::clamp(state.loksym.nloc, 0, MAXLOC); ++k)
        operators.push_back(state.loksym.locrot[static_cast<std::size_t>(k)]);
    const int orientations = std::clamp(state.shouit.nlocr, 0, MAXSHO);
    // Each orientation gets its own page: the net, its symbols, then the caption lines, with the
    // plot file checked after every page.
    for (int n = 0; n < orientations; ++n) {
        const auto o = static_cast<std::size_t>(n);
        check_convention(convention);
        draw_net(file, convention);
        for (const StereogramSymbol& symbol : stereogram_symbols(state.shouit.rmlocr[o], operators, convention)) {
            const std::string mark(1, symbol.mark);
            move_to(file, symbol.phi, symbol.psi);
            plain.write(file, {"simbl", mark});
            if (symbol.rim) {
                move_to(file, symbol.other_phi, symbol.other_psi);
                plain.write(file, {"simbl", mark});
            }
        }
        plain.write(file, {"10 TRfont", ""});
        position.write(file, {centre_x, centre_y - radius - 1.0, "moveto"});
        // The title is cut or padded to exactly 100 characters and escaped before being centred
        // with cshow.
        std::string title = state.lunits.title.substr(0, std::min<std::size_t>(100, state.lunits.title.size()));
        title.resize(100, ' ');
        static const Format centred("(1x, '(', a, ') cshow')");
        centred.write(file, {foundations::escape_postscript_string(title)});
        const std::string& code = state.shouit.cdlocr[o];
        const auto& angles = state.shouit.anlocr[o];
        position.write(file, {2.0, 1.6, "moveto"});
        static const Format rotation("(1x, '(Rotation Angle : ', 3f10.2, ') show')");
        rotation.write(file, {angles[0], angles[1], angles[2]});
        position.write(file, {2.0, 1.4, "moveto"});
        static const Format type("(1x, '(Angle Type : ', a, ', Convention : ', a, '.) show')");
        // The first character of the code is shown as the angle type, and up to three following
        // characters as the convention.
        type.write(file, {foundations::escape_postscript_string(code.substr(0, 1)),
                          foundations::escape_postscript_string(code.size() > 1 ? code.substr(1, 3) : std::string())});
        position.write(file, {2.0, 1.2, "moveto"});
        static const Format polar("(1x, '(Polar Angle Convention : ', a, '.) show')");
        polar.write(file, {foundations::escape_postscript_string(convention)});
        // showpage ends the page, so the next orientation starts on a fresh one.
        plain.write(file, {"stroke showpage", ""});
        check_plot_file(file, name, "LOCPLT");
    }
    // The file is closed once, after all pages, including when there are no orientations.
    close_plot_file(file, name, "LOCPLT");
}

}  // namespace kova
