// Tests of zu's structure factors: the direct, table and Fourier routes against reference sums
// made with gemmi (make_structure_factor_fixtures.py), identities of the calculation, the grid
// choice, and the thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/structure_factors/generated_reflections.hpp"
#include "zu/models/model_files.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/structure_factors/structure_factors.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::fatal_lines;
using testing::Session;
using Complex = std::complex<double>;
using Key = std::array<int, 3>;

// One atom of a fixture case, copied by set_up straight into an Atom. The shift test treats x as
// fractional coordinates, because a move v changes the phase by 2 pi h.v. The per-operator test
// reads coefficients[type - 1], so type counts from 1.
struct FixtureAtom {
    std::array<real, 3> x;
    real b;
    int type;
};

// One reference case from the fixture. label selects the SYMM number through group_numbers. hkl
// and f are parallel: f[i] is the reference factor of hkl[i], and r_factor pairs them by position
// with the computed list, so their order must be the list's order.
struct RouteCase {
    std::string label;
    std::string group;
    std::array<double, 6> cell{};
    std::vector<FixtureAtom> atoms;
    std::vector<Key> hkl;
    std::vector<Complex> f;
};

// Reads the fixture as a stream of words. CASE opens a case, and ATOMS and REFLECTIONS add to the
// case opened last, so each such block must follow a CASE. Any other word is skipped one word at a
// time.
std::vector<RouteCase> route_cases() {
    std::ifstream in(std::string(ZU_TEST_DATA) + "/structure_factor_routes.txt");
    std::vector<RouteCase> cases;
    std::string word;
    while (in >> word) {
        if (word == "#") {
            // A comment marker must stand as its own word; the rest of its line is dropped.
            std::getline(in, word);
        } else if (word == "CASE") {
            RouteCase c;
            in >> c.label;
            std::string rest;
            std::getline(in, rest);
            std::istringstream line(rest);
            // The group name has blanks; the six cell numbers end the line.
            std::vector<std::string> words;
            for (std::string w; line >> w;) words.push_back(w);
            // The cell is taken from the last six words, whatever precedes them. For example, if
            // the label is followed by a four-word group name and six numbers, the numbers are
            // words 4 to 9.
            for (int i = 0; i < 6; ++i) c.cell[static_cast<std::size_t>(i)] = std::stod(words[words.size() - 6 + static_cast<std::size_t>(i)]);
            cases.push_back(c);
        } else if (word == "ATOMS") {
            int n = 0;
            in >> n;
            for (int i = 0; i < n; ++i) {
                FixtureAtom a{};
                in >> a.x[0] >> a.x[1] >> a.x[2] >> a.b >> a.type;
                cases.back().atoms.push_back(a);
            }
        } else if (word == "REFLECTIONS") {
            int n = 0;
            in >> n;
            for (int i = 0; i < n; ++i) {
                Key h{};
                double a = 0, b = 0;
                in >> h[0] >> h[1] >> h[2] >> a >> b;
                cases.back().hkl.push_back(h);
                cases.back().f.emplace_back(a, b);
            }
        }
    }
    return cases;
}

// Maps a case label to the number given to SYMM. A case whose label is missing here makes at()
// throw in set_up.
const std::map<std::string, std::string> group_numbers{{"P1", "1"}, {"P21", "4"}, {"P212121", "19"},
                                                       {"P31", "144"}, {"P61", "169"}};

