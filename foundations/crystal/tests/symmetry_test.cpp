// Symmetry cards, the set-up of a crystal's operators, their text form, Laue classes, rotation
// orders about z and the crystal-symmetry test.
#include "foundations/crystal/symmetry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"

namespace foundations {
namespace {

// Builds an IntegerMatrix3 from nine values given row by row, storing them through the 1-based
// at(m, i, j). For example, i = 2, j = 3 reads rows[3 * 1 + 2] = rows[5].
IntegerMatrix3 from_rows(std::array<int, 9> rows) {
    IntegerMatrix3 m{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) at(m, i, j) = rows[static_cast<std::size_t>(3 * (i - 1) + j - 1)];
    return m;
}

// The reference identity rotation. Several tests compare against it and use it to build whole
// groups.
const IntegerMatrix3 identity = from_rows({1, 0, 0, 0, 1, 0, 0, 0, 1});

// Returns a space-group table filled by inispg. Tests that call spgsym, load_table_group or read
// table operators build one this way.
std::unique_ptr<symspg> filled_table() {
    auto table = std::make_unique<symspg>();
    inispg(*table);
    return table;
}

// Reads the cards for a crystal; the terminal output is returned.
std::string read_cards(spgcym& symmetry, int crystal, const std::vector<std::string>& cards) {
    // Every card is read in order into the same record and crystal, so later cards add to what
    // earlier ones stored. Warnings from all cards collect on one stream.
    std::ostringstream terminal;
    for (const std::string& card : cards) symtns(crystal, card, symmetry, terminal);
    return terminal.str();
}

// The lines of a fatal error raised by call, or a note that none was raised.
template <typename Call>
std::vector<std::string> fatal_lines(Call call) {
    // Every fatal end checked here must be of kind terminate. Only the message lines are returned
    // for comparison.
    try {
        call();
    } catch (const FatalError& error) {
        EXPECT_EQ(error.kind(), FatalKind::terminate);
        return error.lines();
    }
    // A sentinel line, so a call that does not throw fails the comparison with a readable value
    // instead of passing silently.
    return {"no fatal error"};
}

// Each card is read alone as crystal 2, which lands in slot 1 of nsym, irot and itrn. Crystal
// numbers 1 to 3 use slots 0 to 2 throughout these tests.
TEST(Symtns, CardsGiveOperators) {
    struct Case {
        const char* card;
        std::array<int, 9> rows;
        Twelfths translation;
        const char* warning;
    };
    // Translations are in twelfths modulo 12. So 3/4 gives 9, -1/4 gives -3 + 12 = 9, -1/3 gives 8
    // and -5/6 gives -10 + 12 = 2. The bare -6 gives 6 and the bare -1 gives 11.
    const Case cases[] = {
        {"X,Y,Z", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, ""},
        {"-X,Y+1/2,-Z", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 6, 0}, ""},
        {"1/2-X,-Y,1/2+Z", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {6, 0, 6}, ""},
        {"-Y,X-Y,Z+1/3", {0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 4}, ""},
        {"X, Y ,Z", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, ""},
        {"X+6,Y,Z", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {6, 0, 0}, ""},    // a bare number is in twelfths
        {"X+3/4,Y,Z", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {9, 0, 0}, ""},  // 36/4 twelfths
        {"X-1/4,Y,Z", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {9, 0, 0}, ""},  // -1/4 modulo 1
        {"-1/3+X,-Y,-5/6-Z", {1, 0, 0, 0, -1, 0, 0, 0, -1}, {8, 0, 2}, ""},
        {"X+1/1,Y-1/1,Z-6", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 6}, ""},  // whole translations vanish
        {"-X,-Y,Z-1", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 11}, ""},
        {"-X-Y,X,Z", {-1, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}, ""},  // a sign stays for the next letter
        {"X0,Y,Z",
         {1, 0, 0, 0, 1, 0, 0, 0, 1},
         {0, 0, 0},
         " SYMTNS> *Warning* 0 is an invalid character -- IGNORED\n"},
        {"X,Y,Z;",
         {1, 0, 0, 0, 1, 0, 0, 0, 1},
         {0, 0, 0},
         " SYMTNS> *Warning* ; is an invalid character -- IGNORED\n"},
    };
    for (const Case& c : cases) {
        spgcym symmetry;
        // A warned character is skipped and the rest of the card still reads. So "X0,Y,Z" and
        // "X,Y,Z;" both give the identity.
        EXPECT_EQ(read_cards(symmetry, 2, {c.card}), c.warning) << c.card;
        // Each card adds exactly one operator to the crystal it names.
        ASSERT_EQ(symmetry.nsym[1], 1) << c.card;
        EXPECT_EQ(symmetry.irot[1][0], from_rows(c.rows)) << c.card;
        EXPECT_EQ(symmetry.itrn[1][0], c.translation) << c.card;
        // Reading into crystal 2 must leave the counts of crystals 1 and 3 untouched.
        EXPECT_EQ(symmetry.nsym[0] + symmetry.nsym[2], 0) << c.card;
    }
}

