// The records of the angle calculator: its command table, its command-file stack and its three
// banks of numbered registers (angles, matrices, vectors) with the unit cell.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/matrix.hpp"

namespace merido {

using foundations::Matrix3;
using foundations::real;
using foundations::Vector3;

/// Registers per bank; register 11 is the working register that input commands fill first and
/// that a command uses when its register is not given or out of range.
inline constexpr int register_count = 11;
inline constexpr int working_register = 11;
/// Levels of the command-file stack: standard input and at most four command files.
inline constexpr int max_levels = 5;
/// Longest command-file name, in characters.
inline constexpr int max_file_name = 50;

/// comand: the two-letter command codes, numbered 1 to 26 in this order (27 to 30 blank).
struct comand {
    int count = 26;
    std::array<std::string_view, 30> codes{"AM", "TM", "MM", "MA", "VI", "MI", "ME", "AI", "VM", "MV",
                                           "EN", "PM", "PA", "PV", "AE", "VE", "VN", "VV", "EM", "@@",
                                           "CE", "IM", "OM", "ST", "AV", "VA", "  ", "  ", "  ", "  "};
};

/// lunits: the command-file stack. The unit numbers only name the five levels; level 1 is
/// standard input.
struct lunits {
    int depth = 1;
    int current = 0;  ///< the unit of the level given by the depth (set by initss)
    std::array<int, max_levels> units{5, 99, 98, 97, 96};
};

/// pointz: the vector registers, the unit cell and the orthogonalisation code.
struct pointz {
    std::array<Vector3, register_count> vectors{};
    std::array<real, 6> cell{};  ///< a, b, c in Angstrom, alpha, beta, gamma in degrees
    std::string code = "BYBCX";
};

/// anglez: the angle registers: three angles in degrees, a type letter ("E" Eulerian, "P" polar
/// or blank) and a three-letter convention ("ZYZ", "ZXZ", "XZK", "XYK" or blanks) each.
struct anglez {
    std::array<std::array<real, 3>, register_count> angles{};
    std::array<char, register_count> types{};
    std::array<std::string, register_count> conventions{};
};

/// matrix: the matrix registers, each column by column (element (i, j) through foundations::at).
struct matrix {
    std::array<Matrix3, register_count> matrices{};
};

/// Register k (1-based) of a bank.
template <typename Bank>
auto& register_at(Bank& bank, int k) {
    return bank[static_cast<std::size_t>(k - 1)];
}

/// True when k names a register of the range first..last.
inline bool is_in_range(int k, int first, int last) {
    return k >= first && k <= last;
}

/// A register number outside 1..11 stands for the working register.
inline int or_working_register(int k) {
    return is_in_range(k, 1, register_count) ? k : working_register;
}

}  // namespace merido