/// A session with the case's cell and group, its atoms as molecule 1 flagged `flag`, and its
/// reflections as the list.
void set_up(Session& run, const RouteCase& c, char flag) {
    // The cell numbers are joined into one CELL command. spgsym runs after the commands, so the
    // symmetry is in place before any atom or reflection is set.
    std::ostringstream cell;
    cell << "CELL";
    for (double v : c.cell) cell << ' ' << v;
    run.commands({cell.str(), "SYMM " + group_numbers.at(c.label), "RESO 20 3"});
    spgsym(run.state);
    // The atoms go straight into molecule 1, with no model file read. natom is set to match the
    // vector's size.
    Molecule& m = run.state.atmdat.molecules[0];
    for (const FixtureAtom& a : c.atoms) {
        Atom atom;
        atom.xyz = a.x;
        atom.b = a.b;
        atom.type = a.type;
        m.atoms.push_back(atom);
    }
    m.natom = static_cast<int>(m.atoms.size());
    m.molflg = flag;
    obsdat& data = run.state.obsdat;
    data.packed_index.clear();
    data.values.clear();
    // hklmm starts at zero, so each minimum stays at or below 0 and each maximum at or above 0.
    // For the single index (1, 0, 0), the range is h 0..1, k 0..0, l 0..0.
    data.hklmm = {0, 0, 0, 0, 0, 0};
    for (const Key& h : c.hkl) {
        data.packed_index.push_back(pakhkl(h, 0, 0));
        // The observed values are placeholders: the routes compute F from the atoms and never read
        // these numbers.
        data.values.push_back({100.0f, 100.0f, 0.0f});
        data.hklmm[0] = std::min(data.hklmm[0], h[0]);
        data.hklmm[1] = std::max(data.hklmm[1], h[0]);
        data.hklmm[2] = std::min(data.hklmm[2], h[1]);
        data.hklmm[3] = std::max(data.hklmm[3], h[1]);
        data.hklmm[4] = std::min(data.hklmm[4], h[2]);
        data.hklmm[5] = std::max(data.hklmm[5], h[2]);
    }
    data.nref = data.nrefin = static_cast<int>(c.hkl.size());
}

// The list's i-th calculated term as a complex number; i is the position in the list.
Complex fixed_pair(const State& state, int i) {
    const CalculatedPair& p = state.caldat.fixed[static_cast<std::size_t>(i)];
    return {p.a, p.b};
}

/// R = sum |F - Fref| / sum |Fref| over the list (complex F).
double r_factor(const State& state, const std::vector<Complex>& reference) {
    // Example: reference 3+4i against computed 3+3i gives a difference of 1 and a total of 5, so R
    // = 0.2.
    double difference = 0.0, total = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        difference += std::abs(fixed_pair(state, static_cast<int>(i)) - reference[i]);
        total += std::abs(reference[i]);
    }
    return difference / total;
}

enum class Route { direct, tables, fourier };

// Two switches pick the route: direct sets dire 1 and tabl 0, tables sets dire 1 and tabl 1,
// Fourier clears both. The table route is therefore direct summation with tables.
void choose_route(State& state, Route route) {
    state.cntrol.dire = route != Route::fourier ? 1 : 0;
    state.cntrol.tabl = route == Route::tables ? 1 : 0;
}

/// The structure factors of the list as the route computes them: for a T molecule the fixed
/// pairs, for an R molecule the total of its copies at the origin.
void compute(State& state, char flag) {
    // r_factor reads the fixed pairs in both branches. For R, sfcalc(state, 0, 1) fills the
    // per-operator pairs, and updatr is the step that gathers their total where the comparison
    // reads it.
    if (flag == 'T') {
        sfcalc(state, 1, 0);
    } else {
        sfcalc(state, 0, 1);
        updatr(state);
    }
}

// Each of the five cases runs on three routes and two flags, each in a fresh Session so no state
// carries from one run to the next.
TEST(StructureFactorRoutes, AgreeWithTheReferenceSumsInEveryGroupFlaggedTAndR) {
    const std::vector<RouteCase> cases = route_cases();
    ASSERT_EQ(cases.size(), 5u);
    struct Bound {
        Route route;
        const char* name;
        double limit;
    };
    // The limits loosen from direct to tables to Fourier. The direct route is held to 1e-4 as
    // well, below its listed 1e-3.
    const Bound bounds[] = {{Route::direct, "DIRE", 1e-3}, {Route::tables, "TABL", 1e-2}, {Route::fourier, "FFT", 3e-2}};
    for (const RouteCase& c : cases) {
        for (const Bound& bound : bounds) {
            for (char flag : {'T', 'R'}) {
                Session run;
                set_up(run, c, flag);
                choose_route(run.state, bound.route);
                compute(run.state, flag);
                const double r = r_factor(run.state, c.f);
                EXPECT_LT(r, bound.limit) << c.label << ' ' << bound.name << ' ' << flag;
                if (bound.route == Route::direct) {
                    EXPECT_LT(r, 1e-4) << c.label << ' ' << flag;
                }
            }
        }
    }
}

