// Tests of zu's crystal symmetry: symmetry cards, space groups by symbol and number against the
// gemmi library (data/make_space_groups.py), the identity first, centring, Laue class, listing
// and the text form of the operators.
#include "zu/crystal/symmetry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zu/tests/session.hpp"

namespace zu {
namespace {

using foundations::at;
using testing::fatal_lines;
using testing::Session;

/// An operator as rotation rows and translation, for readable expectations.
struct Operator {
    // Held row by row for readable expectations; operator_of converts from irot's own layout
    // through at(i, j).
    std::array<int, 9> rows;  // row by row
    Twelfths translation;
    bool operator==(const Operator&) const = default;
};

// k counts operators from 1.
Operator operator_of(const spgcym& symmetry, int k) {
    const auto s = static_cast<std::size_t>(k - 1);
    Operator op{};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j)
            op.rows[static_cast<std::size_t>(3 * (i - 1) + j - 1)] = at(symmetry.irot[s], i, j);
    }
    op.translation = symmetry.itrn[s];
    return op;
}

std::string text_of(const Operator& op) {
    std::ostringstream text;
    for (int x : op.rows) text << x << ' ';
    text << "| " << op.translation[0] << ' ' << op.translation[1] << ' ' << op.translation[2];
    return text.str();
}

