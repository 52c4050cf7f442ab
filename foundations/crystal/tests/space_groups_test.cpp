// The space-group table against an independent library, and the look-up by name or number.
#include "foundations/crystal/space_groups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/crystal/symmetry.hpp"

namespace foundations {
namespace {

// Rotation rows then translation (twelfths, 0..11): the form of the fixture's "op" lines.
using FlatOperator = std::array<int, 12>;

// One space group as the fixture lists it; the defaults for centring and Laue class stay only if a
// group line lacks those words.
struct ReferenceGroup {
    std::string name;
    char centring = 'P';
    int laue = 0;
    std::vector<FlatOperator> operators;  // all, centring included, sorted
};

// data/space_groups_gemmi.txt, made by data/make_space_groups_fixture.py with the gemmi library.
std::map<int, ReferenceGroup> read_reference_groups() {
    // The path is joined by literal concatenation, so FOUNDATIONS_TEST_DATA must expand to a
    // string literal. EXPECT rather than ASSERT is used because gtest's ASSERT cannot return a
    // value; an unopened file gives an empty map, which the callers' counts then reject.
    std::ifstream file(FOUNDATIONS_TEST_DATA "/space_groups_gemmi.txt");
    EXPECT_TRUE(file.is_open());
    std::map<int, ReferenceGroup> groups;
    // Points at the map entry of the latest group line; std::map keeps element addresses stable as
    // later groups are inserted, so the following op lines append to the right group.
    ReferenceGroup* current = nullptr;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "group") {
            int number = 0;
            std::size_t count = 0;
            ReferenceGroup group;
            // Word order: number, name, centring letter, Laue class, operator count; the count
            // only sizes the reservation.
            words >> number >> group.name >> group.centring >> group.laue >> count;
            // operator[] creates the entry or reuses it, so a repeated number replaces the earlier
            // group and its operators.
            current = &groups[number];
            *current = group;
            current->operators.reserve(count);
        } else if (kind == "op") {
            FlatOperator op{};
            // Twelve integers: the nine rotation elements row by row, then the three translation
            // twelfths, matching FlatOperator.
            for (int& value : op) words >> value;
            current->operators.push_back(op);
        }
    }
    return groups;
}

// Centring translations in twelfths by centring code 1..7 (P A B C F I R, R on hexagonal axes).
std::vector<Twelfths> centring_vectors(int code) {
    // Codes are the values stored in splatt. For example code 7 adds (8, 4, 4) and (4, 8, 8), that
    // is (2/3, 1/3, 1/3) and (1/3, 2/3, 2/3). Any other code gives no vectors, so no operators
    // would be built for that group.
    switch (code) {
        case 1:
            return {{0, 0, 0}};
        case 2:
            return {{0, 0, 0}, {0, 6, 6}};
        case 3:
            return {{0, 0, 0}, {6, 0, 6}};
        case 4:
            return {{0, 0, 0}, {6, 6, 0}};
        case 5:
            return {{0, 0, 0}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}};
        case 6:
            return {{0, 0, 0}, {6, 6, 6}};
        case 7:
            return {{0, 0, 0}, {8, 4, 4}, {4, 8, 8}};
        default:
            return {};
    }
}

// Indexed by the splatt code: 1 gives 'P', 7 gives 'R'; index 0 has no centring.
const char centring_letters[] = "?PABCFIR";

// Each test gets its own table, filled by inispg, so no state passes between tests.
std::unique_ptr<symspg> filled_table() {
    auto table = std::make_unique<symspg>();
    inispg(*table);
    return table;
}