// A c axis of 128 points is no multiple of 3 or 6 (128 / 3 = 42.67), so a screw image of a grid
// point falls between grid points.
TEST(StructureFactorRoutes, FourierRouteIsRightOnGridsThatAreNoMultipleOfTheScrewDenominator) {
    // Regression: symmetry images put on the nearest grid point gave R about 0.2 for 3- and
    // 6-fold screws on a c axis of 128 points; the copies are now formed in reciprocal space.
    for (const RouteCase& c : route_cases()) {
        if (c.label != "P31" && c.label != "P61") continue;
        for (char flag : {'T', 'R'}) {
            Session run;
            set_up(run, c, flag);
            choose_route(run.state, Route::fourier);
            // Without repeat_switch the run would choose its own grid and the 128-point axis would
            // never be tested. fftinc is set to the value the 1CBS test expects for its chosen
            // grid.
            run.state.tfrftf.repeat_switch = 1;  // keep the grid given here
            run.state.fft3do.grid = foundations::fft3do{40, 40, 128, 14, 14, 24};
            run.state.corman.fftinc = 13.1f;
            compute(run.state, flag);
            EXPECT_LT(r_factor(run.state, c.f), 3e-2) << c.label << ' ' << flag;
        }
    }
}

// At the origin in P1 every phase term is 1, so F is real and equals f(s) exp(-B s2/4). f is four
// Gaussians a exp(-b s2/4) plus the constant at index 8. Type 2 reads coefficients[1].
TEST(StructureFactors, OneAtomAtTheOriginInP1IsItsScatteringFactorWithPhaseZero) {
    RouteCase c;
    c.label = "P1";
    c.cell = {40, 50, 60, 70, 80, 75};
    c.atoms = {{{0, 0, 0}, 20.0f, 2}};  // nitrogen
    c.hkl = {{1, 0, 0}, {0, 3, 1}, {-4, 2, 5}, {7, -6, 9}};
    for (Route route : {Route::direct, Route::tables, Route::fourier}) {
        Session run;
        set_up(run, c, 'T');
        // The grid is sized for the whole resolution range, as for a list generated to 3 Angstrom.
        run.state.obsdat.hklmm = {-14, 14, -17, 17, 0, 21};
        choose_route(run.state, route);
        sfcalc(run.state, 1, 0);
        const auto& coefficients = run.state.attype.coefficients[1];
        for (std::size_t i = 0; i < c.hkl.size(); ++i) {
            const double s2 = gtresl(run.state.celdim, c.hkl[i]);
            double f = coefficients[8];
            for (int j = 0; j < 4; ++j) f += coefficients[static_cast<std::size_t>(2 * j)] * std::exp(-coefficients[static_cast<std::size_t>(2 * j + 1)] * s2 / 4);
            const double expected = f * std::exp(-20.0 * s2 / 4);
            const Complex got = fixed_pair(run.state, static_cast<int>(i));
            // Relative tolerance: 1e-5 of the expected value on the direct route, 2 percent on the
            // two approximate routes.
            const double tolerance = route == Route::direct ? 1e-5 : 2e-2;
            EXPECT_NEAR(got.real(), expected, tolerance * expected) << static_cast<int>(route) << ' ' << i;
            EXPECT_NEAR(got.imag(), 0.0, tolerance * expected) << static_cast<int>(route) << ' ' << i;
        }
    }
}

