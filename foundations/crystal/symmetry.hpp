// Crystal symmetry: one group's operators (from the table or from cards, the identity first,
// listed), one symmetry card read, an operator's text form, the Laue class and its name; and
// kova's record of crystals A, B and C (crystal numbers 1, 2, 3) over them, with each crystal's
// group recorded by name or number, the rotation order about z and the crystal-symmetry test of
// a rotation.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>

#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/matrix.hpp"
#include "foundations/crystal/space_groups.hpp"

namespace foundations {

/// spgcym: the symmetry operators of crystals A, B and C (index crystal - 1, operator k at k - 1).
/// An operator (R, t) maps fractional coordinates x to R x + t/12.
struct spgcym {
    /// Number of operators of each crystal.
    std::array<int, 3> nsym{};
    /// Integer rotation of each operator.
    std::array<std::array<IntegerMatrix3, max_symmetry_operators>, 3> irot{};
    /// Translation of each operator in twelfths of a, b, c (0..11 after a card or the table).
    std::array<std::array<Twelfths, max_symmetry_operators>, 3> itrn{};
    /// Space-group symbol as given, 8 characters; blanks when none was given.
    std::array<std::string, 3> sgname{"        ", "        ", "        "};
    /// Space-group number as given; 0 when none was given.
    std::array<int, 3> sgnum{};
    /// Centring code 1..7 (P A B C F I R) of a group from the table; 0 for cards.
    std::array<int, 3> latt{};
    /// Crystal A's operators in the orthogonal frame, transposed, for cksymm (filled by the search
    /// set-up of a locked self-rotation function).
    std::array<Matrix3, max_symmetry_operators> rsym{};
};

/// One group's operators in a program's record: their count, and the rotation and translation
/// of operator k at k - 1.
struct GroupOperators {
    int& count;
    std::array<IntegerMatrix3, max_symmetry_operators>& rotations;
    std::array<Twelfths, max_symmetry_operators>& translations;
};

/// Replaces a group's operators by those of a table group, found by its name (8 characters) when
/// that is not blank, else by its number, and returns the group's centring code. Fatal: a name
/// not in the table, a number without an entry.
int load_table_group(const symspg& table, const std::string& name, int number, GroupOperators operators);

/// Where put_identity_first found the identity.
enum class IdentityPlace {
    first,     ///< already operator 1
    moved,     ///< moved to operator 1; the operator it displaced took its place
    inserted,  ///< none among the operators: added as operator 1, operator 1 moved to the end
    no_room,   ///< none, and no room to add it: nothing changed
};

/// Makes the identity (no translation) operator 1.
IdentityPlace put_identity_first(GroupOperators operators);

/// Lists a group's operators on the print file, one line each: number, rotation by rows,
/// translation in twelfths.
void list_operators(std::ostream& print, int count, const std::array<IntegerMatrix3, max_symmetry_operators>& rotations,
                    const std::array<Twelfths, max_symmetry_operators>& translations);

/// How a program classifies the Laue class of a group.
struct LaueOptions {
    /// Tells -3 1m (code 15, "3 (bar) 1m") from -3 m1 (code 8, then "3 (bar) m1"); without it
    /// both are code 8, "3 (bar) m".
    bool trigonal_settings = false;
};

/// kova's Laue classes (codes 1 to 14).
inline constexpr LaueOptions kova_laue_classes{};
/// zu's Laue classes (codes 1 to 15).
inline constexpr LaueOptions zu_laue_classes{true};

/// The Laue-class code of a group (operators with the identity first) from its operator count
/// and the (3, 3) elements of its operators after the identity: 1 -1, 2 2/m (b unique),
/// 3 2/m (c unique), 4 mmm, 5 4/m, 6 4/mmm, 7 -3, 8 -3m, 9 6/m, 10 6/mmm, 11 m-3, 12 m-3m,
/// 13 -3 and 14 -3m on rhombohedral axes, 15 -3 1m; 0 for a lone two-fold along a. Fatal: an
/// operator count no group has.
int laue_class(int count, const std::array<IntegerMatrix3, max_symmetry_operators>& rotations,
               const LaueOptions& options);

/// The name of a Laue-class code as listed ("1 (bar)", "2/m (b-unique)", ...).
std::string_view laue_class_name(int code, const LaueOptions& options);

/// How a program reads symmetry cards: the layout of its fatal messages and how strictly it
/// takes a translation. Both refuse a fraction that is not a whole number of twelfths (1/5):
/// truncating it would give a wrong operator without a word.
struct SymmetryCardOptions {
    enum class Layout {
        kova,  ///< an empty line before each fatal message
        zu,    ///< no empty line; the too-many-operators message names the limit
    };
    Layout layout = Layout::kova;
    /// Takes a translation as one digit of twelfths or a fraction of whole numbers (1/2, 1/12,
    /// 11/12) and refuses every other: a bare number of two digits, a bar without a numerator
    /// or a denominator, a digit after a finished fraction, an invalid character next to a digit
    /// (a decimal point, a zero: X+0.5, X+1/10). Without it a fraction is one digit
    /// over one digit, a later digit replaces the translation and a bar waits for the next digit.
    bool strict_translations = false;
    /// Passes over tabs as blanks; without it a tab is an invalid character.
    bool tabs_are_blanks = false;
};

/// kova's cards: its own layout, strict translations (read leniently, X+1/12 gave 2 twelfths and
/// X+0.5 gave 5, each without an error).
inline constexpr SymmetryCardOptions kova_symmetry_cards{SymmetryCardOptions::Layout::kova, true, false};
/// zu's cards: its own layout, strict translations, tabs as blanks.
inline constexpr SymmetryCardOptions zu_symmetry_cards{SymmetryCardOptions::Layout::zu, true, true};

/// One symmetry card read into its operator.
struct SymmetryCard {
    IntegerMatrix3 rotation{};
    Twelfths translation{};  ///< twelfths, 0..11
    std::string compact;     ///< the card without its blanks
};

/// Reads one symmetry card ("-X,Y+1/2,-Z", upper case): three comma-separated rows, a letter
/// taking the sign in force, a translation a digit of twelfths or a fraction (of one-digit
/// numbers, or of whole numbers when read strictly) with the sign written before it. Invalid characters are warned about on the terminal
/// and ignored. Fatal: a fourth row, a translation that does not read, a rotation whose
/// determinant is not +1.
SymmetryCard read_symmetry_card(std::string_view card, const SymmetryCardOptions& options, std::ostream& terminal);

/// A symmetry card read without ending the run: the operator, or what refuses it.
struct SymmetryCardReading {
    enum class Fault {
        none,
        translation,  ///< a translation that does not read
        fourth_row,   ///< a comma after the third row
        determinant,  ///< a rotation whose determinant is not +1
    };
    SymmetryCard card;
    Fault fault = Fault::none;
    int determinant = 1;  ///< of the rotation, when the rows read
    std::string invalid;  ///< the invalid characters passed over before the card was refused, in order
};

/// The card read as read_symmetry_card reads it, warning of nothing: the reading stops at the
/// first fault. For a reader that names the file and record of a card that does not read.
SymmetryCardReading parse_symmetry_card(std::string_view card, const SymmetryCardOptions& options);

/// symnam: when the first word of a symmetry card is a space-group name (it starts with one of
/// P A B C F I R) or number (at most three digits), records it for the crystal and returns true;
/// otherwise changes nothing and returns false. The card starts with its first word, upper case.
bool symnam(std::string_view card, int crystal, spgcym& symmetry);

/// spsymm: replaces the crystal's operators by those of its recorded group (the name when one
/// was given, else the number) from the table, with the group's centring code.
void spsymm(int crystal, const symspg& table, spgcym& symmetry);

/// symtns: reads one symmetry card (or a space-group name or number, recorded by symnam) for a
/// crystal and appends its operator. The card runs from its first to its last word, upper case.
/// Invalid characters are warned about on the terminal and ignored.
void symtns(int crystal, std::string_view card, spgcym& symmetry, std::ostream& terminal);

/// spgsym: sets a crystal's operators up (table group or cards, the identity first) and lists
/// them on the print file.
void spgsym(int crystal, const symspg& table, spgcym& symmetry, std::ostream& print, std::ostream& terminal);

/// The text of one operator as a symmetry card: "x, y, z", "1/2-x, -y, 1/2+z", ...
std::string operator_text(const IntegerMatrix3& rotation, const Twelfths& translation);

/// symout: writes the operators of crystal A, B or C as symmetry cards, one record each, on the
/// map file; nothing for another crystal number.
void symout(int crystal, const spgcym& symmetry, std::ostream& data);

/// gtlaue: Laue-class codes of crystals A and B (1..14; 0 for a two-fold along a); in a
/// self-rotation run crystal B takes crystal A's.
std::array<int, 2> gtlaue(const spgcym& symmetry, bool self);

/// gtnzsy: order of the rotation symmetry about z of crystals A and B; in a self-rotation run
/// crystal B takes crystal A's. With the orthogonalisation codes "CXCAZ" and "Y3XYC" the c axis
/// is not along z and both orders are 1.
std::array<int, 2> gtnzsy(const spgcym& symmetry, bool self, std::string_view orthcd = "AXABZ");

/// cksymm: whether the orthogonal rotation r lies within the angular tolerance rcuthi (degrees)
/// of one of crystal A's operators held in rsym.
bool cksymm(const Matrix3& r, const spgcym& symmetry, real rcuthi);

}  // namespace foundations
