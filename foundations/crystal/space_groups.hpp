// The built-in table of the 65 space groups without inversion centre or mirror (International
// Tables numbers, short symbols, primitive operators, centring), the integer operator types it is
// made of, and the symbol as the table holds it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace foundations {

/// An integer 3x3 rotation acting on fractional coordinates, stored column by column like Matrix3:
/// element (i, j), 1-based, is the coefficient of coordinate j in new coordinate i.
using IntegerMatrix3 = std::array<int, 9>;
/// A translation in twelfths of the cell edges a, b and c.
using Twelfths = std::array<int, 3>;

/// Element (i, j), 1-based, of a column-major integer 3x3 matrix.
inline int& at(IntegerMatrix3& m, int i, int j) {
    return m[static_cast<std::size_t>(i - 1 + 3 * (j - 1))];
}
inline int at(const IntegerMatrix3& m, int i, int j) {
    return m[static_cast<std::size_t>(i - 1 + 3 * (j - 1))];
}

/// International Tables numbers 1..230.
inline constexpr int space_group_numbers = 230;
/// Distinct rotation parts and translation parts the 65 groups are built from.
inline constexpr int space_group_rotations = 34;
inline constexpr int space_group_translations = 26;
/// Operator slots per group (the largest group fills 24).
inline constexpr int space_group_slots = 48;
/// Operators per crystal, the identity included.
inline constexpr int max_symmetry_operators = 24;

/// Centring codes of the table and of a crystal's `latt`.
enum Centring : int {
    centring_p = 1,
    centring_a,
    centring_b,
    centring_c,
    centring_f,
    centring_i,
    centring_r
};

/// symspg: the space-group table, indexed by International Tables number - 1; filled by inispg.
/// Rhombohedral groups are held on hexagonal axes. An operator (R, t) maps x to R x + t/12.
struct symspg {
    /// Short symbol, upper case, left-justified, blank-padded to 8; 8 blanks where there is no entry.
    std::array<std::string, space_group_numbers> spname{};
    /// Rotation parts (1-based index in sprix).
    std::array<IntegerMatrix3, space_group_rotations> sprot{};
    /// Translation parts in twelfths (1-based index in sptix).
    std::array<Twelfths, space_group_translations> sptrn{};
    /// Number of primitive operators of each group, 0 where there is no entry.
    std::array<int, space_group_numbers> spnsym{};
    /// Centring code 1..7 (P A B C F I R), 1 where there is no entry.
    std::array<int, space_group_numbers> splatt{};
    /// Index into sprot of each operator slot (0 in an unused slot).
    std::array<std::array<int, space_group_slots>, space_group_numbers> sprix{};
    /// Index into sptrn of each operator slot (1 in an unused slot).
    std::array<std::array<int, space_group_slots>, space_group_numbers> sptix{};
};

/// inispg: fills the space-group table.
void inispg(symspg& table);

/// A space-group symbol as the table and the crystal records hold it: its first 8 characters,
/// blank-padded to 8.
std::string padded_group_name(std::string_view name);

}  // namespace foundations