// The shift theorem: moving every atom by v multiplies F(h) by exp(2 pi i h.v). For h = (1, 0, 0)
// and v_x = 0.125, the factor is exp(i pi / 4).
TEST(StructureFactors, MovingEveryAtomMultipliesByThePhaseOfTheShift) {
    const RouteCase c = route_cases()[0];  // P1, oblique cell
    const std::array<real, 3> v{0.125f, -0.3f, 0.0625f};
    Session before, after;
    set_up(before, c, 'T');
    set_up(after, c, 'T');
    for (Atom& atom : after.state.atmdat.molecules[0].atoms) {
        for (std::size_t axis = 0; axis < 3; ++axis) atom.xyz[axis] += v[axis];
    }
    for (Session* run : {&before, &after}) {
        choose_route(run->state, Route::direct);
        sfcalc(run->state, 1, 0);
    }
    for (std::size_t i = 0; i < c.hkl.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * (c.hkl[i][0] * v[0] + c.hkl[i][1] * v[1] + c.hkl[i][2] * v[2]);
        const Complex expected = fixed_pair(before.state, static_cast<int>(i)) * std::polar(1.0, phase);
        // The 1 + |expected| term turns the bound into an absolute one for weak terms, where a
        // relative bound would be too tight.
        EXPECT_LT(std::abs(fixed_pair(after.state, static_cast<int>(i)) - expected), 1e-4 * (1.0 + std::abs(expected))) << i;
    }
}

// Each symmetry copy's sum is rebuilt by hand. The copy's atom position is R x + t / 12, with t in
// twelfths and at() indexed from 1. For a 3-fold screw, t_z = 4 gives a shift of 1/3.
TEST(StructureFactors, EachOperatorsPairIsTheDirectSumOverThatCopy) {
    const RouteCase c = route_cases()[3];  // P31
    for (Route route : {Route::direct, Route::fourier}) {
        Session run;
        set_up(run, c, 'R');
        choose_route(run.state, route);
        sfcalc(run.state, 0, 1);
        const State& state = run.state;
        // P31 has three operators, so k runs 1 to 3.
        ASSERT_EQ(state.spgcym.nsym, 3);
        for (int k = 1; k <= 3; ++k) {
            const IntegerMatrix3& r = state.spgcym.irot[static_cast<std::size_t>(k - 1)];
            const Twelfths& t = state.spgcym.itrn[static_cast<std::size_t>(k - 1)];
            double difference = 0.0, total = 0.0;
            for (std::size_t i = 0; i < c.hkl.size(); ++i) {
                const double s2 = gtresl(state.celdim, c.hkl[i]);
                Complex sum = 0.0;
                for (const FixtureAtom& a : c.atoms) {
                    const auto& co = state.attype.coefficients[static_cast<std::size_t>(a.type - 1)];
                    double f = co[8];
                    for (int j = 0; j < 4; ++j) f += co[static_cast<std::size_t>(2 * j)] * std::exp(-co[static_cast<std::size_t>(2 * j + 1)] * s2 / 4);
                    double hx = 0.0;
                    for (int row = 1; row <= 3; ++row) {
                        double x = t[static_cast<std::size_t>(row - 1)] / 12.0;
                        for (int col = 1; col <= 3; ++col) x += foundations::at(r, row, col) * static_cast<double>(a.x[static_cast<std::size_t>(col - 1)]);
                        hx += c.hkl[i][static_cast<std::size_t>(row - 1)] * x;
                    }
                    sum += f * std::exp(-a.b * s2 / 4) * std::polar(1.0, 2.0 * std::numbers::pi * hx);
                }
                // per_operator is laid out operator by operator: the term for operator k and
                // reflection i sits at (k - 1) * term_limit + i.
                const CalculatedPair& p = state.caldat.per_operator[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(state.obsdat.term_limit) + i];
                difference += std::abs(Complex(p.a, p.b) - sum);
                total += std::abs(sum);
            }
            EXPECT_LT(difference / total, route == Route::direct ? 1e-5 : 3e-2) << "operator " << k;
        }
    }
}

