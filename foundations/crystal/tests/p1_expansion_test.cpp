// Tests of the P1 expansion and the reflection look-up cube.
#include "foundations/crystal/p1_expansion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/reflections/tests/list_columns.hpp"
#include "foundations/reflections/tests/reflection_fixtures.hpp"

namespace foundations {
namespace {

using testing::fatal_lines;
using testing::has_line;
using testing::LargeTermColumns;
using testing::lines_of;
using testing::ReflectionColumns;
using testing::set_group;

spgcym group(std::string_view name) {
    spgcym symmetry;
    for (int crystal = 1; crystal <= 3; ++crystal) set_group(symmetry, crystal, name);
    return symmetry;
}

std::vector<Equivalent> terms_of(const Equivalents& list) {
    return {list.term.begin(), list.term.begin() + list.count};
}

TEST(Equivalents, FriedelMatesOnTheZeroPlaneByCrystal) {
    const spgcym p1 = group("P1");
    struct Case {
        Hkl hkl;
        int crystal;
        bool fast;
        std::vector<Equivalent> expected;
    };
    const Case cases[] = {
        {{1, 2, 0}, 1, false, {{{1, 2, 0}, 1}, {{-1, -2, 0}, -1}}},
        {{1, 2, 0}, 1, true, {{{1, 2, 0}, 1}}},
        {{1, 2, 0}, 2, false, {{{1, 2, 0}, 1}}},
        {{1, -2, 0}, 3, false, {{{-1, 2, 0}, -1}}},
        {{-3, 0, 0}, 2, false, {{{3, 0, 0}, -1}}},
        {{1, 2, 3}, 1, false, {{{1, 2, 3}, 1}}},
        {{1, 2, 3}, 2, false, {{{1, 2, 3}, 1}}},
        {{1, 2, -3}, 2, false, {{{-1, -2, 3}, -1}}},
        {{0, 0, 0}, 1, false, {{{0, 0, 0}, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(terms_of(expan1(c.hkl, c.crystal, p1, c.fast)), c.expected)
            << c.hkl[0] << ' ' << c.hkl[1] << ' ' << c.hkl[2] << " crystal " << c.crystal;
    }
}

TEST(Equivalents, TwofoldAlongBAndItsFatalEnds) {
    const spgcym p2 = group("P2");
    // Operator 2 is h' = -h, k' = k, l' = -l: from the Friedel mate (-1, -2, -3) it gives (1, -2, 3).
    EXPECT_EQ(terms_of(expan1({1, 2, 3}, 2, p2, false)),
              (std::vector<Equivalent>{{{1, 2, 3}, 1}, {{1, -2, 3}, -2}}));
    EXPECT_EQ(terms_of(expan1({1, 0, 0}, 1, p2, false)),
              (std::vector<Equivalent>{{{1, 0, 0}, 1}, {{-1, 0, 0}, 2}}));
    EXPECT_EQ(fatal_lines([&] {
                  expan1({1, 2, 3}, 4, p2, false);
              }),
              (std::vector<std::string>{" EXPAN1> *Fatal* Unknown crystal name   4", " PROGRAM ABORT"}));
    // Cards that are no group can give more than 24 distinct images.
    spgcym cards;
    cards.nsym[0] = max_symmetry_operators;
    for (int m = 0; m < max_symmetry_operators; ++m) {
        IntegerMatrix3 r{1, 0, 0, 0, 1, 0, 0, 0, 1};
        at(r, 1, 3) = m;  // l' = l + m h: 24 images of (1, 0, 0) and a 25th, (-1, 0, 0), of its mate
        cards.irot[0][static_cast<std::size_t>(m)] = r;
    }
    EXPECT_EQ(fatal_lines([&] {
                  expan1({1, 0, 0}, 1, cards, false);
              }),
              (std::vector<std::string>{" EXPAN1> *Fatal* Can not be more than 24 Patterson symmetry pairs",
                                        " PROGRAM ABORT"}));
}

TEST(Equivalents, PhaseShiftsOfAScrewAxis) {
    const spgcym p21 = group("P21");  // operator 2: -x, y + 1/2, -z, translation (0, 6, 0) twelfths
    ASSERT_EQ(p21.itrn[1][1], (Twelfths{0, 6, 0}));
    // k = 2: h.t = 12, shift -360 reduced to 0; the term comes from the Friedel mate: -phi.
    const auto even = terms_of(expan1({1, 2, 3}, 2, p21, false));
    ASSERT_EQ(even.size(), 2u);
    EXPECT_EQ(even[1], (Equivalent{{1, -2, 3}, -2}));
    EXPECT_FLOAT_EQ(equivalent_phase({1, 2, 3}, 40.0f, even[1], 2, p21), -40.0f);
    // k = 1: shift -180; from the Friedel mate the phase is -phi + 180.
    const auto odd = terms_of(expan1({1, 1, 3}, 2, p21, false));
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_FLOAT_EQ(equivalent_phase({1, 1, 3}, 40.0f, odd[1], 2, p21), 140.0f);
    EXPECT_FLOAT_EQ(equivalent_phase({1, 1, 3}, 40.0f, odd[0], 2, p21), 40.0f);
    // The remainder keeps the dividend's sign: -30 * 13 = -390 becomes -30, -30 * 6 stays -180.
    spgcym shifted;
    shifted.nsym[0] = 2;
    shifted.itrn[0][1] = {1, 0, 0};
    EXPECT_FLOAT_EQ(equivalent_phase({13, 0, 0}, 10.0f, {{13, 0, 0}, 2}, 1, shifted), -20.0f);
    EXPECT_FLOAT_EQ(equivalent_phase({6, 0, 0}, 10.0f, {{-6, 0, 0}, -2}, 1, shifted), 170.0f);
}

// Structure factors F(h) = sum over atoms and operators of exp(2 pi i h . (R x + t)): their
// phases obey phi(hR) = phi(h) - 360 h.t and phi(-h) = -phi(h) by construction.
struct Structure {
    std::vector<std::array<double, 3>> sites;

    Structure(const spgcym& symmetry, int seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        std::uniform_real_distribution<double> position(0.0, 1.0);
        for (int atom = 0; atom < 3; ++atom) {
            const std::array<double, 3> x{position(random), position(random), position(random)};
            for (int m = 0; m < symmetry.nsym[0]; ++m) {
                const IntegerMatrix3& r = symmetry.irot[0][static_cast<std::size_t>(m)];
                const Twelfths& t = symmetry.itrn[0][static_cast<std::size_t>(m)];
                std::array<double, 3> y{};
                for (int i = 1; i <= 3; ++i) {
                    y[static_cast<std::size_t>(i - 1)] = t[static_cast<std::size_t>(i - 1)] / 12.0;
                    for (int j = 1; j <= 3; ++j)
                        y[static_cast<std::size_t>(i - 1)] +=
                            at(r, i, j) * x[static_cast<std::size_t>(j - 1)];
                }
                sites.push_back(y);
            }
        }
    }
    std::complex<double> f(const Hkl& h) const {
        std::complex<double> sum;
        for (const auto& y : sites)
            sum += std::polar(1.0, 2 * M_PI * (h[0] * y[0] + h[1] * y[1] + h[2] * y[2]));
        return sum;
    }
};

double degrees(std::complex<double> f) {
    return std::arg(f) * 180 / M_PI;
}

/// The difference of two angles in degrees, reduced into -180..180.
double angle_difference(double a, double b) {
    return std::remainder(a - b, 360.0);
}

/// The folded images of h under every operator and of -h, in the half-space crystal A keeps.
std::set<Hkl> images_of(const Hkl& h, const spgcym& symmetry) {
    std::set<Hkl> images;
    for (int sign : {1, -1}) {
        for (int m = 0; m < symmetry.nsym[0]; ++m) {
            const IntegerMatrix3& r = symmetry.irot[0][static_cast<std::size_t>(m)];
            Hkl image{};
            for (int j = 1; j <= 3; ++j)
                image[static_cast<std::size_t>(j - 1)] =
                    sign * (h[0] * at(r, 1, j) + h[1] * at(r, 2, j) + h[2] * at(r, 3, j));
            if (image[2] >= 0) images.insert(image);
        }
    }
    return images;
}

TEST(Expansion, EveryCubeTermIsASymmetryMateWithItsStructurePhase) {
    for (const char* name : {"P21", "P212121", "P41212", "P3121", "P6522", "P213"}) {
        SCOPED_TRACE(name);
        const spgcym symmetry = group(name);
        const Structure structure(symmetry, 11);
        // Input: a random selection of reflections with |h|, |k| <= 4 and 0 <= l <= 4, phases from F.
        std::mt19937 random(5);
        ReflectionColumns a;
        std::vector<Hkl> inputs;
        for (int l = 0; l <= 4; ++l)
            for (int k = -4; k <= 4; ++k)
                for (int h = -4; h <= 4; ++h) {
                    if (random() % 3 != 0 || (h == 0 && k == 0 && l == 0)) continue;
                    const Hkl hkl{h, k, l};
                    const auto f = structure.f(hkl);
                    if (std::abs(f) < 1e-3) continue;  // no defined phase
                    a.add(hkl, static_cast<real>(std::abs(f)), static_cast<real>(degrees(f)));
                    inputs.push_back(hkl);
                }
        xxpand cube;
        std::ostringstream print;
        std::ostringstream terminal;
        expand(1, a.view(), cube, symmetry, false, true, print, terminal);

        std::set<Hkl> expected;
        for (const Hkl& h : inputs) {
            const auto images = images_of(h, symmetry);
            expected.insert(images.begin(), images.end());
        }
        std::set<Hkl> found;
        for (int l = 0; l <= 14; ++l)
            for (int k = -14; k <= 14; ++k)
                for (int h = -14; h <= 14; ++h) {
                    const real value = cube.xpval(h, k, l);
                    if (value == 0.0f) continue;
                    found.insert({h, k, l});
                    const auto f = structure.f({h, k, l});
                    ASSERT_NEAR(value, std::abs(f), 1e-4 * std::abs(f)) << h << ' ' << k << ' ' << l;
                    ASSERT_NEAR(angle_difference(cube.xpphs(h, k, l), degrees(f)), 0.0, 2e-3)
                        << h << ' ' << k << ' ' << l;
                }
        EXPECT_EQ(found, expected);
        EXPECT_EQ(a.count, static_cast<int>(inputs.size()));
    }
}

TEST(Expansion, CrystalBTermsAreMatesInTheHalfSpaceWithTheirPhases) {
    for (const char* name : {"P21", "P41212", "P6522"}) {
        SCOPED_TRACE(name);
        const spgcym symmetry = group(name);
        spgcym b_symmetry = symmetry;
        const Structure structure(symmetry, 3);
        LargeTermColumns work;
        const Hkl inputs[] = {{1, 2, 3}, {2, -1, 0}, {3, 0, 1}, {0, 0, 2}, {1, 1, 1}};
        for (const Hkl& hkl : inputs) {
            const auto f = structure.f(hkl);
            const auto i = static_cast<std::size_t>(work.count);
            work.indices[i] = hkl;
            work.values[i] = static_cast<real>(std::abs(f));
            work.phases[i] = static_cast<real>(degrees(f));
            work.count += 1;
        }
        std::ostringstream print;
        std::ostringstream terminal;
        expanb(work.view(true), b_symmetry, true, "TITLE", print, terminal);
        EXPECT_NE(print.str().find("     B Crystal :         5 input reflections have been expanded to"),
                  std::string::npos);
        for (std::size_t i = 0; i < static_cast<std::size_t>(work.count); ++i) {
            const Hkl& hkl = work.indices[i];
            EXPECT_TRUE(hkl[2] > 0 || (hkl[2] == 0 && (hkl[1] > 0 || (hkl[1] == 0 && hkl[0] >= 0)))) << i;
            const auto f = structure.f(hkl);
            EXPECT_NEAR(work.values[i], std::abs(f), 1e-4 * std::abs(f)) << i;
            EXPECT_NEAR(angle_difference(work.phases[i], degrees(f)), 0.0, 2e-3) << i;
        }
        // Entry i of the first five is the first equivalent of input i.
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(work.indices[i], expan1(inputs[i], 2, b_symmetry, false).term[0].hkl);
        }
    }
}

TEST(Expansion, EquivalentInputsRegisterOnceAndCountTwice) {
    const spgcym p2 = group("P2");
    ReflectionColumns a;
    a.add({1, 2, 3}, 10.0f);
    a.add({-1, 2, -3}, 20.0f);  // folded to (1, -2, 3), a mate of (1, 2, 3)
    xxpand cube;
    std::ostringstream print;
    std::ostringstream terminal;
    EXPECT_EQ(expand(1, a.view(), cube, p2, false, false, print, terminal), 4);
    EXPECT_EQ(cube.xpval(1, 2, 3), 10.0f);
    EXPECT_EQ(cube.xpval(1, -2, 3), 10.0f);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(
        lines_of(print.str()),
        (std::vector<std::string>{
            "", "          A Crystal :         2 input reflections have been expanded to         4 terms"}));
    EXPECT_EQ(terminal.str(), " EXPAND> Number of A crystal reflections after expansion to P1        4\n");
    // Crystal C expands without a listing and keeps the count (the list still holds two entries).
    std::ostringstream quiet;
    EXPECT_EQ(expand(3, a.view(), cube, p2, false, false, quiet, quiet), 2);
    EXPECT_EQ(quiet.str(), "");
}

/// The terms of crystal A's list `a` registered into `reference` one at a time with ckahkl, in
/// list order: the expansion as it reads term by term. Returns the number of terms.
int register_term_by_term(const ReflectionColumns& a, const spgcym& symmetry, bool phased, xxpand& reference) {
    reference.allocate();
    int terms = 0;
    for (int i = 0; i < a.count; ++i) {
        const auto e = static_cast<std::size_t>(i);
        const Hkl hkl = unpack_hkl(a.packed[e]);
        const Equivalents list = expan1(hkl, 1, symmetry, false);
        for (int t = 0; t < list.count; ++t) {
            const Equivalent& term = list.term[static_cast<std::size_t>(t)];
            const real phase = phased ? equivalent_phase(hkl, a.phases[e], term, 1, symmetry) : 0.0f;
            ckahkl(reference, term.hkl, a.values[e], phase, phased);
            terms += 1;
        }
    }
    return terms;
}

TEST(Expansion, RegistersAsTermByTermRegistrationInListOrderDoes) {
    // The cube after expand is the cube that ckahkl makes taking each equivalent in the order of
    // the list: the first term with a value other than 0 wins its cell, a term of value 0 leaves
    // it open (its phase stays until a later term takes the cell), and the written box is the
    // same. P21 mates (h, k, l) and (-h, k, -l) fold onto one another's cells.
    const spgcym p21 = group("P21");
    ReflectionColumns a;
    a.add({1, 2, 3}, 0.0f, 11.0f);   // value 0 first: does not take the cell
    a.add({-1, 2, -3}, 5.0f, 22.0f);  // folds onto (1, -2, 3) and (1, 2, 3): takes both
    a.add({1, 2, 3}, 7.0f, 33.0f);   // comes too late
    a.add({4, 0, 0}, 0.0f, 44.0f);   // only terms of value 0: the last one's phase stays
    a.add({-4, 0, 0}, 0.0f, 55.0f);
    a.add({0, 6, 2}, 9.0f, 66.0f);
    for (const bool phased : {false, true}) {
        SCOPED_TRACE(phased);
        xxpand expanded;
        std::ostringstream quiet;
        const int terms = expand(1, a.view(), expanded, p21, false, phased, quiet, quiet);
        xxpand reference;
        const int reference_terms = register_term_by_term(a, p21, phased, reference);
        EXPECT_EQ(terms, reference_terms);
        for (int l = 0; l <= 8; ++l) {
            for (int k = -8; k <= 8; ++k) {
                for (int h = -8; h <= 8; ++h) {
                    EXPECT_EQ(expanded.xpval(h, k, l), reference.xpval(h, k, l)) << h << " " << k << " " << l;
                    EXPECT_EQ(expanded.xpphs(h, k, l), reference.xpphs(h, k, l)) << h << " " << k << " " << l;
                }
            }
        }
        EXPECT_EQ(expanded.xpval(1, 2, 3), 5.0f);
        ASSERT_TRUE(expanded.written_box().has_value());
        EXPECT_EQ(expanded.written_box()->low, reference.written_box()->low);
        EXPECT_EQ(expanded.written_box()->high, reference.written_box()->high);
    }
}

TEST(Expansion, OnAnyThreadCountRegistersAsTermByTermRegistrationDoes) {
    // Long lists of repeated indices, a third of them of value 0, in P222 (four terms an entry
    // off the zero plane). On 1, 3 and 8 threads the cube is the one ckahkl makes term by term in
    // list order: with more terms than one batch of the threads' writing holds (gathered on the
    // calling thread, written batch by batch), and with fewer (gathered by the threads in parts).
    struct Case {
        int entries;
        bool more_than_a_batch;
    };
    const spgcym p222 = group("P222");
    for (const Case c : {Case{70000, true}, Case{30000, false}}) {
        SCOPED_TRACE(c.entries);
        ReflectionColumns a;
        std::mt19937 random(17);
        for (int i = 0; i < c.entries; ++i) {
            const Hkl hkl{static_cast<int>(random() % 21) - 10, static_cast<int>(random() % 21) - 10,
                          static_cast<int>(random() % 21) - 10};
            const real value = random() % 3 == 0 ? 0.0f : static_cast<real>(1 + random() % 1000);
            a.add(hkl, value, static_cast<real>(random() % 360));
        }
        for (const bool phased : {false, true}) {
            SCOPED_TRACE(phased);
            xxpand reference;
            const int reference_terms = register_term_by_term(a, p222, phased, reference);
            EXPECT_EQ(reference_terms > (1 << 18), c.more_than_a_batch);
            for (const int threads : {1, 3, 8}) {
                SCOPED_TRACE(threads);
                xxpand expanded;
                std::ostringstream quiet;
                EXPECT_EQ(expand(1, a.view(), expanded, p222, false, phased, quiet, quiet, threads),
                          reference_terms);
                int differences = 0;
                for (int l = 0; l <= 11; ++l) {
                    for (int k = -11; k <= 11; ++k) {
                        for (int h = -11; h <= 11; ++h) {
                            differences += expanded.xpval(h, k, l) != reference.xpval(h, k, l);
                            differences += expanded.xpphs(h, k, l) != reference.xpphs(h, k, l);
                        }
                    }
                }
                EXPECT_EQ(differences, 0);
                ASSERT_TRUE(expanded.written_box().has_value());
                EXPECT_EQ(expanded.written_box()->low, reference.written_box()->low);
                EXPECT_EQ(expanded.written_box()->high, reference.written_box()->high);
            }
        }
    }
}

TEST(Expansion, ATermOutsideTheCubeEndsTheRunBeforeAnyIsRegistered) {
    const spgcym p1 = group("P1");
    ReflectionColumns a;
    a.add({1, 2, 3}, 5.0f);
    a.add({0, 0, 260}, 5.0f);
    a.add({-250, 0, 1}, 5.0f);  // below the lowest h of the cube: the first outside, named
    a.add({0, -250, 3}, 5.0f);  // outside too, later in the list
    xxpand cube;
    std::ostringstream quiet;
    const std::vector<std::string> lines =
        fatal_lines([&] { expand(1, a.view(), cube, p1, false, false, quiet, quiet); });
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], " CKAHKL> *Fatal* Can not pack the H index -- -250. Current MAXH is   250");
    EXPECT_EQ(cube.xpval(1, 2, 3), 0.0f);

    // A long list whose terms the threads gather in parts: the first term outside in list order
    // is named, though later parts, with other terms outside, may be gathered sooner.
    ReflectionColumns long_list;
    for (int i = 0; i < 20000; ++i) {
        const Hkl hkl = i == 5000 ? Hkl{0, -250, 3} : i == 9000 ? Hkl{-250, 0, 1} : Hkl{1 + i % 7, 2, 3};
        long_list.add(hkl, 5.0f);
    }
    for (const int threads : {1, 3, 8}) {
        xxpand long_cube;
        const std::vector<std::string> long_lines =
            fatal_lines([&] { expand(1, long_list.view(), long_cube, p1, false, false, quiet, quiet, threads); });
        ASSERT_GE(long_lines.size(), 2u) << threads;
        EXPECT_EQ(long_lines[1], " CKAHKL> *Fatal* Can not pack the K index -- -250. Current MAXK is   250")
            << threads;
        EXPECT_EQ(long_cube.xpval(1, 2, 3), 0.0f) << threads;
    }
}

TEST(LookupCube, IsAllocatedOnlyWhenFirstNeededAndClearedBetweenExpansions) {
    const spgcym p1 = group("P1");
    xxpand cube;
    EXPECT_FALSE(cube.is_allocated());
    EXPECT_EQ(ckbhkl(cube, {1, 2, 3}), 0.0f);
    EXPECT_EQ(ckchkl(cube, {1, 2, 3}).value, 0.0f);
    EXPECT_FALSE(cube.is_allocated());

    ReflectionColumns a;
    a.add({5, 5, 400}, 7.0f);
    std::ostringstream sink;
    expand(1, a.view(), cube, p1, false, false, sink, sink);
    ASSERT_TRUE(cube.is_allocated());
    EXPECT_EQ(cube.xpval(5, 5, 400), 7.0f);
    // Another routine borrows the record as its work grid and writes into the value cube.
    cube.grid()[1000] = 3.0f;
    a.packed[0] = pakhkl({1, 1, 1});
    expand(1, a.view(), cube, p1, false, false, sink, sink);
    EXPECT_EQ(cube.xpval(5, 5, 400), 0.0f);
    EXPECT_EQ(cube.xpval(250, -248, 0), 0.0f);  // offset 1000
    EXPECT_EQ(cube.xpval(1, 1, 1), 7.0f);
    a.packed[0] = pakhkl({2, 2, 2});
    expand(1, a.view(), cube, p1, false, false, sink, sink);
    EXPECT_EQ(cube.xpval(1, 1, 1), 0.0f);
    EXPECT_EQ(cube.xpval(2, 2, 2), 7.0f);
}

TEST(LookupCube, WrittenBoxAndRevisionFollowEveryChange) {
    xxpand cube;
    EXPECT_FALSE(cube.written_box());
    const auto start = cube.revision();
    cube.set(-7, 3, 2, 1.0f, nullptr);
    cube.set(4, -9, 11, 2.0f, nullptr);
    cube.set(0, 0, 0, 3.0f, nullptr);
    const auto box = cube.written_box();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->low, (std::array<int, 3>{-7, -9, 0}));
    EXPECT_EQ(box->high, (std::array<int, 3>{4, 3, 11}));
    const auto after_sets = cube.revision();
    EXPECT_NE(after_sets, start);
    EXPECT_EQ(cube.revision(), after_sets);  // reading changes nothing
    cube.clear_values();
    EXPECT_FALSE(cube.written_box());
    EXPECT_NE(cube.revision(), after_sets);
    cube.set(1, 1, 1, 1.0f, nullptr);
    const auto before_grid = cube.revision();
    cube.grid()[0] = 5.0f;  // a borrowed grid may write anywhere: no box
    EXPECT_FALSE(cube.written_box());
    EXPECT_NE(cube.revision(), before_grid);
}

TEST(LookupCube, RangeTestsOfTheThreeLookups) {
    xxpand cube;
    ckahkl(cube, {3, 4, -5}, 9.0f, 30.0f, true);  // stored as (-3, -4, 5), phase -30
    EXPECT_EQ(ckbhkl(cube, {-3, -4, 5}), 9.0f);
    EXPECT_EQ(ckbhkl(cube, {3, 4, -5}), 9.0f);
    EXPECT_EQ(ckchkl(cube, {-3, -4, 5}).phase, -30.0f);
    EXPECT_EQ(ckchkl(cube, {3, 4, -5}).phase, 30.0f);
    EXPECT_EQ(ckchkl(cube, {3, 4, -5}).value, 9.0f);
    ckahkl(cube, {-3, -4, 5}, 1.0f, 1.0f, true);  // the first term registered wins
    EXPECT_EQ(ckbhkl(cube, {-3, -4, 5}), 9.0f);

    // h = 251 lies in the cube and holds no term; -250 does not.
    EXPECT_EQ(ckbhkl(cube, {251, 0, 0}), 0.0f);
    struct Case {
        Hkl hkl;
        const char* name;
    };
    for (const Case& c : {Case{{-250, 0, 0}, "MAXH"}, Case{{0, 252, 0}, "MAXK"}, Case{{0, 0, 501}, "MAXL"},
                          Case{{0, 0, -501}, "MAXL"}}) {
        EXPECT_EQ(fatal_lines([&] { ckbhkl(cube, c.hkl); }),
                  (std::vector<std::string>{std::string(" CKBHKL> *Fatal* ") + c.name + " too small",
                                            " CKBHKL> Increase it in kova and recompile program"}));
    }
    // Outside the cube ckchkl finds no term instead of reading beyond it.
    for (const Hkl& hkl : {Hkl{252, 0, 0}, Hkl{0, -250, 3}, Hkl{0, 0, 501}, Hkl{0, 0, -600}}) {
        EXPECT_EQ(ckchkl(cube, hkl).value, 0.0f);
        EXPECT_EQ(ckchkl(cube, hkl).phase, 0.0f);
    }
    EXPECT_EQ(fatal_lines([&] {
                  ckahkl(cube, {251, 0, 0}, 1.0f, 0.0f, false);
              }),
              (std::vector<std::string>{
                  "", " CKAHKL> *Fatal* Can not pack the H index --  251. Current MAXH is   250",
                  " PROGRAM ABORT"}));
    EXPECT_EQ(fatal_lines([&] {
                  ckahkl(cube, {0, 0, -501}, 1.0f, 0.0f, false);
              }).at(1),
              " CKAHKL> *Fatal* Can not pack the L index --  501. Current MAXL is   500");
    EXPECT_EQ(fatal_lines([&] {
                  ckahkl(cube, {0, -250, 1}, 1.0f, 0.0f, false);
              }).at(1),
              " CKAHKL> *Fatal* Can not pack the K index -- -250. Current MAXK is   250");
}

TEST(LookupCube, AccessorAtTheCubesEdges) {
    // The corner cells and their positions, by hand: h fastest over 501 cells, then k, then l.
    struct Case {
        Hkl hkl;
        std::ptrdiff_t offset;
    };
    for (const Case& c : {Case{{-249, -249, 0}, 0}, Case{{251, -249, 0}, 500}, Case{{-249, -248, 0}, 501},
                          Case{{-249, -249, 1}, 251001}, Case{{0, 0, 0}, 249 + 501 * 249},
                          Case{{251, 251, 500}, 501LL * 501 * 501 - 1}}) {
        SCOPED_TRACE(::testing::Message() << c.hkl[0] << " " << c.hkl[1] << " " << c.hkl[2]);
        EXPECT_TRUE(xxpand::is_inside(c.hkl[0], c.hkl[1], c.hkl[2]));
        EXPECT_EQ(xxpand::cell_offset(c.hkl[0], c.hkl[1], c.hkl[2]), c.offset);
    }
    for (const Hkl& hkl : {Hkl{-250, 0, 0}, Hkl{252, 0, 0}, Hkl{0, -250, 0}, Hkl{0, 252, 0}, Hkl{0, 0, -1},
                           Hkl{0, 0, 501}}) {
        EXPECT_FALSE(xxpand::is_inside(hkl[0], hkl[1], hkl[2]));
    }
    EXPECT_EQ(xxpand::displacement(1, 1, 1), 1 + 501 + 251001);
    EXPECT_EQ(xxpand::cell_offset(3, -4, 5) - xxpand::cell_offset(1, 2, 3), xxpand::displacement(2, -6, 2));
    // A box is inside when both of its far corners are.
    const std::array<int, 3> reach{1, 1, 1};
    EXPECT_TRUE(xxpand::is_box_inside(-248, 250, 1, reach));
    EXPECT_FALSE(xxpand::is_box_inside(-249, 0, 1, reach));
    EXPECT_FALSE(xxpand::is_box_inside(0, 251, 1, reach));
    EXPECT_FALSE(xxpand::is_box_inside(0, 0, 0, reach));
    EXPECT_FALSE(xxpand::is_box_inside(0, 0, 500, reach));

    // A cell set through the record is read at its position in the value cube.
    xxpand cube;
    cube.set(251, -249, 500, 4.0f, nullptr);
    EXPECT_EQ(cube.value_cells()[xxpand::cell_offset(251, -249, 500)], 4.0f);
}

TEST(LargeTermExpansion, ListsAtMostTheTopHundredOfTheTermsBeforeExpansion) {
    const spgcym p2 = group("P2");
    LargeTermColumns work;
    for (int i = 0; i < 150; ++i) {
        work.indices[static_cast<std::size_t>(i)] = {1 + i % 7, 1 + i / 7, 1};
        work.values[static_cast<std::size_t>(i)] = static_cast<real>((200 - i) * (200 - i));
    }
    work.count = 150;
    std::ostringstream print;
    std::ostringstream terminal;
    expanb(work.view(false), p2, false, "TITLE", print, terminal);
    EXPECT_EQ(work.count, 300);
    // The further equivalents follow the first ones, with the value of their term.
    EXPECT_EQ(work.indices[150], (Hkl{1, -1, 1}));
    EXPECT_EQ(work.values[150], 40000.0f);
    EXPECT_EQ(work.values[299], 51.0f * 51.0f);
    const auto lines = lines_of(print.str());
    ASSERT_EQ(lines.size(), 6u + 1 + 3 + 20);
    EXPECT_EQ(lines[6], "     B Crystal :       150 input reflections have been expanded to       300 terms");
    EXPECT_EQ(lines[8], "     Listing of the Top    100 Large Terms (h, k, l, F)");
    EXPECT_EQ(
        lines[10],
        "              1    1    1  200.00     2    1    1  199.00     3    1    1  198.00     4    1    1  197.00"
        "     5    1    1  196.00");
    EXPECT_EQ(
        lines[29],
        "              5   14    1  105.00     6   14    1  104.00     7   14    1  103.00     1   15    1  102.00"
        "     2   15    1  101.00");
    EXPECT_EQ(terminal.str(), " EXPANB> Number of B crystal large terms after expansion to P1      300\n");
}

TEST(LargeTermExpansion, PhasedListingAndTheLimitOfTheList) {
    const spgcym p21 = group("P21");
    LargeTermColumns work;
    work.indices[0] = {1, 1, 3};
    work.values[0] = 12.5f;
    work.phases[0] = 40.0f;
    work.count = 1;
    std::ostringstream print;
    std::ostringstream terminal;
    expanb(work.view(true), p21, true, "TITLE", print, terminal);
    ASSERT_EQ(work.count, 2);
    EXPECT_EQ(work.phases[1], 140.0f);
    EXPECT_TRUE(has_line(print.str(), "     Listing of the Top      1 Large Terms (h, k, l, F, Phi)"));
    EXPECT_TRUE(has_line(print.str(), "             1   1   3   12.50   40.00"));

    // Crystal C: the expansion would pass MAXBIG.
    const spgcym p2 = group("P2");
    LargeTermColumns c;
    for (std::size_t i = 0; i < 130000; ++i) {
        c.indices[i] = {1, static_cast<int>(i % 200) + 1, static_cast<int>(i / 200) + 1};
        c.values[i] = 1.0f;
    }
    c.count = 130000;
    EXPECT_EQ(
        fatal_lines([&] { expanc(c.view(false), p2, "TITLE", print, terminal); }),
        (std::vector<std::string>{
            "", " EXPANC> *Fatal* Number of reflections exceeded the limit of    250000", " PROGRAM ABORT"}));
}

TEST(LargeTermExpansion, CrystalCListing) {
    const spgcym p1 = group("P1");
    LargeTermColumns work;
    work.indices[0] = {0, 2, 0};
    work.values[0] = 16.0f;
    work.count = 1;
    std::ostringstream print;
    std::ostringstream terminal;
    expanc(work.view(false), p1, "TITLE", print, terminal);
    EXPECT_EQ(work.count, 1);
    const auto lines = lines_of(print.str());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()),
              (std::vector<std::string>{
                  "     C Crystal :         1 input reflections have been expanded to         1 terms", "",
                  "", "     Listing of the Top      1 Large Terms for crystal C   (h, k, l, F)", "",
                  "              0    2    0    4.00"}));
    EXPECT_EQ(terminal.str(), " EXPANC> Number of C crystal large terms after expansion to P1        1\n");
}

}  // namespace
}  // namespace foundations