// The rotation's determinant must be exactly +1. A repeated or missing row gives 0, and a swap of
// axes or an inversion gives -1; all are fatal. Four fields, or a translation that is not a whole
// number of twelfths, is also fatal.
TEST(Symtns, BadCardsAreFatal) {
    struct Case {
        const char* card;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"X,X,Z",
         {"", " SYMTNS> *Fatal* The determinant of the rotation matrix is not +1 :  0", " PROGRAM ABORT"}},
        {"X,Y",
         {"", " SYMTNS> *Fatal* The determinant of the rotation matrix is not +1 :  0", " PROGRAM ABORT"}},
        {"1234", {"", " SYMTNS> *Fatal* Unrecognized translation in symmetry card 1234", " PROGRAM ABORT"}},
        {"Y,X,Z",
         {"", " SYMTNS> *Fatal* The determinant of the rotation matrix is not +1 : -1", " PROGRAM ABORT"}},
        {"-X,-Y,-Z",
         {"", " SYMTNS> *Fatal* The determinant of the rotation matrix is not +1 : -1", " PROGRAM ABORT"}},
        {"X,Y,Z,X",
         {"", " SYMTNS> *Fatal* More than three fields in the symmetry card > X,Y,Z,X", " PROGRAM ABORT"}},
        {"X,Y,Z, 1/2",
         {"", " SYMTNS> *Fatal* More than three fields in the symmetry card > X,Y,Z, 1/2", " PROGRAM ABORT"}},
        // A fraction that is not a whole number of twelfths is refused, never truncated.
        {"X+1/5,Y,Z",
         {"", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X+1/5,Y,Z", " PROGRAM ABORT"}},
        {"X+1/8,Y,Z",
         {"", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X+1/8,Y,Z", " PROGRAM ABORT"}},
        {"X,Y,-Z-2/7",
         {"", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X,Y,-Z-2/7", " PROGRAM ABORT"}},
    };
    for (const Case& c : cases) {
        spgcym symmetry;
        // The card is read as crystal 1, so the count checked next is slot 0.
        EXPECT_EQ(fatal_lines([&] { read_cards(symmetry, 1, {c.card}); }), c.lines) << c.card;
        // A card that ends fatally must add no operator.
        EXPECT_EQ(symmetry.nsym[0], 0) << c.card;
    }
}

// One card reader serves both programs: the rules where they differ, and each one's layout.
TEST(SymmetryCards, EachProgramReadsWithItsOwnRulesAndLayout) {
    // Exactly one of translation and lines applies. A non-empty lines means the card must end
    // fatally, and then translation and warnings are not checked.
    struct Case {
        const char* card;
        bool zu;
        Twelfths translation;          // when the card reads
        std::string warnings;          // on the terminal
        std::vector<std::string> lines;  // of the fatal end, when it does not
    };
    // kova_symmetry_cards warns once for a tab inside a card, in the same form as other invalid
    // characters.
    const std::string tab_warning = " SYMTNS> *Warning* \t is an invalid character -- IGNORED\n";
    // The two programs differ only in layout for the same refusals: zu's fatal lines have no
    // leading blank line and say "rows" where kova says "fields". 1/12 reads as 1 twelfth and
    // 111111/222222 as one half, 6 twelfths. Seven-digit numerators or denominators are refused.
    const Case cases[] = {
        {"X+1/2,Y,Z", false, {6, 0, 0}, "", {}},
        {"X+1/2,Y,Z", true, {6, 0, 0}, "", {}},
        // Both read a fraction of whole twelfths and refuse a bare number of two digits, a bar
        // without its denominator and a decimal point. Regression: kova let a later digit replace
        // the translation (X+1/12 gave 2 twelfths, X+0.5 gave 5, each without an error).
        {"X+1/12,Y,Z", false, {1, 0, 0}, "", {}},
        {"X+1/12,Y,Z", true, {1, 0, 0}, "", {}},
        {"X+12,Y,Z", false, {}, "", {"", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X+12,Y,Z", " PROGRAM ABORT"}},
        {"X+12,Y,Z", true, {}, "", {" SYMTNS> *Fatal* Unrecognized translation in symmetry card X+12,Y,Z", " PROGRAM ABORT"}},
        {"X+0.5,Y,Z", false, {}, "",
         {"", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X+0.5,Y,Z", " PROGRAM ABORT"}},
        {"X+1/,Y+3,Z", false, {}, "",
         {"", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X+1/,Y+3,Z", " PROGRAM ABORT"}},
        {"X+1/,Y+3,Z", true, {}, "",
         {" SYMTNS> *Fatal* Unrecognized translation in symmetry card X+1/,Y+3,Z", " PROGRAM ABORT"}},
        // Both refuse a fraction that is not whole twelfths, each in its own layout.
        {"X,Y+1/5,Z", false, {}, "",
         {"", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X,Y+1/5,Z", " PROGRAM ABORT"}},
        {"X,Y+1/5,Z", true, {}, "", {" SYMTNS> *Fatal* Unrecognized translation in symmetry card X,Y+1/5,Z", " PROGRAM ABORT"}},
        {"X,Y,Z,X", true, {}, "", {" SYMTNS> *Fatal* More than three rows in symmetry card X,Y,Z,X", " PROGRAM ABORT"}},
        {"X,X,Z", true, {}, "", {" SYMTNS> *Fatal* The determinant of the rotation matrix is not +1 :  0", " PROGRAM ABORT"}},
        // A numerator or denominator of seven digits or more is refused before it is worked
        // out (it overflowed the number holding it); six digits still read.
        {"X+1444444444444/2,Y,Z", true, {}, "",
         {" SYMTNS> *Fatal* Unrecognized translation in symmetry card X+1444444444444/2,Y,Z", " PROGRAM ABORT"}},
        {"-X,444444444444Y+1/2,-Z", false, {}, "",
         {"", " SYMTNS> *Fatal* Unrecognized translation in symmetry card -X,444444444444Y+1/2,-Z",
          " PROGRAM ABORT"}},
        {"X+1/2444444444444,Y,Z", false, {}, "",
         {"", " SYMTNS> *Fatal* Unrecognized translation in symmetry card X+1/2444444444444,Y,Z", " PROGRAM ABORT"}},
        {"X+111111/222222,Y,Z", true, {6, 0, 0}, "", {}},
        {"X+1111111/1111111,Y,Z", true, {}, "",
         {" SYMTNS> *Fatal* Unrecognized translation in symmetry card X+1111111/1111111,Y,Z", " PROGRAM ABORT"}},
        // zu passes over a tab; kova warns about it.
        {"X,\tY,Z", false, {0, 0, 0}, tab_warning, {}},
        {"X,\tY,Z", true, {0, 0, 0}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + (c.zu ? " (zu)" : " (kova)"));
        std::ostringstream terminal;
        // c.zu picks which rule set read_symmetry_card applies.
        const SymmetryCardOptions& options = c.zu ? zu_symmetry_cards : kova_symmetry_cards;
        // Cases with expected fatal lines stop here; no SymmetryCard is checked for them.
        if (!c.lines.empty()) {
            EXPECT_EQ(fatal_lines([&] { read_symmetry_card(c.card, options, terminal); }), c.lines);
            continue;
        }
        // Unlike symtns, read_symmetry_card returns the parsed operator directly and stores
        // nothing in a spgcym.
        const SymmetryCard read = read_symmetry_card(c.card, options, terminal);
        EXPECT_EQ(read.translation, c.translation);
        // Every card that reads in this table has X, Y and Z in place, so its rotation must be the
        // identity.
        EXPECT_EQ(read.rotation, identity);
        EXPECT_EQ(terminal.str(), c.warnings);
    }
}

// Crystal C holds at most 24 operators. The 25th card is fatal and leaves the count at 24.
TEST(Symtns, TwentyFifthCardIsFatal) {
    spgcym symmetry;
    // Twenty-four copies of one card are accepted; duplicates are not refused here.
    read_cards(symmetry, 3, std::vector<std::string>(24, "-X,-Y,Z"));
    EXPECT_EQ(symmetry.nsym[2], 24);
    EXPECT_EQ(fatal_lines([&] { read_cards(symmetry, 3, {"X,Y,Z"}); }),
              (std::vector<std::string>{"", " SYMTNS> *Fatal* Too many space group symmetry operators",
                                        " PROGRAM ABORT"}));
    EXPECT_EQ(symmetry.nsym[2], 24);
}

// A card that is not an operator is kept as the group's name or number. A name such as "P21" or a
// bare number such as "19" adds no operator and prints nothing.
TEST(Symtns, NamesAndNumbersAreRecordedNotRead) {
    spgcym symmetry;
    EXPECT_EQ(read_cards(symmetry, 1, {"P21", "19"}), "");
    EXPECT_EQ(symmetry.nsym[0], 0);
    // The stored name is padded with blanks to eight characters.
    EXPECT_EQ(symmetry.sgname[0], "P21     ");
    EXPECT_EQ(symmetry.sgnum[0], 19);
}

// After spgsym, operator 1 must be the identity with zero translation. An identity found elsewhere
// swaps places with operator 1. With no identity, one is put first and the old first operator
// moves to the end. A terminal note is printed only in that case.
TEST(Spgsym, IdentityComesFirst) {
    struct Case {
        std::vector<std::string> cards;
        std::vector<IntegerMatrix3> rotations;  // after set-up
        bool inserted;
    };
    const IntegerMatrix3 two_fold_b = from_rows({-1, 0, 0, 0, 1, 0, 0, 0, -1});
    const IntegerMatrix3 two_fold_c = from_rows({-1, 0, 0, 0, -1, 0, 0, 0, 1});
    const IntegerMatrix3 two_fold_a = from_rows({1, 0, 0, 0, -1, 0, 0, 0, -1});
    // In the fourth case the identity at position 3 swaps with -X,-Y,Z, giving identity, a, c, b.
    // In the fifth, -X,-Y,Z goes to the end after the inserted identity.
    const Case cases[] = {
        {{"X,Y,Z", "-X,Y+1/2,-Z"}, {identity, two_fold_b}, false},
        {{"-X,Y+1/2,-Z"}, {identity, two_fold_b}, true},
        {{"-X,-Y,Z", "X,Y,Z"}, {identity, two_fold_c}, false},
        {{"-X,-Y,Z", "X,-Y,-Z", "X,Y,Z", "-X,Y,-Z"}, {identity, two_fold_a, two_fold_c, two_fold_b}, false},
        {{"-X,-Y,Z", "X,-Y,-Z", "-X,Y,-Z"}, {identity, two_fold_a, two_fold_b, two_fold_c}, true},
        // an identity rotation with a translation is not the identity
        {{"X+1/2,Y,Z"}, {identity, identity}, true},
    };
    const auto table = filled_table();
    for (const Case& c : cases) {
        spgcym symmetry;
        read_cards(symmetry, 1, c.cards);
        std::ostringstream print, terminal;
        // Crystal 1 was given only cards, so spgsym works from those operators and not from a
        // table group.
        spgsym(1, *table, symmetry, print, terminal);
        ASSERT_EQ(symmetry.nsym[0], static_cast<int>(c.rotations.size())) << c.cards[0];
        for (std::size_t k = 0; k < c.rotations.size(); ++k)
            EXPECT_EQ(symmetry.irot[0][k], c.rotations[k]) << c.cards[0] << k;
        // The identity placed first always carries a zero translation, whether it was found, moved
        // or inserted.
        EXPECT_EQ(symmetry.itrn[0][0], (Twelfths{0, 0, 0}));
        EXPECT_EQ(terminal.str(),
                  c.inserted ? " SPGSYM> No identity symmetry card found  -- one will be inserted\n" : "")
            << c.cards[0];
    }
}

// Twenty-four operators with none an identity leave no slot for insertion. spgsym ends fatally and
// the count stays 24.
TEST(Spgsym, NoRoomForTheIdentityIsFatal) {
    const auto table = filled_table();
    spgcym symmetry;
    // Each operator has an identity-free rotation, so none can serve as the identity.
    read_cards(symmetry, 2, std::vector<std::string>(24, "-X,-Y,Z+1/2"));
    std::ostringstream print, terminal;
    EXPECT_EQ(
        fatal_lines([&] { spgsym(2, *table, symmetry, print, terminal); }),
        (std::vector<std::string>{
            "", " SPGSYM> *Fatal* No identity among the 24 symmetry operators and no room to insert one",
            " PROGRAM ABORT"}));
    EXPECT_EQ(symmetry.nsym[1], 24);
}

// Crystal 0 is not a known crystal. The fatal message also goes to the print stream, as checked
// next.
TEST(Spgsym, UnknownCrystalIsReportedOnThePrintFile) {
    const auto table = filled_table();
    spgcym symmetry;
    std::ostringstream print, terminal;
    EXPECT_THROW(spgsym(0, *table, symmetry, print, terminal), FatalError);
    EXPECT_EQ(print.str(), "\n SPGSYM> *Fatal* Unknown Crystal Name    0\n PROGRAM ABORT\n");
}

// Three ways to give the same group for crystals A, B and C: by symbol, by number and by cards.
// All must list the same two operators. Only the heading line differs: symbol, number or none.
TEST(Spgsym, Listing) {
    const auto table = filled_table();
    struct Case {
        std::vector<std::string> cards;
        int crystal;
        std::string listing;
    };
    const std::string columns =
        "\n           No.             R o t a t i o n              Translation (Base 12)\n\n";
    // Each row gives the operator number, the rotation row by row, then the translation in
    // twelfths. Here 0 6 0 is the half translation along b.
    const std::string p21_lines =
        "             1     1  0  0     0  1  0     0  0  1        0  0  0\n"
        "             2    -1  0  0     0  1  0     0  0 -1        0  6  0\n";
    // The number 4 and the symbol P21 both produce p21_lines, so the table order for this group is
    // identity first, then the screw axis.
    const Case cases[] = {
        {{"P21"},
         1,
         "\n\n     Space Group Symmetry Operations for Crystal A  (Space Group Symbol : P21      )\n" +
             columns + p21_lines},
        {{"4"},
         2,
         "\n\n     Space Group Symmetry Operations for Crystal B  (Space Group Number :   4 )\n" + columns +
             p21_lines},
        {{"-X,Y+1/2,-Z"},
         3,
         "\n\n     Space Group Symmetry Operations for Crystal C\n" + columns + p21_lines},
    };
    for (const Case& c : cases) {
        spgcym symmetry;
        read_cards(symmetry, c.crystal, c.cards);
        std::ostringstream print, terminal;
        spgsym(c.crystal, *table, symmetry, print, terminal);
        EXPECT_EQ(print.str(), c.listing) << c.cards[0];
    }
}

// symout writes each operator as lowercase text with fractional translations. It runs after spgsym
// has loaded group 76, so the table's four operators appear, with twelfths 6, 3 and 9 written as
// 1/2, 1/4 and 3/4.
TEST(Symout, Group76) {
    const auto table = filled_table();
    spgcym symmetry;
    read_cards(symmetry, 1, {"76"});
    std::ostringstream print, terminal, data;
    spgsym(1, *table, symmetry, print, terminal);
    symout(1, symmetry, data);
    // Each record starts with the crystal's label, here " Asymmetry" for crystal 1.
    EXPECT_EQ(data.str(),
              " Asymmetry x, y, z\n"
              " Asymmetry -x, -y, 1/2+z\n"
              " Asymmetry -y, x, 1/4+z\n"
              " Asymmetry y, -x, 3/4+z\n");
}

// symout works on operators read straight from cards, with no spgsym call. Each crystal gets its
// own label. Crystal numbers outside 1 to 3, and a crystal with no operators, write nothing.
TEST(Symout, LabelsAndCrystalNumbers) {
    spgcym symmetry;
    // The same card is read into all three crystals, so only the label differs between records.
    for (int crystal = 1; crystal <= 3; ++crystal) read_cards(symmetry, crystal, {"1/2-X,-Y,1/2+Z"});
    struct Case {
        int crystal;
        const char* record;
    };
    for (const Case& c : {Case{1, " Asymmetry 1/2-x, -y, 1/2+z\n"}, Case{2, " Bsymmetry 1/2-x, -y, 1/2+z\n"},
                          Case{3, " Cxtal Symmetry 1/2-x, -y, 1/2+z\n"}, Case{0, ""}, Case{4, ""}}) {
        std::ostringstream data;
        symout(c.crystal, symmetry, data);
        EXPECT_EQ(data.str(), c.record) << c.crystal;
    }
    // A freshly made spgcym has no operators for crystal 1, and symout must then write nothing.
    spgcym empty;
    std::ostringstream data;
    symout(1, empty, data);
    EXPECT_EQ(data.str(), "");
}

// operator_text writes lowercase. The text is uppercased to form a card, and reading it back must
// give the same rotation and translation with no warning.
TEST(OperatorText, EveryTranslationReadsBackToTheSameOperator) {
    const IntegerMatrix3 rotation = from_rows({0, -1, 0, 1, -1, 0, 0, 0, 1});
    for (int t = 0; t < 12; ++t) {
        // The offsets 5 and 7 make each axis take all twelve values over the loop. For example, t
        // = 0 gives {0, 5, 7} and t = 11 gives {11, 4, 6}.
        const Twelfths translation{t, (t + 5) % 12, (t + 7) % 12};
        const std::string text = operator_text(rotation, translation);
        std::string card = text;
        // The card reader is only shown reading uppercase letters, so operator_text's lowercase
        // output is converted first.
        for (char& ch : card) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        spgcym symmetry;
        EXPECT_EQ(read_cards(symmetry, 1, {card}), "") << text;
        ASSERT_EQ(symmetry.nsym[0], 1) << text;
        EXPECT_EQ(symmetry.irot[0][0], rotation) << text;
        EXPECT_EQ(symmetry.itrn[0][0], translation) << text;
    }
}

// Repeats the round trip for every operator of every table group, so any translation or rotation
// pattern in the table is covered.
TEST(OperatorText, EveryTableOperatorReadsBack) {
    const auto table = filled_table();
    for (int number = 1; number <= space_group_numbers; ++number) {
        const auto n = static_cast<std::size_t>(number - 1);
        for (std::size_t k = 0; k < static_cast<std::size_t>(table->spnsym[n]); ++k) {
            // sprix and sptix hold 1-based indices into the shared sprot and sptrn lists, hence
            // the - 1.
            const IntegerMatrix3& r = table->sprot[static_cast<std::size_t>(table->sprix[n][k] - 1)];
            const Twelfths& t = table->sptrn[static_cast<std::size_t>(table->sptix[n][k] - 1)];
            std::string card = operator_text(r, t);
            for (char& ch : card) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            spgcym symmetry;
            read_cards(symmetry, 1, {card});
            EXPECT_EQ(symmetry.irot[0][0], r) << number << " " << card;
            EXPECT_EQ(symmetry.itrn[0][0], t) << number << " " << card;
        }
    }
}

// The same cards go to crystals A and B, so each result pair must hold two equal values. Card
// order must not matter, as the shuffled P622 shows. A two-fold along a fits no class, giving Laue
// code 0 with order 1.
TEST(GtlaueGtnzsy, ClassesAndOrdersFromCards) {
    struct Case {
        const char* what;
        std::vector<std::string> cards;
        int laue, order;
    };
    const std::vector<std::string> p622 = {"-Y,-X,-Z", "X-Y,X,Z",  "X,Y,Z",      "-X+Y,Y,-Z",
                                           "Y,-X+Y,Z", "-X,-Y,Z",  "-X,-X+Y,-Z", "Y,X,-Z",
                                           "-Y,X-Y,Z", "X,X-Y,-Z", "-X+Y,-X,Z",  "X-Y,-Y,-Z"};
    const std::vector<std::string> p23 = {"X,Y,Z",   "-X,-Y,Z", "X,-Y,-Z", "-X,Y,-Z", "Z,X,Y",   "Z,-X,-Y",
                                          "-Z,X,-Y", "-Z,-X,Y", "Y,Z,X",   "-Y,Z,-X", "-Y,-Z,X", "Y,-Z,-X"};
    // Rhombohedral axes give order 1 about z, since their three-fold is not along z. P23 gives 2,
    // from its two-fold about z.
    const Case cases[] = {
        {"P1", {"X,Y,Z"}, 1, 1},
        {"P21 b unique", {"X,Y,Z", "-X,Y+1/2,-Z"}, 2, 1},
        {"P2 c unique", {"X,Y,Z", "-X,-Y,Z"}, 3, 2},
        {"two-fold along a", {"X,Y,Z", "X,-Y,-Z"}, 0, 1},
        {"P3", {"X,Y,Z", "-Y,X-Y,Z", "-X+Y,-X,Z"}, 7, 3},
        {"R3 rhombohedral axes", {"X,Y,Z", "Z,X,Y", "Y,Z,X"}, 13, 1},
        {"P222", {"X,Y,Z", "-X,-Y,Z", "X,-Y,-Z", "-X,Y,-Z"}, 4, 2},
        {"P41", {"X,Y,Z", "-X,-Y,Z+1/2", "-Y,X,Z+1/4", "Y,-X,Z+3/4"}, 5, 4},
        {"P6", {"X,Y,Z", "-Y,X-Y,Z", "-X+Y,-X,Z", "-X,-Y,Z", "Y,-X+Y,Z", "X-Y,X,Z"}, 9, 6},
        {"P321", {"X,Y,Z", "-Y,X-Y,Z", "-X+Y,-X,Z", "Y,X,-Z", "X-Y,-Y,-Z", "-X,-X+Y,-Z"}, 8, 3},
        {"R32 rhombohedral axes", {"X,Y,Z", "Z,X,Y", "Y,Z,X", "-Y,-X,-Z", "-X,-Z,-Y", "-Z,-Y,-X"}, 14, 1},
        {"P422", {"X,Y,Z", "-Y,X,Z", "-X,-Y,Z", "Y,-X,Z", "X,-Y,-Z", "-Y,-X,-Z", "-X,Y,-Z", "Y,X,-Z"}, 6, 4},
        {"P622 shuffled", p622, 10, 6},
        {"P23", p23, 11, 2},
    };
    const auto table = filled_table();
    for (const Case& c : cases) {
        spgcym symmetry;
        // spgsym runs on both crystals after all cards are read, so each starts from
        // identity-first operators.
        read_cards(symmetry, 1, c.cards);
        read_cards(symmetry, 2, c.cards);
        std::ostringstream print, terminal;
        spgsym(1, *table, symmetry, print, terminal);
        spgsym(2, *table, symmetry, print, terminal);
        // The second argument is false, so A and B are each judged from their own operators.
        EXPECT_EQ(gtlaue(symmetry, false), (std::array<int, 2>{c.laue, c.laue})) << c.what;
        EXPECT_EQ(gtnzsy(symmetry, false), (std::array<int, 2>{c.order, c.order})) << c.what;
    }
}

// Loads each table group by number into crystal A. The operators whose third rotation row is (0,
// 0, 1) and whose entries (1,3) and (2,3) are zero are counted. That count must equal gtnzsy's
// value for A.
TEST(GtlaueGtnzsy, TableGroupsAndOrdersAboutZ) {
    // The order about z is the number of operators whose rotation keeps the z axis and the ab
    // plane: the cyclic group of rotations about z.
    const auto table = filled_table();
    for (int number = 1; number <= space_group_numbers; ++number) {
        const auto n = static_cast<std::size_t>(number - 1);
        // Table numbers with no operators are not supported and are skipped.
        if (table->spnsym[n] == 0) continue;
        spgcym symmetry;
        symmetry.sgnum[0] = number;
        std::ostringstream print, terminal;
        spgsym(1, *table, symmetry, print, terminal);
        int about_z = 0;
        for (std::size_t k = 0; k < static_cast<std::size_t>(symmetry.nsym[0]); ++k) {
            const IntegerMatrix3& r = symmetry.irot[0][k];
            // Counts the operators that keep the z component and add nothing from z to x or y.
            if (at(r, 3, 3) == 1 && at(r, 1, 3) == 0 && at(r, 2, 3) == 0) ++about_z;
        }
        EXPECT_EQ(gtnzsy(symmetry, true)[0], about_z) << number;
    }
}

// gtnzsy takes an optional third argument. With the four-fold P4 in crystal A, the first three
// codes keep order 4, while CXCAZ and Y3XYC give 1.
TEST(GtlaueGtnzsy, OrdersAreOneWhenTheCAxisIsNotAlongZ) {
    // Regression: with CXCAZ and Y3XYC the four-fold of P4 lies along x or y, not z; an order of 4
    // dropped the coefficients with M not a multiple of 4 that the data need.
    spgcym symmetry;
    read_cards(symmetry, 1, {"X,Y,Z", "-Y,X,Z", "-X,-Y,Z", "Y,-X,Z"});
    struct Case {
        const char* orthcd;
        int order;
    };
    // Only crystal A is filled. The second argument, true, gives crystal B the values of A, so
    // each pair has two equal values.
    for (const Case& c : {Case{"AXABZ", 4}, Case{"BYBCX", 4}, Case{"CZBCX", 4}, Case{"CXCAZ", 1},
                          Case{"Y3XYC", 1}}) {
        EXPECT_EQ(gtnzsy(symmetry, true, c.orthcd), (std::array<int, 2>{c.order, c.order})) << c.orthcd;
    }
}

// Crystal B has five operators, which is no group order gtlaue accepts. With the second argument
// true, B takes A's values and the call succeeds. With false, gtnzsy gives B order 1, while gtlaue
// ends fatally.
TEST(GtlaueGtnzsy, SelfRunGivesCrystalBTheValuesOfA) {
    spgcym symmetry;
    read_cards(symmetry, 1, {"X,Y,Z", "-Y,X,Z", "-X,-Y,Z", "Y,-X,Z"});
    // crystal B has an operator count that has no class at all
    read_cards(symmetry, 2, {"X,Y,Z", "-X,-Y,Z", "X,-Y,-Z", "-X,Y,-Z", "-X,-Y,Z"});
    // P4 in crystal A is Laue class 5, and its four-fold about z gives order 4.
    EXPECT_EQ(gtlaue(symmetry, true), (std::array<int, 2>{5, 5}));
    EXPECT_EQ(gtnzsy(symmetry, true), (std::array<int, 2>{4, 4}));
    // With false, gtnzsy returns 1 for crystal B's five operators rather than ending fatally.
    EXPECT_EQ(gtnzsy(symmetry, false), (std::array<int, 2>{4, 1}));
    EXPECT_EQ(
        fatal_lines([&] { gtlaue(symmetry, false); }),
        (std::vector<std::string>{" GTLAUE> *Fatal* Impossible number of space group symmetry operators    5",
                                  " Program Abort"}));
}

// A rotation by angle degrees about z, column by column.
Matrix3 about_z(double angle) {
    // Degrees are converted to radians before the trigonometry.
    const double r = angle * 3.14159265358979323846 / 180.0;
    const auto c = static_cast<real>(std::cos(r)), s = static_cast<real>(std::sin(r));
    // The first column (c, s, 0) is where x goes. For example, angle 90 gives (0, 1, 0), turning x
    // onto y.
    return Matrix3{c, s, 0, -s, c, 0, 0, 0, 1};
}

// A rotation by angle degrees about x, column by column.
Matrix3 about_x(double angle) {
    const double r = angle * 3.14159265358979323846 / 180.0;
    const auto c = static_cast<real>(std::cos(r)), s = static_cast<real>(std::sin(r));
    return Matrix3{1, 0, 0, 0, c, s, 0, -s, c};
}

// cksymm reports whether a rotation is near any operator of crystal A, using the tolerance rcuthi.
// Only rsym matters here. With rcuthi 20, 39 degrees about x counts as near and 41 does not, while
// rcuthi 25 accepts 41. 150 degrees about z is near the two-fold, but 120 degrees is not.
TEST(Cksymm, RotationsNearAnOperator) {
    // Crystal A in P2 (two-fold about z), operators held transposed in the orthogonal frame.
    spgcym symmetry;
    // nsym[0] limits how many of the rsym entries cksymm looks at.
    symmetry.nsym[0] = 2;
    symmetry.rsym[0] = identity_matrix;
    symmetry.rsym[1] = about_z(180.0);
    struct Case {
        const char* what;
        Matrix3 r;
        real rcuthi;
        bool near;
    };
    // 90 degrees about x is far from both the identity and the two-fold about z.
    const Case cases[] = {
        {"identity", identity_matrix, 20, true},
        {"39 degrees about x", about_x(39.0), 20, true},
        {"41 degrees about x", about_x(41.0), 20, false},
        {"41 degrees about x, wider tolerance", about_x(41.0), 25, true},
        {"150 degrees about z, 30 from the two-fold", about_z(150.0), 20, true},
        {"120 degrees about z", about_z(120.0), 20, false},
        {"90 degrees about x", about_x(90.0), 20, false},
    };
    for (const Case& c : cases) EXPECT_EQ(cksymm(c.r, symmetry, c.rcuthi), c.near) << c.what;
    // Only crystal A's operators count.
    symmetry.nsym[0] = 1;
    EXPECT_FALSE(cksymm(about_z(170.0), symmetry, 20));
}

// Crystal numbers run from 1 to 3, so 4 ends fatally before any card text is read.
TEST(SymmetryRoutines, UnknownCrystalNumberIsFatal) {
    spgcym symmetry;
    std::ostringstream terminal;
    EXPECT_EQ(
        fatal_lines([&] { symtns(4, "X,Y,Z", symmetry, terminal); }),
        (std::vector<std::string>{"", " SYMTNS> *Fatal* Unknown Crystal Number    4", " PROGRAM ABORT"}));
}

// One group's operators, outside any program's record.
struct Group {
    // Number of operators in use. Only the first count entries of each array are meaningful.
    int count = 0;
    // Sized by max_symmetry_operators, the same limit the full-group case below fills.
    std::array<IntegerMatrix3, max_symmetry_operators> rotations{};
    std::array<Twelfths, max_symmetry_operators> translations{};
    // Wraps count and both arrays into one argument. The tests then read count and the arrays
    // after the call, expecting changes made through it to land in this Group.
    GroupOperators operators() { return {count, rotations, translations}; }
};

// Laue class of each table group by its International Tables number.
int expected_laue_class(int number, bool trigonal_settings) {
    // Maps space-group number ranges to Laue codes. In 143 to 167, seven listed numbers get 15
    // when trigonal_settings is true and 8 otherwise. For example, 149 with true gives 15, and 150
    // gives 8 either way.
    if (number <= 2) return 1;
    if (number <= 15) return 2;  // b unique
    if (number <= 74) return 4;
    if (number <= 88) return 5;
    if (number <= 142) return 6;
    if (number <= 148) return 7;  // on hexagonal axes
    if (number <= 167) {
        const bool one_m = number == 149 || number == 151 || number == 153 || number == 157 || number == 159 ||
                           number == 162 || number == 163;
        return one_m && trigonal_settings ? 15 : 8;
    }
    if (number <= 176) return 9;
    if (number <= 194) return 10;
    if (number <= 206) return 11;
    return 12;
}

// Cofactor expansion along the first row, in exact integer arithmetic.
int integer_determinant(const IntegerMatrix3& r) {
    return at(r, 1, 1) * (at(r, 2, 2) * at(r, 3, 3) - at(r, 2, 3) * at(r, 3, 2)) -
           at(r, 1, 2) * (at(r, 2, 1) * at(r, 3, 3) - at(r, 2, 3) * at(r, 3, 1)) +
           at(r, 1, 3) * (at(r, 2, 1) * at(r, 3, 2) - at(r, 2, 2) * at(r, 3, 1));
}

// Each supported table group is loaded by number and must start with the identity at zero
// translation. Every rotation must have determinant 1, and the operators must be closed under
// products up to a centring vector. The Laue class must match expected_laue_class under both
// programs' rules. Exactly 65 numbers have operators.
TEST(GroupOperators, EveryTableGroupIsAGroupWithTheIdentityFirstAndItsLaueClass) {
    // Centring translations in twelfths by centring code 1..7 (P A B C F I R, R on hexagonal axes).
    const std::vector<Twelfths> centring[] = {
        {{0, 0, 0}},
        {{0, 0, 0}, {0, 6, 6}},
        {{0, 0, 0}, {6, 0, 6}},
        {{0, 0, 0}, {6, 6, 0}},
        {{0, 0, 0}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}},
        {{0, 0, 0}, {6, 6, 6}},
        {{0, 0, 0}, {8, 4, 4}, {4, 8, 8}},
    };
    // The centring lists above are indexed by the code load_table_group returns, minus one.
    const auto table = filled_table();
    int groups = 0;
    for (int number = 1; number <= space_group_numbers; ++number) {
        if (table->spnsym[static_cast<std::size_t>(number - 1)] == 0) continue;
        ++groups;
        Group g;
        // A blank name makes the number select the group, and the return value is the centring
        // code 1 to 7.
        const int code = load_table_group(*table, "        ", number, g.operators());
        ASSERT_GE(code, 1);
        ASSERT_LE(code, 7);
        EXPECT_EQ(g.count, table->spnsym[static_cast<std::size_t>(number - 1)]);
        EXPECT_EQ(g.rotations[0], identity) << number;
        EXPECT_EQ(g.translations[0], (Twelfths{0, 0, 0})) << number;
        // The table already stores the identity first, so put_identity_first must report first and
        // change nothing.
        EXPECT_EQ(put_identity_first(g.operators()), IdentityPlace::first) << number;
        // The product of any two operators is an operator, up to a centring translation.
        const auto count = static_cast<std::size_t>(g.count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(integer_determinant(g.rotations[i]), 1) << number;
            for (std::size_t j = 0; j < count; ++j) {
                // The product applies operator j, then i: the rotation Ri Rj and the translation
                // ti + Ri tj, in twelfths before any reduction.
                IntegerMatrix3 r{};
                Twelfths t{};
                for (int a = 1; a <= 3; ++a) {
                    int shift = g.translations[i][static_cast<std::size_t>(a - 1)];
                    for (int b = 1; b <= 3; ++b) {
                        shift += at(g.rotations[i], a, b) * g.translations[j][static_cast<std::size_t>(b - 1)];
                        for (int c = 1; c <= 3; ++c)
                            at(r, a, c) += at(g.rotations[i], a, b) * at(g.rotations[j], b, c);
                    }
                    t[static_cast<std::size_t>(a - 1)] = shift;
                }
                bool found = false;
                // Stops at the first operator with the same rotation whose translation differs
                // from t by one centring vector modulo 12.
                for (std::size_t k = 0; k < count && !found; ++k) {
                    if (g.rotations[k] != r) continue;
                    for (const Twelfths& v : centring[code - 1]) {
                        bool same = true;
                        // The + 12 then % 12 step makes negative differences non-negative. For
                        // example, -6 becomes 6 (not a match) and -12 becomes 0 (a match).
                        for (std::size_t a = 0; a < 3; ++a)
                            same = same && ((t[a] - g.translations[k][a] - v[a]) % 12 + 12) % 12 == 0;
                        found = found || same;
                    }
                }
                EXPECT_TRUE(found) << number << ' ' << i << ' ' << j;
            }
        }
        // kova and zu only disagree on the seven trigonal numbers listed in expected_laue_class.
        EXPECT_EQ(laue_class(g.count, g.rotations, kova_laue_classes), expected_laue_class(number, false)) << number;
        EXPECT_EQ(laue_class(g.count, g.rotations, zu_laue_classes), expected_laue_class(number, true)) << number;
    }
    // Counts only the numbers with operators, so any other count means the table's coverage has
    // changed.
    EXPECT_EQ(groups, 65);
}

// Checks each outcome of put_identity_first: found first, moved from another slot, inserted, or no
// room. Operator 1's translation is tracked to its new place.
TEST(GroupOperators, IdentityIsFoundMovedOrInserted) {
    const IntegerMatrix3 two_fold_b = from_rows({-1, 0, 0, 0, 1, 0, 0, 0, -1});
    const IntegerMatrix3 two_fold_c = from_rows({-1, 0, 0, 0, -1, 0, 0, 0, 1});
    struct Case {
        std::vector<IntegerMatrix3> before;
        IdentityPlace place;
        std::vector<IntegerMatrix3> after;
    };
    const Case cases[] = {
        {{identity, two_fold_b}, IdentityPlace::first, {identity, two_fold_b}},
        {{two_fold_b, two_fold_c, identity}, IdentityPlace::moved, {identity, two_fold_c, two_fold_b}},
        {{two_fold_b, two_fold_c}, IdentityPlace::inserted, {identity, two_fold_c, two_fold_b}},
        {{}, IdentityPlace::inserted, {identity}},
    };
    for (const Case& c : cases) {
        Group g;
        // A zero count is allowed. The empty case shows an identity inserted into an empty group.
        g.count = static_cast<int>(c.before.size());
        for (std::size_t k = 0; k < c.before.size(); ++k) {
            g.rotations[k] = c.before[k];
            // Only operator 1 gets a translation, (0, 0, 6), and only when it is not already the
            // identity. This lets the check below see where it went.
            g.translations[k] = {0, 0, k == 0 ? 6 * static_cast<int>(c.before[k] != identity) : 0};
        }
        // A moved identity swaps with operator 1. An inserted one pushes operator 1 to a new last
        // slot, so the count grows by one.
        EXPECT_EQ(put_identity_first(g.operators()), c.place) << c.before.size();
        ASSERT_EQ(g.count, static_cast<int>(c.after.size()));
        for (std::size_t k = 0; k < c.after.size(); ++k) EXPECT_EQ(g.rotations[k], c.after[k]) << k;
        EXPECT_EQ(g.translations[0], (Twelfths{0, 0, 0}));
        // The displaced operator 1 keeps its translation in the identity's old place.
        if (c.place != IdentityPlace::first && !c.before.empty()) {
            // In both moved and inserted cases the old operator 1 ends last. For example, b, c, id
            // becomes id, c, b, with b keeping (0, 0, 6).
            EXPECT_EQ(g.translations[c.after.size() - 1], (Twelfths{0, 0, 6}));
        }
    }
    // An identity rotation with a translation is not the identity; with no room nothing changes.
    Group full;
    // All slots hold identity rotations with translation (6, 0, 0). None counts as the identity,
    // and there is no free slot.
    full.count = max_symmetry_operators;
    for (auto& r : full.rotations) r = identity;
    for (auto& t : full.translations) t = {6, 0, 0};
    const Group before = full;
    // With no room, both count and translations must come back unchanged.
    EXPECT_EQ(put_identity_first(full.operators()), IdentityPlace::no_room);
    EXPECT_EQ(full.count, max_symmetry_operators);
    EXPECT_EQ(full.translations, before.translations);
}

// Loads a group by its eight-character symbol with number 0. The count is replaced, not added to.
// list_operators writes the same row layout as spgsym. Unknown symbols and unsupported numbers end
// fatally, with no leading blank line.
TEST(GroupOperators, TableGroupByNameAndItsListing) {
    const auto table = filled_table();
    Group g;
    // The preset 3 must be overwritten by C2's two operators.
    g.count = 3;  // cards read before the group was named
    // C2's table operators carry no centring translation; the centring comes back as the return
    // code.
    EXPECT_EQ(load_table_group(*table, "C2      ", 0, g.operators()), centring_c);
    ASSERT_EQ(g.count, 2);
    std::ostringstream print;
    list_operators(print, g.count, g.rotations, g.translations);
    EXPECT_EQ(print.str(),
              "             1     1  0  0     0  1  0     0  0  1        0  0  0\n"
              "             2    -1  0  0     0  1  0     0  0 -1        0  0  0\n");
    // A symbol not in the table is fatal even though it is padded like a valid one.
    EXPECT_EQ(fatal_lines([&] { load_table_group(*table, "P2/M    ", 0, g.operators()); }),
              (std::vector<std::string>{" SPSYMM> *Fatal* Unrecognized space group name > P2/M    ",
                                        " PROGRAM ABORT"}));
    EXPECT_EQ(fatal_lines([&] { load_table_group(*table, "        ", 2, g.operators()); }),
              (std::vector<std::string>{" SPSYMM> *Fatal* Unsupported space group number >   2", " PROGRAM ABORT"}));
}

// laue_class_name gives the same code different names under each program's options. Code 8 is "3
// (bar) m" for kova and "3 (bar) m1" for zu.
TEST(LaueClassNames, EachProgramNamesTheTrigonalClassesItTells) {
    struct Case {
        int code;
        LaueOptions options;
        std::string_view name;
    };
    // Codes 14 and 15 appear only with zu_laue_classes, matching expected_laue_class, where 15
    // needs the trigonal settings.
    const Case cases[] = {
        {1, kova_laue_classes, "1 (bar)"},           {2, zu_laue_classes, "2/m (b-unique)"},
        {8, kova_laue_classes, "3 (bar) m"},         {8, zu_laue_classes, "3 (bar) m1"},
        {12, kova_laue_classes, "m 3 (bar) m"},      {14, zu_laue_classes, "3 (bar) m (rhombohedral)"},
        {15, zu_laue_classes, "3 (bar) 1m"},
    };
    for (const Case& c : cases) EXPECT_EQ(laue_class_name(c.code, c.options), c.name) << c.code;
}

}  // namespace
}  // namespace foundations