// Results must match bit for bit, not within a tolerance. Only the list's first c.hkl.size()
// entries are compared, since the store is larger.
TEST(StructureFactors, ResultsDoNotDependOnTheThreadCount) {
    const RouteCase c = route_cases()[2];
    for (Route route : {Route::direct, Route::fourier}) {
        std::vector<std::vector<CalculatedPair>> results;
        for (int threads : {1, 3}) {
            Session run;
            run.state.threads = threads;
            set_up(run, c, 'T');
            choose_route(run.state, route);
            sfcalc(run.state, 1, 0);
            results.emplace_back(run.state.caldat.fixed.begin(), run.state.caldat.fixed.begin() + static_cast<std::ptrdiff_t>(c.hkl.size()));
        }
        for (std::size_t i = 0; i < c.hkl.size(); ++i) {
            EXPECT_EQ(results[0][i].a, results[1][i].a) << i;
            EXPECT_EQ(results[0][i].b, results[1][i].b) << i;
        }
    }
}

/// 1cbs.pdb read by zu in P212121 at 20-3 Angstrom, as FUNC SFCA runs it.
void set_up_1cbs(Session& run, char flag, Route route);

// This yields four results, from 1 and 3 threads with two passes each. Each is compared exactly
// against the first, so a second pass on the same grid must give identical terms too.
TEST(StructureFactors, ADensityLargeEnoughForEveryThreadGivesTheSameTermsOnOneAndThreeThreads) {
    // The few atoms above fill their density on one thread whatever the run's count; the four
    // copies of 1CBS hold enough points for three, and a second calculation reuses the grid.
    std::vector<std::vector<CalculatedPair>> results;
    for (int threads : {1, 3}) {
        Session run;
        run.state.threads = threads;
        set_up_1cbs(run, 'T', Route::fourier);
        for (int pass = 0; pass < 2; ++pass) {
            sfcalc(run.state, 1, 0);
            const auto n = static_cast<std::ptrdiff_t>(run.state.obsdat.nref);
            // The list must be large, or the density would again be filled on one thread.
            ASSERT_GT(n, 1000);
            results.emplace_back(run.state.caldat.fixed.begin(), run.state.caldat.fixed.begin() + n);
        }
    }
    ASSERT_EQ(results.size(), 4u);
    for (std::size_t r = 1; r < results.size(); ++r) {
        ASSERT_EQ(results[r].size(), results[0].size());
        for (std::size_t i = 0; i < results[0].size(); ++i) {
            EXPECT_EQ(results[0][i].a, results[r][i].a) << r << " " << i;
            EXPECT_EQ(results[0][i].b, results[r][i].b) << r << " " << i;
        }
    }
}

/// 1cbs.pdb read by zu in P212121 at 20-3 Angstrom, as FUNC SFCA runs it.
void set_up_1cbs(Session& run, char flag, Route route) {
    // refgen builds the list from RESO 20 3 instead of reading observed data. The route is chosen
    // before it, as FUNC SFCA would.
    std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/1cbs.pdb", run.folder / "1cbs.pdb");
    run.commands({"CELL 45.65 47.56 77.61 90 90 90", "SYMM 19", "RESO 20 3", "COOR FO PDB",
                  "COOR IN " + (run.folder / "1cbs.pdb").string(), std::string("COOR FL ") + flag});
    spgsym(run.state);
    atmfff(run.state);
    choose_route(run.state, route);
    refgen(run.state);
}

