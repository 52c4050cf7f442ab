// Crystal symmetry of crystals A, B and C (crystal numbers 1, 2, 3): symmetry cards, the set-up
// of each crystal's operators with the identity first, their text form, the Laue class, the
// rotation order about z and the crystal-symmetry test of a rotation.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>

#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/matrix.hpp"
#include "foundations/crystal/space_groups.hpp"

namespace foundations {

/// Operators per crystal, the identity included.
inline constexpr int max_symmetry_operators = 24;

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
