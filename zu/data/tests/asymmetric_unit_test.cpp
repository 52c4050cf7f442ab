// Tests of zu's reciprocal asymmetric unit: every index of the 65 groups and of R3, R32 on
// rhombohedral axes reduced to an orbit member the unit accepts, with the phase a direct
// structure-factor sum gives there; the Part's P1 and P21 cases; the centring absences.
#include "zu/data/asymmetric_unit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using foundations::at;
using testing::fatal_lines;
using testing::Session;

/// One orbit of data/reflection_orbits.txt: the index first given and the structure factor of
/// every distinct index of its orbit (Friedel mates included).
struct Orbit {
    Hkl given{};
    std::map<Hkl, std::pair<double, double>> members;
};

struct Group {
    std::string label;
    std::vector<std::string> cards;  // rhombohedral settings: the operators as SYMM cards
    std::vector<Orbit> orbits;
};

std::vector<Group> read_orbits() {
    std::ifstream file(std::string(ZU_TEST_DATA) + "/reflection_orbits.txt");
    std::vector<Group> groups;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        if (line.rfind("group", 0) == 0) {
            Group g;
            std::string word;
            words >> word >> g.label;
            while (words >> word) g.cards.push_back(word);
            groups.push_back(g);
            continue;
        }
        Orbit orbit;
        int count = 0;
        words >> orbit.given[0] >> orbit.given[1] >> orbit.given[2] >> count;
        for (int k = 0; k < count; ++k) {
            std::getline(file, line);
            std::istringstream member(line);
            Hkl hkl{};
            double a = 0, b = 0;
            member >> hkl[0] >> hkl[1] >> hkl[2] >> a >> b;
            orbit.members[hkl] = {a, b};
        }
        groups.back().orbits.push_back(orbit);
    }
    return groups;
}

/// The commands that set up a group of the fixture in a cell of its crystal system.
std::vector<std::string> group_commands(const Group& g) {
    if (!g.cards.empty()) {
        std::vector<std::string> lines{"CELL 50 50 50 80 80 80"};
        for (const auto& card : g.cards) lines.push_back("SYMM " + card);
        return lines;
    }
    const int number = std::stoi(g.label);
    std::string cell = "CELL 50 60 70 90 100 90";
    if (number >= 143) cell = "CELL 50 50 70 90 90 120";
    if (number >= 195) cell = "CELL 50 50 50";
    return {cell, "SYMM " + g.label};
}

double phase_degrees(const std::pair<double, double>& f) {
    double p = std::atan2(f.second, f.first) * 180.0 / std::numbers::pi;
    return p < 0 ? p + 360.0 : p;
}