// The reference is kept in a map keyed by hkl, and each generated index is looked up by unpacking
// its packed form. The list's order therefore need not match the file's, but at() throws on an
// index the file lacks.
TEST(StructureFactors, OneCbsInP212121AgreesWithTheReferenceOnEveryRoute) {
    std::ifstream in(std::string(ZU_TEST_DATA) + "/structure_factors_1cbs.txt");
    std::string line;
    // The first line is skipped, then a word and the count n come before the n records.
    std::getline(in, line);
    std::string word;
    int n = 0;
    in >> word >> n;
    std::map<Key, Complex> reference;
    for (int i = 0; i < n; ++i) {
        Key h{};
        double a = 0, b = 0;
        in >> h[0] >> h[1] >> h[2] >> a >> b;
        reference[h] = {a, b};
    }
    ASSERT_EQ(n, 3661);
    struct Bound {
        Route route;
        double limit;
    };
    for (const Bound bound : {Bound{Route::direct, 1e-3}, Bound{Route::tables, 1e-2}, Bound{Route::fourier, 3e-2}}) {
        for (char flag : {'T', 'R'}) {
            Session run;
            set_up_1cbs(run, flag, bound.route);
            ASSERT_EQ(run.state.obsdat.nref, n);
            sfcalc(run.state, 1, 1);
            updatr(run.state);
            // The exact progress lines are checked once only, on the direct T run; there are three
            // of them, one per thousand of 3661 reflections.
            if (bound.route == Route::direct && flag == 'T') {
                EXPECT_NE(run.log().find(" DIRSUM> Number  of reflections     3661. Number of atoms     4852.\n"
                                         " DIRSUM> Working on reflection #    1000\n"
                                         " DIRSUM> Working on reflection #    2000\n"
                                         " DIRSUM> Working on reflection #    3000\n"),
                          std::string::npos)
                    << run.log();
            }
            // The cell at 3 Angstrom gives largest indices 16, 16 and 26 (45.65 / 3 is about 15.2,
            // 77.61 / 3 about 25.9). DensityGrid maps these to 48, 48 and 80.
            if (bound.route == Route::fourier) {
                EXPECT_EQ(run.state.fft3do.grid.nx, 48);
                EXPECT_EQ(run.state.fft3do.grid.ny, 48);
                EXPECT_EQ(run.state.fft3do.grid.nz, 80);
                EXPECT_NEAR(run.state.corman.fftinc, 13.1f, 0.05f);
            }
            double difference = 0.0, total = 0.0;
            for (int i = 0; i < n; ++i) {
                const Key h = unpack_reflection(run.state.obsdat.packed_index[static_cast<std::size_t>(i)]).hkl;
                const Complex expected = reference.at(h);
                difference += std::abs(fixed_pair(run.state, i) - expected);
                total += std::abs(expected);
            }
            EXPECT_LT(difference / total, bound.limit) << static_cast<int>(bound.route) << ' ' << flag;
        }
    }
}

// allocate sizes fixed to MAXREF and per_operator to MAXRER. The copy must carry both written
// values and untouched zeros.
TEST(CalculatedTermStore, StartsAsZerosAtItsFullSizeAndKeepsWhatIsWrittenThroughCopies) {
    // The store takes its sections as zero pages without writing them: every pair must still
    // read as zero, and pairs made from a value must hold that value.
    caldat store;
    store.allocate();
    ASSERT_EQ(store.fixed.size(), static_cast<std::size_t>(MAXREF));
    ASSERT_EQ(store.per_operator.size(), static_cast<std::size_t>(MAXRER));
    const auto is_zero = [](const CalculatedPair& p) { return p.a == 0.0f && p.b == 0.0f; };
    EXPECT_TRUE(std::all_of(store.fixed.begin(), store.fixed.end(), is_zero));
    EXPECT_TRUE(std::all_of(store.per_operator.begin(), store.per_operator.end(), is_zero));

    store.fixed[7] = {1.5f, -2.5f};
    store.per_operator[MAXRER - 1] = {3.0f, 4.0f};
    const caldat copy = store;
    EXPECT_EQ(copy.fixed[7].a, 1.5f);
    EXPECT_EQ(copy.fixed[7].b, -2.5f);
    EXPECT_EQ(copy.per_operator[MAXRER - 1].b, 4.0f);
    EXPECT_TRUE(is_zero(copy.fixed[8]));

    // A section refilled with a value holds that value everywhere; allocating again keeps it.
    store.per_operator.assign(1000, CalculatedPair{2.0f, 1.0f});
    store.allocate();
    EXPECT_TRUE(std::all_of(store.per_operator.begin(), store.per_operator.end(),
                            [](const CalculatedPair& p) { return p.a == 2.0f && p.b == 1.0f; }));
    EXPECT_EQ(store.fixed[7].a, 1.5f);
}