constexpr std::array<int, 9> identity_rows{1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST(SymmetryCards, RotationsAndTranslations) {
    struct Case {
        std::string card;
        Operator op;
        std::string compact;
    };
    const Case cases[] = {
        {"-X,Y+1/2,-Z", {{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 6, 0}}, "-X,Y+1/2,-Z"},
        {"x, y, z", {identity_rows, {0, 0, 0}}, "X,Y,Z"},
        {"-X,-Y,Z+1/2", {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 6}}, "-X,-Y,Z+1/2"},
        {"X-1/2,Y,Z", {identity_rows, {6, 0, 0}}, "X-1/2,Y,Z"},
        {"X,Y,Z-1/4", {identity_rows, {0, 0, 9}}, "X,Y,Z-1/4"},  // minus one quarter is three quarters
        {"1/3+X,2/3+Y,5/6+Z", {identity_rows, {4, 8, 10}}, "1/3+X,2/3+Y,5/6+Z"},
        {"X+6,Y,Z-1", {identity_rows, {6, 0, 11}}, "X+6,Y,Z-1"},  // a lone digit counts twelfths
        // Twelfths written as fractions of whole numbers, as the operator lines of zu's map
        // files and other programs write them.
        {"X+2/12,Y+1/12,Z+11/12", {identity_rows, {2, 1, 11}}, "X+2/12,Y+1/12,Z+11/12"},
        {"5/12-X,Y-1/12,6/12-Z", {{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {5, 11, 6}}, "5/12-X,Y-1/12,6/12-Z"},
        {"-Y,X-Y,Z+1/3", {{0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 4}}, "-Y,X-Y,Z+1/3"},
        {"Z, X, Y", {{0, 0, 1, 1, 0, 0, 0, 1, 0}, {0, 0, 0}}, "Z,X,Y"},
        {"-x+3/4,z+1/4,y+3/4", {{-1, 0, 0, 0, 0, 1, 0, 1, 0}, {9, 3, 9}}, "-X+3/4,Z+1/4,Y+3/4"},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands({"SYMM " + c.card});
        ASSERT_EQ(run.state.spgcym.nsym, 1) << c.card;
        EXPECT_EQ(operator_of(run.state.spgcym, 1), c.op)
            << c.card << ": " << text_of(operator_of(run.state.spgcym, 1));
        std::string card = c.card;
        // symtns expects upper case and a set word count. With nword 0 the word length is 0, so no
        // card can pass as a number and each case reaches the card reader.
        foundations::upcase(card, static_cast<int>(card.size()));
        run.state.parsin.nword = 0;
        symtns(run.state, card);
        EXPECT_EQ(card, c.compact);
        EXPECT_EQ(run.log().find("*Warning*"), std::string::npos) << c.card;
    }
}

TEST(SymmetryCards, InvalidCharactersAreSkippedWithAWarning) {
    Session run;
    // The asterisk is dropped wherever it stands, and the rest of each card is read as if it were
    // absent.
    run.commands({"SYMM X,Y,Z*", "SYMM *-X,Y,-Z"});
    EXPECT_EQ(operator_of(run.state.spgcym, 1), (Operator{identity_rows, {0, 0, 0}}));
    EXPECT_EQ(operator_of(run.state.spgcym, 2), (Operator{{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 0}}));
    EXPECT_NE(run.log().find(" SYMTNS> *Warning* * is an invalid character -- IGNORED\n"), std::string::npos);
}

// A translation written with a decimal point or a zero would be read as another number once the
// invalid characters are skipped (X+0.5 as 5 twelfths): it ends the run after the warning.
TEST(SymmetryCards, DecimalTranslationsAreRefused) {
    for (const std::string card : {"X+0.5,Y,Z", "X+.5,Y,Z", "X,Y,Z+0.25", "X+1/10,Y,Z"}) {
        Session run;
        EXPECT_EQ(fatal_lines([&] { run.commands({"SYMM " + card}); }),
                  (std::vector<std::string>{" SYMTNS> *Fatal* Unrecognized translation in symmetry card " + card,
                                            " PROGRAM ABORT"}))
            << card;
        EXPECT_NE(run.log().find(" is an invalid character -- IGNORED\n"), std::string::npos) << card;
        // The fatal comes before the operator is stored, so no operator is left behind.
        EXPECT_EQ(run.state.spgcym.nsym, 0) << card;
    }
}

TEST(SymmetryCards, CardsThatDoNotMakeAnOperatorAreFatal) {
    struct Case {
        std::string card;
        std::string message;
    };
    const Case cases[] = {
        {"X,Y", " SYMTNS> *Fatal* The determinant of the rotation matrix is not +1 :  0"},
        {"-X,Y,Z", " SYMTNS> *Fatal* The determinant of the rotation matrix is not +1 : -1"},
        {"X,X,Z", " SYMTNS> *Fatal* The determinant of the rotation matrix is not +1 :  0"},
        {"X,Y,Z,X", " SYMTNS> *Fatal* More than three rows in symmetry card X,Y,Z,X"},
        {"X+1/5,Y,Z", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X+1/5,Y,Z"},
        {"X+1/24,Y,Z", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X+1/24,Y,Z"},
        {"X+1/2/3,Y,Z", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X+1/2/3,Y,Z"},
        {"X+12,Y,Z", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X+12,Y,Z"},
        {"X+/2,Y,Z", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X+/2,Y,Z"},
        {"X+1/,Y,Z", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X+1/,Y,Z"},
        {"X,Y,Z+1/", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X,Y,Z+1/"},
    };
    for (const auto& c : cases) {
        Session run;
        EXPECT_EQ(fatal_lines([&] { run.commands({"SYMM " + c.card}); }),
                  (std::vector<std::string>{c.message, " PROGRAM ABORT"}))
            << c.card;
        EXPECT_EQ(run.state.spgcym.nsym, 0) << c.card;
    }
}

TEST(SymmetryCards, TwentyFifthOperatorIsFatal) {
    Session run;
    // The SYMM command does not skip operators already present, so 24 identical identities fill
    // the table and the next card is the twenty-fifth.
    run.commands(std::vector<std::string>(24, "SYMM X,Y,Z"));
    EXPECT_EQ(run.state.spgcym.nsym, 24);
    EXPECT_EQ(fatal_lines([&] { run.commands({"SYMM -X,-Y,Z"}); }),
              (std::vector<std::string>{" SYMTNS> *Fatal* Too many symmetry operators. Maximum allowed is 24",
                                        " PROGRAM ABORT"}));
}

TEST(SpaceGroupNames, SymbolsAndNumbers) {
    struct Case {
        std::vector<std::string> lines;
        std::string sgname;
        int sgnum;
    };
    const Case cases[] = {
        {{"SYMM P21"}, "P21     ", 0},      {{"SYMM p212121"}, "P212121 ", 0},
        {{"SYMM P2121212"}, "P212121 ", 0},  // cut to seven characters
        {{"SYMM 19"}, "        ", 19},      {{"SYMM P21", "SYMM 19"}, "P21     ", 19},
        {{"SYMM 231"}, "        ", 231},    {{"SYMM 0"}, "        ", 0},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands(c.lines);
        EXPECT_EQ(run.state.spgcym.sgname, c.sgname) << c.lines.back();
        EXPECT_EQ(run.state.spgcym.sgnum, c.sgnum) << c.lines.back();
        EXPECT_EQ(run.state.spgcym.nsym, 0) << c.lines.back();
    }
}

/// One line of data/space_groups.txt.
struct ReferenceGroup {
    int number = 0;
    char centring = 'P';
    int laue = 0;
    std::vector<Operator> operators;
    std::vector<Twelfths> centring_vectors;
};

// Each line holds the group number, the centring letter, the Laue class, a count and that many
// operators (nine rotation numbers row by row and three translations), then a count and the
// centring vectors, including the zero origin.
std::vector<ReferenceGroup> read_reference_groups() {
    std::ifstream file(std::string(ZU_TEST_DATA) + "/space_groups.txt");
    std::vector<ReferenceGroup> groups;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        ReferenceGroup g;
        int count = 0;
        fields >> g.number >> g.centring >> g.laue >> count;
        for (int k = 0; k < count; ++k) {
            Operator op{};
            for (int& x : op.rows) fields >> x;
            for (int& t : op.translation) fields >> t;
            g.operators.push_back(op);
        }
        fields >> count;
        for (int k = 0; k < count; ++k) {
            Twelfths v{};
            for (int& t : v) fields >> t;
            g.centring_vectors.push_back(v);
        }
        groups.push_back(g);
    }
    return groups;
}

/// Whether two translations differ by one of the centring vectors.
bool same_modulo_centring(const Twelfths& a, const Twelfths& b, const std::vector<Twelfths>& centring) {
    // The +12 corrects the negative remainders that C++ gives: for a = 0, b = 6, c = 6 the
    // difference -12 reduces to 0.
    return std::any_of(centring.begin(), centring.end(), [&](const Twelfths& c) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (((a[i] - b[i] - c[i]) % 12 + 12) % 12 != 0) return false;
        }
        return true;
    });
}

TEST(SpaceGroups, TheSixtyFiveGroupsAgreeWithAnIndependentLibrary) {
    const auto reference = read_reference_groups();
    ASSERT_EQ(reference.size(), 65u);
    for (const auto& g : reference) {
        for (const bool by_name : {false, true}) {
            Session run;
            const std::string name = run.state.symspg.spname[static_cast<std::size_t>(g.number - 1)];
            // By name, the symbol is the table entry up to its first blank, so both paths load the
            // same table row.
            const std::string given = by_name ? name.substr(0, name.find(' ')) : std::to_string(g.number);
            run.commands({"SYMM " + given});
            spgsym(run.state);
            const spgcym& symmetry = run.state.spgcym;
            const std::string label = "SYMM " + given;
            ASSERT_EQ(symmetry.nsym, static_cast<int>(g.operators.size())) << label;
            // latt 1 to 7 indexes the letters P A B C F I R.
            EXPECT_EQ(std::string(1, "PABCFIR"[symmetry.latt - 1]), std::string(1, g.centring)) << label;
            EXPECT_EQ(symmetry.laue, g.laue) << label;
            EXPECT_EQ(operator_of(symmetry, 1), (Operator{identity_rows, {0, 0, 0}})) << label;
            // Each operator of the table is one of the group's, up to a centring translation, and
            // no two are the same.
            std::vector<bool> matched(g.operators.size(), false);
            for (int k = 1; k <= symmetry.nsym; ++k) {
                const Operator op = operator_of(symmetry, k);
                bool found = false;
                for (std::size_t m = 0; m < g.operators.size() && !found; ++m) {
                    if (!matched[m] && g.operators[m].rows == op.rows &&
                        same_modulo_centring(g.operators[m].translation, op.translation,
                                             g.centring_vectors)) {
                        matched[m] = found = true;
                    }
                }
                EXPECT_TRUE(found) << label << " operator " << k << ": " << text_of(op);
            }
            ASSERT_EQ(symmetry.ncen, static_cast<int>(g.centring_vectors.size())) << label;
            for (int k = 1; k <= symmetry.ncen; ++k) {
                const Twelfths& v = symmetry.icen[static_cast<std::size_t>(k - 1)];
                EXPECT_NE(std::find(g.centring_vectors.begin(), g.centring_vectors.end(), v),
                          g.centring_vectors.end())
                    << label << " centring vector " << k;
            }
            EXPECT_EQ(symmetry.icen[0], (Twelfths{0, 0, 0})) << label;
            EXPECT_EQ(run.state.obsdat.term_limit, MAXRER / symmetry.nsym) << label;
        }
    }
}

TEST(SpaceGroups, CardsAndLatticeOfTheSixtyFiveGroupsGiveTheirOperatorsCentringAndLaueClass) {
    // The same groups given as LATT and one SYMM card per primitive operator, as gemmi writes them.
    const auto reference = read_reference_groups();
    std::ifstream file(std::string(ZU_TEST_DATA) + "/space_group_cards.txt");
    std::size_t g = 0;
    for (std::string line; std::getline(file, line); ++g) {
        ASSERT_LT(g, reference.size());
        std::istringstream words(line);
        int number = 0;
        std::string centring;
        words >> number >> centring;
        std::vector<std::string> lines{"LATT " + centring};
        for (std::string card; words >> card;) lines.push_back("SYMM " + card);
        // A cell of the group's own crystal system (last, so that line k stays card k): the
        // default 90 A cube does not fit the trigonal and hexagonal groups.
        if (number >= 143 && number <= 194) lines.push_back("CELL 90 90 90 90 90 120");
        const std::string label = "group " + std::to_string(number);
        ASSERT_EQ(number, reference[g].number);
        Session run;
        run.commands(lines);
        spgsym(run.state);
        const spgcym& symmetry = run.state.spgcym;
        ASSERT_EQ(symmetry.nsym, static_cast<int>(reference[g].operators.size())) << label;
        for (int k = 1; k <= symmetry.nsym; ++k) {
            EXPECT_EQ(operator_of(symmetry, k), reference[g].operators[static_cast<std::size_t>(k - 1)])
                << label << " " << lines[static_cast<std::size_t>(k)];
        }
        EXPECT_EQ(symmetry.laue, reference[g].laue) << label;
        ASSERT_EQ(symmetry.ncen, static_cast<int>(reference[g].centring_vectors.size())) << label;
        for (int k = 1; k <= symmetry.ncen; ++k) {
            const auto& expected = reference[g].centring_vectors;
            EXPECT_NE(
                std::find(expected.begin(), expected.end(), symmetry.icen[static_cast<std::size_t>(k - 1)]),
                expected.end())
                << label;
        }
        EXPECT_EQ(run.log().find("*Warning*"), std::string::npos) << label;
    }
    EXPECT_EQ(g, 65u);
}

TEST(SpaceGroups, UnknownAndUnsupportedGroupsAreFatal) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
    };
    const Case cases[] = {
        {{"SYMM 2"}, " SPSYMM> *Fatal* Unsupported space group number >   2"},
        {{"SYMM 231"}, " SPSYMM> *Fatal* Unsupported space group number > 231"},
        {{"SYMM P2/M"}, " SPSYMM> *Fatal* Unrecognized space group name > P2/M    "},
        {{"SYMM 19", "SYMM C2/C"},
         " SPSYMM> *Fatal* Unrecognized space group name > C2/C    "},  // the symbol wins
    };
    for (const auto& c : cases) {
        Session run;
        run.commands(c.lines);
        EXPECT_EQ(fatal_lines([&] { spgsym(run.state); }),
                  (std::vector<std::string>{c.message, " PROGRAM ABORT"}))
            << c.lines.back();
    }
}

TEST(SpaceGroups, TableGroupReplacesCardsAndLattice) {
    Session run;
    // The table group P21 replaces the three cards and LATT I: two operators, lattice P and a
    // single origin.
    run.commands({"LATT I", "SYMM X,Y,Z", "SYMM -X,-Y,Z", "SYMM -X,Y,-Z", "SYMM P21"});
    spgsym(run.state);
    EXPECT_EQ(run.state.spgcym.nsym, 2);
    EXPECT_EQ(run.state.spgcym.latt, 1);
    EXPECT_EQ(operator_of(run.state.spgcym, 2), (Operator{{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 6, 0}}));
    EXPECT_EQ(run.state.spgcym.ncen, 1);
}

TEST(SymmetrySetUp, IdentityComesFirst) {
    struct Case {
        std::vector<std::string> cards;
        std::vector<Operator> operators;
        bool inserted;
    };
    const Operator two_fold{{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 6, 0}};
    const Operator screw{{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 6}};
    const Operator identity{identity_rows, {0, 0, 0}};
    // An empty list gets a lone identity without a message. One card gets the identity in front.
    // An identity given third swaps places with the first card. X,Y,Z+6 is not the identity, so
    // one is inserted and the old first operator moves to the end.
    const Case cases[] = {
        {{}, {identity}, false},
        {{"-X,Y+1/2,-Z"}, {identity, two_fold}, true},
        {{"-X,Y+1/2,-Z", "-X,-Y,Z+1/2", "X,Y,Z"}, {identity, screw, two_fold}, false},
        {{"-X,Y+1/2,-Z", "X,Y,Z"}, {identity, two_fold}, false},
        {{"X,Y,Z+6", "-X,Y+1/2,-Z"}, {identity, two_fold, Operator{identity_rows, {0, 0, 6}}}, true},
    };
    for (const auto& c : cases) {
        Session run;
        std::vector<std::string> lines;
        for (const auto& card : c.cards) lines.push_back("SYMM " + card);
        run.commands(lines);
        spgsym(run.state);
        const std::string label = c.cards.empty() ? "no SYMM" : c.cards.front();
        ASSERT_EQ(run.state.spgcym.nsym, static_cast<int>(c.operators.size())) << label;
        for (int k = 1; k <= run.state.spgcym.nsym; ++k) {
            EXPECT_EQ(operator_of(run.state.spgcym, k), c.operators[static_cast<std::size_t>(k - 1)])
                << label;
        }
        EXPECT_EQ(run.log().find(" SPGSYM> No identity SYMMETRY card found  -- one will be inserted\n") !=
                      std::string::npos,
                  c.inserted)
            << label;
    }
    Session full;
    // 24 operators without an identity leave no slot to insert one, so setting up the symmetry is
    // fatal.
    full.commands(std::vector<std::string>(24, "SYMM X,Y,Z+1/2"));
    EXPECT_EQ(fatal_lines([&] { spgsym(full.state); }),
              (std::vector<std::string>{" SPGSYM> *Fatal* Too many symmetry operators. Maximum is 24",
                                        " PROGRAM ABORT"}));
}

TEST(SymmetrySetUp, LaueClassFromTheOperators) {
    struct Case {
        std::string label;
        std::vector<std::string> cards;
        int laue;
    };
    const Case cases[] = {
        {"two-fold along a", {"X,Y,Z", "X,-Y,-Z"}, 0},
        {"two-fold along b", {"X,Y,Z", "-X,Y,-Z"}, 2},
        {"two-fold along c", {"X,Y,Z", "-X,-Y,Z"}, 3},
        {"three-fold on rhombohedral axes", {"X,Y,Z", "Z,X,Y", "Y,Z,X"}, 13},
        {"32 on rhombohedral axes", {"X,Y,Z", "Z,X,Y", "Y,Z,X", "-Y,-X,-Z", "-X,-Z,-Y", "-Z,-Y,-X"}, 14},
        {"P312", {"X,Y,Z", "-Y,X-Y,Z", "-X+Y,-X,Z", "-Y,-X,-Z", "-X+Y,Y,-Z", "X,X-Y,-Z"}, 15},
        {"P312, -y,-x,-z last", {"X,Y,Z", "-Y,X-Y,Z", "-X+Y,-X,Z", "-X+Y,Y,-Z", "X,X-Y,-Z", "-Y,-X,-Z"}, 15},
        {"P321", {"X,Y,Z", "-Y,X-Y,Z", "-X+Y,-X,Z", "Y,X,-Z", "X-Y,-Y,-Z", "-X,-X+Y,-Z"}, 8},
        {"P321, y,x,-z last", {"X,Y,Z", "-Y,X-Y,Z", "-X+Y,-X,Z", "X-Y,-Y,-Z", "-X,-X+Y,-Z", "Y,X,-Z"}, 8},
        {"P4", {"X,Y,Z", "-Y,X,Z", "-X,-Y,Z", "Y,-X,Z"}, 5},
    };
    for (const auto& c : cases) {
        Session run;
        std::vector<std::string> lines;
        for (const auto& card : c.cards) lines.push_back("SYMM " + card);
        run.commands(lines);
        spgsym(run.state);
        EXPECT_EQ(run.state.spgcym.laue, c.laue) << c.label;
        EXPECT_EQ(run.print_file().find("The Laue group of the crystal is") != std::string::npos, c.laue != 0)
            << c.label;
    }
    Session five;
    // Five operators are not a possible group order, so gtlaue ends the run.
    five.commands({"SYMM X,Y,Z", "SYMM -Y,X,Z", "SYMM -X,-Y,Z", "SYMM Y,-X,Z", "SYMM -X,Y,-Z"});
    EXPECT_EQ(
        fatal_lines([&] { spgsym(five.state); }),
        (std::vector<std::string>{" GTLAUE> *Fatal* Impossible number of space group symmetry operators    5",
                                  " Program Abort"}));
}

TEST(SymmetrySetUp, ListingWithSymbolCentringAndLaueClass) {
    Session run;
    run.commands({"SYMM C2"});
    spgsym(run.state);
    const std::string title = " 14-Dec-26 15:41:19" + std::string(36, ' ') + "PROGRAM ZU" +
                              std::string(45, ' ') + "ZU  -  V4.2  -  11/03 ";
    // The listing shows the heading with the padded symbol, both operators, the two C origins and
    // the b-unique Laue class; the table lists the second operator of C2 with a zero translation.
    EXPECT_EQ(run.print_file(),
              "\n\n1\n" + title +
                  "\n\n\n"
                  "\n     Space Group Symmetry Operations  (Space Group Symbol : C2       ) \n\n"
                  "           No.             R o t a t i o n              Translation (Base 12)\n\n"
                  "             1     1  0  0     0  1  0     0  0  1        0  0  0\n"
                  "             2    -1  0  0     0  1  0     0  0 -1        0  0  0\n"
                  "\n\n     The lattice is C centered, with 2 origins --\n\n"
                  "             1     0  0  0\n"
                  "             2     6  6  0\n"
                  "\n\n     The Laue group of the crystal is 2/m (b-unique)\n");
    Session numbered;
    numbered.commands({"SYMM 1"});
    spgsym(numbered.state);
    EXPECT_NE(
        numbered.print_file().find("\n     Space Group Symmetry Operations  (Space Group Number :   1 ) \n"),
        std::string::npos);
    EXPECT_NE(numbered.print_file().find("\n\n     The Laue group of the crystal is 1 (bar)\n"),
              std::string::npos);
}

TEST(SymmetrySetUp, DirectMetricOfTheCrystal) {
    Session run;
    run.commands({"CELL 50 60 70 90 120 60.005"});
    spgsym(run.state);
    // dmet[4] is 2ac cos beta = 7000 cos 120 = -3500, and dmet[5] is 2ab cos gamma = 6000 cos
    // 60.005.
    const auto& dmet = run.state.celdim.dmet;
    EXPECT_FLOAT_EQ(dmet[0], 2500.0f);
    EXPECT_EQ(dmet[3], 0.0f);  // 2bc cos 90
    EXPECT_NEAR(dmet[4], -3500.0f, 0.01f);
    EXPECT_NEAR(dmet[5], 2999.547f, 0.01f);  // 6000 cos 60.005
}

TEST(SymmetryText, EveryTranslationReadsBackToTheSameOperator) {
    for (int t = 0; t < 12; ++t) {
        Session run;
        spgcym& symmetry = run.state.spgcym;
        symmetry.nsym = 2;
        // The columns (0,1,0), (-1,-1,0), (0,0,1) give rows -y, x-y, z; the y and z translations
        // run through every twelfth as t does.
        symmetry.irot[0] = {0, 1, 0, -1, -1, 0, 0, 0, 1};  // -y, x-y, z (column by column)
        symmetry.itrn[0] = {t, (t + 5) % 12, (t + 7) % 12};
        symmetry.irot[1] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
        symmetry.itrn[1] = {0, 6, 0};
        std::ostringstream map;
        symout(symmetry, map);
        std::istringstream records(map.str());
        std::vector<std::string> lines;
        // substr(1) drops the blank column from the record format, so each line starts with the
        // command word.
        for (std::string record; std::getline(records, record);) lines.push_back(record.substr(1));
        ASSERT_EQ(lines.size(), 2u);
        // At t = 0 the translations 5 and 7 are written as lone twelfths. At t = 11 they are
        // written as -1, 1/3 and 1/2.
        if (t == 0) {
            EXPECT_EQ(lines[0], "Symmetry -y, 5+x-y, 7+z");
        }
        if (t == 11) {
            EXPECT_EQ(lines[0], "Symmetry -1-y, 1/3+x-y, 1/2+z");
        }
        EXPECT_EQ(lines[1], "Symmetry -x, 1/2+y, -z");
        Session again;
        again.commands(lines);
        ASSERT_EQ(again.state.spgcym.nsym, 2) << lines[0];
        EXPECT_EQ(operator_of(again.state.spgcym, 1), operator_of(symmetry, 1)) << lines[0];
        EXPECT_EQ(operator_of(again.state.spgcym, 2), operator_of(symmetry, 2)) << lines[1];
    }
}

}  // namespace
}  // namespace zu