TEST(Inispg, EveryGroupMatchesIndependentLibrary) {
    const auto reference = read_reference_groups();
    // The fixture holds 65 groups; NumbersWithoutEntryAreEmpty counts the remaining numbers
    // against the same figure.
    ASSERT_EQ(reference.size(), 65u);
    const auto table = filled_table();
    for (const auto& [number, group] : reference) {
        SCOPED_TRACE("group " + std::to_string(number) + " " + group.name);
        // Group numbers start at 1, the table arrays at 0.
        const auto n = static_cast<std::size_t>(number - 1);
        std::string name = group.name;
        // Table names are padded with spaces to eight characters, so the reference name is padded
        // the same way.
        name.resize(8, ' ');
        EXPECT_EQ(table->spname[n], name);
        EXPECT_EQ(centring_letters[table->splatt[n]], group.centring);

        // Operators times centring translations, modulo whole cell translations.
        std::vector<FlatOperator> operators;
        // sprix and sptix are 1-based indices into sprot and sptrn; the two checks keep the later
        // minus one from indexing before the arrays.
        for (std::size_t k = 0; k < static_cast<std::size_t>(table->spnsym[n]); ++k) {
            ASSERT_GE(table->sprix[n][k], 1);
            ASSERT_GE(table->sptix[n][k], 1);
            const IntegerMatrix3& r = table->sprot[static_cast<std::size_t>(table->sprix[n][k] - 1)];
            const Twelfths& t = table->sptrn[static_cast<std::size_t>(table->sptix[n][k] - 1)];
            for (const Twelfths& centre : centring_vectors(table->splatt[n])) {
                FlatOperator op{};
                for (int i = 1; i <= 3; ++i) {
                    for (int j = 1; j <= 3; ++j)
                        op[static_cast<std::size_t>(3 * (i - 1) + j - 1)] = at(r, i, j);
                    const auto row = static_cast<std::size_t>(i - 1);
                    // Both parts lie in 0..11, so the sum is below 24 and the remainder puts it
                    // back in one cell: translation 6 plus centring 6 gives 0.
                    op[9 + row] = (t[row] + centre[row]) % 12;
                }
                operators.push_back(op);
            }
        }
        // The fixture's list is sorted, so sorting here makes the comparison independent of slot
        // order.
        std::sort(operators.begin(), operators.end());
        EXPECT_EQ(operators, group.operators);

        // Slot 1 is the identity; unused slots hold rotation 0 and translation 1.
        EXPECT_EQ(table->sprix[n][0], 1);
        EXPECT_EQ(table->sptix[n][0], 1);
        for (std::size_t k = static_cast<std::size_t>(table->spnsym[n]); k < space_group_slots; ++k) {
            EXPECT_EQ(table->sprix[n][k], 0);
            EXPECT_EQ(table->sptix[n][k], 1);
        }

        // The Laue class of the crystal that takes this group.
        spgcym symmetry;
        // Only the number is set; spsymm fills crystal 1 from the table, and element 0 of gtlaue's
        // result is crystal 1's Laue class.
        symmetry.sgnum[0] = number;
        spsymm(1, *table, symmetry);
        EXPECT_EQ(gtlaue(symmetry, true)[0], group.laue);
    }
}

TEST(Inispg, NumbersWithoutEntryAreEmpty) {
    const auto reference = read_reference_groups();
    const auto table = filled_table();
    int empty = 0;
    // A number with no fixture entry must be a blank placeholder: no operators, lattice code 1,
    // rotation index 1 only in slot one, translation index 1 everywhere.
    for (int number = 1; number <= space_group_numbers; ++number) {
        if (reference.count(number) != 0) continue;
        ++empty;
        const auto n = static_cast<std::size_t>(number - 1);
        EXPECT_EQ(table->spname[n], "        ") << number;
        EXPECT_EQ(table->spnsym[n], 0) << number;
        EXPECT_EQ(table->splatt[n], 1) << number;
        EXPECT_EQ(table->sprix[n][0], 1) << number;
        for (std::size_t k = 1; k < space_group_slots; ++k) EXPECT_EQ(table->sprix[n][k], 0) << number;
        for (std::size_t k = 0; k < space_group_slots; ++k) EXPECT_EQ(table->sptix[n][k], 1) << number;
    }
    // 230 numbers minus the 65 fixture groups leaves 165 placeholders.
    EXPECT_EQ(empty, 230 - 65);
}

TEST(Symnam, RecognisesNamesAndNumbers) {
    struct Case {
        const char* card;
        int crystal;
        bool recognised;
        const char* name;  // sgname afterwards
        int number;        // sgnum afterwards
    };
    // A name fills sgname, padded to eight, and leaves sgnum 0; up to three digits fill sgnum and
    // leave the name blank; operator-like cards return false and change nothing.
    const Case cases[] = {
        {"P212121", 1, true, "P212121 ", 0},    {"19", 1, true, "        ", 19},
        {"P 21 21 21", 1, true, "P       ", 0},  // the first word only
        {"P4132121 X", 2, true, "P413212 ", 0},  // cut to 7 characters
        {"C2221", 3, true, "C2221   ", 0},      {"R32,", 2, true, "R32     ", 0},
        {"230", 2, true, "        ", 230},      {"007", 2, true, "        ", 7},
        {"1234", 1, false, "        ", 0},  // more than three digits: a card
        {"X,Y,Z", 1, false, "        ", 0},     {"-X,Y+1/2,-Z", 1, false, "        ", 0},
        {"1/2+X,Y,Z", 1, false, "        ", 0}, {"2X", 1, false, "        ", 0},
    };
    for (const Case& c : cases) {
        spgcym symmetry;
        EXPECT_EQ(symnam(c.card, c.crystal, symmetry), c.recognised) << c.card;
        const auto n = static_cast<std::size_t>(c.crystal - 1);
        EXPECT_EQ(symmetry.sgname[n], c.name) << c.card;
        EXPECT_EQ(symmetry.sgnum[n], c.number) << c.card;
        // symnam only records the name or number; operators come later from spsymm.
        EXPECT_EQ(symmetry.nsym[n], 0) << c.card;
    }
}