// Each axis takes three times its largest index, rounded up to an even count with small factors.
// For example, 16, 16, 26 gives 48, 48, 78, and 78 becomes 80.
TEST(DensityGrid, FollowsThePackagesGridRuleAndItsReductions) {
    struct Case {
        std::array<int, 3> largest;
        int laue;
        std::array<int, 3> points;
    };
    const Case cases[] = {
        {{1, 1, 1}, 4, {4, 4, 4}},     // at least 2 hmax + 1 points, even
        {{7, 7, 7}, 4, {24, 24, 24}},  // 21 -> 22 (factor 11) -> 24
        {{16, 16, 26}, 4, {48, 48, 80}},
        {{3, 9, 2}, 7, {30, 30, 6}},   // trigonal: h and k alike
        {{3, 9, 2}, 12, {30, 30, 30}},  // cubic: all three alike
    };
    for (const Case& c : cases) {
        // The last argument is the resolution, 3 Angstrom. binc of 13.1 holds for every grid here
        // that needed no reduction.
        const DensityGrid g = choose_density_grid(c.largest, c.laue, 3.0f);
        EXPECT_EQ((std::array<int, 3>{g.grid.nx, g.grid.ny, g.grid.nz}), c.points) << c.largest[0];
        EXPECT_NEAR(g.binc, 13.1f, 0.01f);
    }
    // 100 x 100 x 100 with factor 30: 300^3 points is too many; factor 25: 250^3 = 15.6e6 still
    // too many; factor 21: 210^3 = 9.3e6 fits, after two reductions of +10 each.
    const DensityGrid reduced = choose_density_grid({100, 100, 100}, 4, 3.0f);
    // Two reductions raise binc from 13.1 to 33.1, and one reduction raises it to 23.1.
    EXPECT_EQ(reduced.grid.nx, 216);  // 210 has the factor 7
    EXPECT_NEAR(reduced.binc, 33.1f, 0.01f);
    const DensityGrid once = choose_density_grid({80, 80, 80}, 4, 3.0f);  // 240^3 too many, 200^3 fits
    EXPECT_EQ(once.grid.nx, 200);
    EXPECT_NEAR(once.binc, 23.1f, 0.01f);
    // 150 per axis is still too many points after the reductions, so the choice ends with these
    // two fatal lines.
    EXPECT_EQ(fatal_lines([] { choose_density_grid({150, 150, 150}, 4, 3.0f); }),
              (std::vector<std::string>{" FFTSUM> *Fatal* Program array size not big enough",
                                        " FFTSUM> Re-compile program with larger MAXGRD [*******] or use direct summation"}));
}

}  // namespace
}  // namespace zu

namespace zu {
namespace {

// 400001 samples span about plus or minus 2469 cycles. The small sine term moves them off a
// regular lattice, so whole and half cycles are not all that is hit.
TEST(CosSinOfCycles, AgreesWithTheLibraryFunctionsOverManyCycles) {
    double worst = 0.0;
    for (int i = -200000; i <= 200000; ++i) {
        const double t = i * 0.0123456789 + 1e-3 * std::sin(i);
        double c = 0.0, s = 0.0;
        cos_sin_of_cycles(t, cycle_steps(), c, s);
        worst = std::max({worst, std::abs(c - std::cos(2 * std::numbers::pi * t)),
                          std::abs(s - std::sin(2 * std::numbers::pi * t))});
    }
    // An absolute bound, checked against std::cos and std::sin of 2 pi t.
    EXPECT_LT(worst, 1e-11);
}

}  // namespace
}  // namespace zu