double phase_difference(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(Cmnasu, EveryIndexOfSixtySevenGroupsReducesIntoItsOrbitWithTheDirectSumsPhase) {
    const auto groups = read_orbits();
    ASSERT_EQ(groups.size(), 67u);
    for (const Group& g : groups) {
        Session run;
        run.commands(group_commands(g));
        spgsym(run.state);
        const spgcym& symmetry = run.state.spgcym;
        if (g.label == "R3R") {
            EXPECT_EQ(symmetry.laue, 13);
        }
        if (g.label == "R32R") {
            EXPECT_EQ(symmetry.laue, 14);
        }
        const real gamma = run.state.celdim.cell[5];
        for (const Orbit& orbit : g.orbits) {
            // Every member of the orbit reduces to the one member that the unit accepts, with the
            // phase of the direct sum there.
            std::optional<Hkl> reached;
            for (const auto& [member, f] : orbit.members) {
                Hkl hkl = member;
                real phase = static_cast<real>(phase_degrees(f));
                cmnasu(symmetry, gamma, hkl, phase);
                const std::string label = "group " + g.label + " index " + std::to_string(member[0]) + " " +
                                          std::to_string(member[1]) + " " + std::to_string(member[2]);
                ASSERT_TRUE(orbit.members.count(hkl)) << label;
                EXPECT_TRUE(chkasu(symmetry, gamma, hkl)) << label;
                EXPECT_GE(phase, 0.0f) << label;
                EXPECT_LT(phase, 360.0f) << label;
                EXPECT_LT(phase_difference(phase, phase_degrees(orbit.members.at(hkl))), 0.01) << label;
                if (chkasu(symmetry, gamma, member)) {
                    EXPECT_EQ(hkl, member) << label;
                }
                if (!reached) reached = hkl;
                EXPECT_EQ(hkl, *reached) << label;
            }
        }
    }
}

TEST(Cmnasu, HandWorkedCasesInP1AndP21) {
    Session p1;
    p1.commands({"SYMM 1"});
    spgsym(p1.state);
    struct Case {
        Hkl given;
        real phase;
        Hkl reduced;
        real reduced_phase;
    };
    const Case p1_cases[] = {
        {{1, 2, -3}, 30.0f, {-1, -2, 3}, 330.0f},
        {{-5, 0, 0}, 0.0f, {5, 0, 0}, 0.0f},
        {{0, 0, 0}, 0.0f, {0, 0, 0}, 0.0f},
        {{2, -1, 0}, -30.0f, {-2, 1, 0}, 30.0f},
        {{1, 1, 1}, 750.0f, {1, 1, 1}, 30.0f},  // inside: only the phase reduced
    };
    for (const Case& c : p1_cases) {
        Hkl hkl = c.given;
        real phase = c.phase;
        cmnasu(p1.state.spgcym, 90.0f, hkl, phase);
        EXPECT_EQ(hkl, c.reduced);
        EXPECT_FLOAT_EQ(phase, c.reduced_phase);
    }
    EXPECT_TRUE(chkasu(p1.state.spgcym, 90.0f, {0, 0, 0}));

    Session p21;
    p21.commands({"CELL 50 60 70 90 100 90", "SYMM 4"});
    spgsym(p21.state);
    Hkl hkl{1, -2, 3};
    real phase = 30.0f;
    cmnasu(p21.state.spgcym, 90.0f, hkl, phase);
    EXPECT_EQ(hkl, (Hkl{1, 2, 3}));
    EXPECT_FLOAT_EQ(phase, 330.0f);
    // On l = 0 in 2/m with b unique the unit keeps h >= 0: (-2, 1, 0) is the two-fold's image of
    // (2, 1, 0), phase shifted by -30 (k 6) = -180 degrees.
    Hkl kept{2, 1, 0};
    real p = 10.0f;
    cmnasu(p21.state.spgcym, 90.0f, kept, p);
    EXPECT_EQ(kept, (Hkl{2, 1, 0}));
    EXPECT_FLOAT_EQ(p, 10.0f);
    Hkl moved{-2, 1, 0};
    p = 10.0f;
    cmnasu(p21.state.spgcym, 90.0f, moved, p);
    EXPECT_EQ(moved, (Hkl{2, 1, 0}));
    EXPECT_FLOAT_EQ(p, 190.0f);
}

/// The orbit of hkl under the operators (row vector times rotation) and their Friedel mates.
std::set<Hkl> orbit_of(const spgcym& symmetry, const Hkl& hkl) {
    std::set<Hkl> orbit;
    for (int op = 1; op <= symmetry.nsym; ++op) {
        const auto& r = symmetry.irot[static_cast<std::size_t>(op - 1)];
        Hkl e{};
        for (int j = 1; j <= 3; ++j)
            for (int m = 1; m <= 3; ++m) e[static_cast<std::size_t>(j - 1)] += hkl[static_cast<std::size_t>(m - 1)] * at(r, m, j);
        orbit.insert(e);
        orbit.insert({-e[0], -e[1], -e[2]});
    }
    return orbit;
}

TEST(Chkasu, HoldsExactlyOneMemberOfEveryOrbitAndCmnasuReachesIt) {
    // Regression: on boundary planes two members of one orbit passed ((3, 1, 0) and (-3, 1, 0) in
    // P21), so a file of calculated terms in the other member found no pair for an observed one.
    // Brute force over a box: the 65 groups of the table, R3 and R32 on rhombohedral axes, and
    // a two-fold along c given by cards.
    std::vector<Group> groups = read_orbits();
    groups.push_back({"c-unique", {"X,Y,Z", "-X,-Y,Z"}, {}});
    ASSERT_EQ(groups.size(), 68u);
    constexpr int box = 9;
    for (const Group& g : groups) {
        Session run;
        run.commands(group_commands(g));
        spgsym(run.state);
        const spgcym& symmetry = run.state.spgcym;
        const real gamma = run.state.celdim.cell[5];
        if (g.label == "c-unique") {
            ASSERT_EQ(symmetry.laue, 3);
        }
        std::set<Hkl> seen;
        for (int h = -box; h <= box; ++h) {
            for (int k = -box; k <= box; ++k) {
                for (int l = -box; l <= box; ++l) {
                    if (seen.count({h, k, l})) continue;
                    const std::set<Hkl> orbit = orbit_of(symmetry, {h, k, l});
                    seen.insert(orbit.begin(), orbit.end());
                    std::vector<Hkl> inside;
                    for (const Hkl& member : orbit)
                        if (chkasu(symmetry, gamma, member)) inside.push_back(member);
                    const std::string label = "group " + g.label + " orbit of " + std::to_string(h) + " " +
                                              std::to_string(k) + " " + std::to_string(l);
                    ASSERT_EQ(inside.size(), 1u) << label << (inside.size() > 1 ? ": two members inside" : "");
                    for (const Hkl& member : orbit) {
                        Hkl reduced = member;
                        real phase = 0.0f;
                        cmnasu(symmetry, gamma, reduced, phase);
                        EXPECT_EQ(reduced, inside[0]) << label;
                    }
                }
            }
        }
    }
}

TEST(Chkasu, KeepsTheUsualMemberOnTheBoundaryPlanes) {
    // Where the data files' usual indexing has a choice, the unit keeps it: h >= 0 on l = 0 in
    // 2/m (b unique), (0, k, l) rather than (h, 0, l) in 4/m and 6/m.
    struct Case {
        const char* cell;
        const char* group;
        Hkl kept, left_out;
    };
    const Case cases[] = {
        {"CELL 50 60 70 90 100 90", "SYMM 4", {3, 1, 0}, {-3, 1, 0}},
        {"CELL 50 50 70", "SYMM 75", {0, 3, 2}, {3, 0, 2}},
        {"CELL 50 50 70 90 90 120", "SYMM 168", {0, 3, 2}, {3, 0, 2}},
        {"CELL 50 50 70 90 90 120", "SYMM 143", {0, 3, 0}, {3, 0, 0}},
        {"CELL 50 50 70 90 90 120", "SYMM 150", {3, 2, 0}, {2, 3, 0}},
        {"CELL 50 50 50", "SYMM 195", {3, 3, 2}, {3, 2, 3}},
    };
    for (const Case& c : cases) {
        Session run;
        run.commands({c.cell, c.group});
        spgsym(run.state);
        EXPECT_TRUE(chkasu(run.state.spgcym, run.state.celdim.cell[5], c.kept)) << c.group;
        EXPECT_FALSE(chkasu(run.state.spgcym, run.state.celdim.cell[5], c.left_out)) << c.group;
    }
}

TEST(Chkasu, CubicAndHexagonalTwelveOperatorClassesAreToldApartByGamma) {
    Session cubic;
    cubic.commands({"CELL 50 50 50", "SYMM 195"});
    spgsym(cubic.state);
    // h < l is outside m 3 (bar) but passes in a cell of gamma 120.
    EXPECT_FALSE(chkasu(cubic.state.spgcym, 90.0f, {2, 1, 3}));
    EXPECT_TRUE(chkasu(cubic.state.spgcym, 120.0f, {2, 1, 3}));
}

TEST(Cmnasu, AnIndexWithoutAnAcceptedEquivalentIsFatalAndLeftUnchanged) {
    // A two-fold along a given by cards (Laue code 0): k > 0 with l < 0 has no equivalent.
    Session run;
    run.commands({"SYMM X,Y,Z", "SYMM X,-Y,-Z"});
    spgsym(run.state);
    ASSERT_EQ(run.state.spgcym.laue, 0);
    Hkl hkl{1, 2, -3};
    real phase = 40.0f;
    EXPECT_EQ(fatal_lines([&] { cmnasu(run.state.spgcym, 90.0f, hkl, phase); }),
              (std::vector<std::string>{" CMNASU> *Fatal* Unable to reduce reflection    1   2  -3 to the asymmetric unit.",
                                        " PROGRAM ABORT"}));
    EXPECT_EQ(hkl, (Hkl{1, 2, -3}));
    EXPECT_FLOAT_EQ(phase, 40.0f);
}

TEST(Extnct, CentringAbsencesFollowTheLattice) {
    struct Case {
        int latt;
        Hkl hkl;
        bool absent;
    };
    const Case cases[] = {
        {1, {1, 0, 0}, false}, {2, {0, 1, 0}, true},  {2, {1, 1, 1}, false}, {3, {1, 0, 0}, true},
        {3, {1, 1, 1}, false}, {4, {1, 0, 0}, true},  {4, {1, 1, 0}, false}, {5, {1, 1, 1}, false},
        {5, {2, 0, 0}, false}, {5, {1, 1, 0}, true},  {6, {1, 1, 1}, true},  {6, {1, 1, 0}, false},
        {7, {1, 0, 0}, true},  {7, {-1, 0, 0}, true}, {7, {1, 1, 0}, false}, {7, {3, 0, 0}, false},
        {7, {0, 1, 2}, false},
    };
    for (const Case& c : cases) {
        spgcym symmetry;
        symmetry.latt = c.latt;
        EXPECT_EQ(extnct(symmetry, c.hkl), c.absent) << c.latt << ": " << c.hkl[0] << c.hkl[1] << c.hkl[2];
    }
}

TEST(Extnct, AgreesWithTheCentringVectorsOfTheCentredGroups) {
    // An index is extinguished by the centring exactly when the phases of the centring vectors
    // do not all agree: sum over vectors c of exp(2 pi i h.c) = 0.
    for (const int group : {5, 20, 22, 23, 79, 146, 155, 197, 210, 214}) {
        Session run;
        run.commands({group >= 143 && group < 195 ? "CELL 50 50 70 90 90 120" : "CELL 50 60 70",
                      "SYMM " + std::to_string(group)});
        spgsym(run.state);
        const spgcym& symmetry = run.state.spgcym;
        for (int h = -4; h <= 4; ++h) {
            for (int k = -4; k <= 4; ++k) {
                for (int l = -4; l <= 4; ++l) {
                    double re = 0.0, im = 0.0;
                    for (int c = 0; c < symmetry.ncen; ++c) {
                        const auto& v = symmetry.icen[static_cast<std::size_t>(c)];
                        const double angle = 2.0 * std::numbers::pi * (h * v[0] + k * v[1] + l * v[2]) / 12.0;
                        re += std::cos(angle);
                        im += std::sin(angle);
                    }
                    const bool absent = std::hypot(re, im) < 1e-6;
                    EXPECT_EQ(extnct(symmetry, {h, k, l}), absent) << group << ": " << h << " " << k << " " << l;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zu