TEST(Spsymm, NameOrNumberGiveTheTableOperators) {
    const auto table = filled_table();
    spgcym by_name, by_number;
    // Number 19 is P212121, so both routes must yield the same operators.
    ASSERT_TRUE(symnam("P212121", 1, by_name));
    ASSERT_TRUE(symnam("19", 1, by_number));
    spsymm(1, *table, by_name);
    spsymm(1, *table, by_number);
    EXPECT_EQ(by_name.nsym[0], 4);
    EXPECT_EQ(by_name.latt[0], 1);
    EXPECT_EQ(by_name.irot[0], by_number.irot[0]);
    EXPECT_EQ(by_name.itrn[0], by_number.itrn[0]);
    // Slot order of the table: x,y,z; 1/2-x,-y,1/2+z; -x,1/2+y,1/2-z; 1/2+x,1/2-y,-z.
    const Twelfths expected[] = {{0, 0, 0}, {6, 0, 6}, {0, 6, 6}, {6, 6, 0}};
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(by_name.itrn[0][k], expected[k]) << k;
    // The table stores the second slot's rotation as its fourth entry.
    EXPECT_EQ(by_name.irot[0][1], table->sprot[3]);
}

TEST(Spsymm, NameWinsOverNumberAndOldOperatorsStayBeyondTheCount) {
    const auto table = filled_table();
    spgcym symmetry;
    // Crystal 2 is pre-filled with three operators and a marker translation in slot 3, to show
    // what spsymm overwrites.
    symmetry.nsym[1] = 3;
    symmetry.itrn[1][2] = {1, 2, 3};
    ASSERT_TRUE(symnam("P21", 2, symmetry));
    ASSERT_TRUE(symnam("4", 2, symmetry));
    // A name card sets only sgname and a number card only sgnum, so the chain leaves name P21 and
    // number 3. The (0, 6, 0) screw translation below shows the name was used.
    ASSERT_TRUE(symnam("P41", 2, symmetry) && symnam("3", 2, symmetry) && symnam("P21", 2, symmetry));
    spsymm(2, *table, symmetry);
    EXPECT_EQ(symmetry.nsym[1], 2);
    EXPECT_EQ(symmetry.itrn[1][1], (Twelfths{0, 6, 0}));
    // spsymm writes only the first nsym slots; slot 3, beyond the new count of 2, keeps its
    // marker.
    EXPECT_EQ(symmetry.itrn[1][2], (Twelfths{1, 2, 3}));
    EXPECT_EQ(symmetry.sgname[1], "P21     ");
    EXPECT_EQ(symmetry.sgnum[1], 3);
}

TEST(Spsymm, RhombohedralGroupsOnHexagonalAxes) {
    const auto table = filled_table();
    struct Case {
        const char* name;
        int count;
    };
    for (const Case& c : {Case{"R3", 3}, Case{"R32", 6}}) {
        spgcym symmetry;
        ASSERT_TRUE(symnam(c.name, 1, symmetry));
        spsymm(1, *table, symmetry);
        EXPECT_EQ(symmetry.nsym[0], c.count) << c.name;
        // Code 7 is R; the counts 3 and 6 list only the primitive operators, without the centring
        // translations multiplied in.
        EXPECT_EQ(symmetry.latt[0], 7) << c.name;
        // The three-fold along c: -y, x-y, z.
        EXPECT_EQ(symmetry.irot[0][1], (IntegerMatrix3{0, 1, 0, -1, -1, 0, 0, 0, 1})) << c.name;
    }
}

TEST(Spsymm, UnknownGroupsAreFatal) {
    const auto table = filled_table();
    struct Case {
        const char* card;
        std::vector<std::string> lines;
    };
    // Names appear padded to eight characters and numbers right-aligned in three columns, so "000"
    // is reported as 0; 2 and 231 have no table entry.
    const Case cases[] = {
        {"P 21 21 21", {" SPSYMM> *Fatal* Unrecognized space group name > P       ", " PROGRAM ABORT"}},
        {"P2221X", {" SPSYMM> *Fatal* Unrecognized space group name > P2221X  ", " PROGRAM ABORT"}},
        {"2", {" SPSYMM> *Fatal* Unsupported space group number >   2", " PROGRAM ABORT"}},
        {"231", {" SPSYMM> *Fatal* Unsupported space group number > 231", " PROGRAM ABORT"}},
        {"000", {" SPSYMM> *Fatal* Unsupported space group number >   0", " PROGRAM ABORT"}},
    };
    for (const Case& c : cases) {
        spgcym symmetry;
        ASSERT_TRUE(symnam(c.card, 1, symmetry)) << c.card;
        try {
            spsymm(1, *table, symmetry);
            ADD_FAILURE() << c.card << ": no fatal error";
        } catch (const FatalError& error) {
            // These errors must be of the terminate kind, not merely carry the abort lines.
            EXPECT_EQ(error.kind(), FatalKind::terminate);
            EXPECT_EQ(error.lines(), c.lines) << c.card;
        }
    }
}

}  // namespace
}  // namespace foundations