namespace zu {
namespace {

// A single atom is summed both ways on a list that refgen generates. The direct result,
// results[0], is the reference for the Fourier result.
TEST(FourierRoute, AnAtomsDensityBoxIsLongEnoughInAnObliqueCell) {
    // Regression: the box spanned radius N / a along each axis, too short where |a*| a exceeds 1
    // (here about 1.6), cutting the atoms' density off; it spans radius |a*| N.
    std::vector<std::vector<CalculatedPair>> results;
    for (const int direct : {1, 0}) {
        Session run;
        // The angles 45, 50 and 55 degrees make the cell oblique enough that |a*| a is about 1.6.
        run.commands({"CELL 40 45 50 45 50 55", "SYMM 1", "RESO 20 3"});
        spgsym(run.state);
        refgen(run.state);
        Molecule& m = run.state.atmdat.molecules[0];
        Atom atom;
        atom.xyz = {0.3f, 0.6f, 0.2f};
        atom.b = 15.0f;
        atom.type = 3;
        m.atoms = {atom};
        m.natom = 1;
        m.molflg = 'T';
        run.state.cntrol.dire = direct;
        sfcalc(run.state, 1, 0);
        // The whole generated list is kept, nref terms, not a fixed count.
        results.emplace_back(run.state.caldat.fixed.begin(), run.state.caldat.fixed.begin() + run.state.obsdat.nref);
    }
    double difference = 0.0, total = 0.0;
    for (std::size_t i = 0; i < results[0].size(); ++i) {
        difference += std::abs(Complex(results[1][i].a, results[1][i].b) - Complex(results[0][i].a, results[0][i].b));
        total += std::abs(Complex(results[0][i].a, results[0][i].b));
    }
    EXPECT_LT(difference / total, 2e-3);  // 1.2e-3 with the full box, 3.1e-3 with the short one
}

}  // namespace
}  // namespace zu

namespace zu {
namespace {

// The direct and table routes are run on the same atom for each B. 180 / 36 = 5 lands exactly on
// the table's edge, while 179 / 36 is about 4.97, just inside it.
TEST(TableRoute, TemperatureFactorsBeyondTheTableAndNegativeB) {
    // P1, one oxygen at the origin; (0, 0, 10) in a 30 Angstrom cell: s2/4 = 1/36.
    RouteCase c;
    c.label = "P1";
    c.cell = {30, 30, 30, 90, 90, 90};
    c.hkl = {{0, 0, 10}};
    struct Case {
        real b;
        bool zero;  // with tables, B s2/4 of 5 or more leaves nothing
    };
    for (const Case& t : {Case{179.0f, false}, Case{180.0f, true}, Case{-5.0f, false}}) {
        std::vector<Complex> values;
        for (Route route : {Route::direct, Route::tables}) {
            // The atoms are reset inside the route loop, since c is reused for each B.
            c.atoms = {{{0, 0, 0}, t.b, 3}};
            Session run;
            set_up(run, c, 'T');
            choose_route(run.state, route);
            sfcalc(run.state, 1, 0);
            values.push_back(fixed_pair(run.state, 0));
        }
        // At B = 180 the direct sum must still be positive while the table gives exactly zero. In
        // the other cases, including B = -5 where the factor exceeds 1, the two routes must agree
        // within 0.2 percent.
        if (t.zero) {
            EXPECT_EQ(values[1], Complex(0.0, 0.0)) << t.b;
            EXPECT_GT(values[0].real(), 0.0) << t.b;
        } else {
            EXPECT_NEAR(values[1].real(), values[0].real(), 2e-3 * values[0].real()) << t.b;
        }
    }
}

}  // namespace
}  // namespace zu
