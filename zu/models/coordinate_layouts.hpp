// What zu's coordinate reader and writer share: the layouts of the format codes, the coordinate
// types and their matrices, the permutation, and the name texts as the files hold them.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <string>

#include "foundations/text/format.hpp"
#include "zu/state/state.hpp"

namespace zu::coordinate_layouts {

/// Ends the run with `message` written with `values`.
[[noreturn]] void fatal(const foundations::Format& message,
                        std::initializer_list<foundations::FormatValue> values);

/// m v, summed in double.
std::array<real, 3> transformed(const Matrix3& m, const std::array<real, 3>& v);

/// a b.
Matrix3 product(const Matrix3& a, const Matrix3& b);

/// The diagonal matrix of x, y and z.
Matrix3 diagonal(real x, real y, real z);

/// Writes `format` with the values `head` followed by the elements of m, row by row.
void print_rows(std::ostream& print, const foundations::Format& format,
                std::initializer_list<foundations::FormatValue> head, const Matrix3& m);

/// Prints matrix m as the `which` ("   ortho", "de-ortho", "ortho") gonalization matrix.
void print_gonalization(State& state, const char* which, const Matrix3& m);

/// `text` upper-cased and left-justified in `width` characters.
std::string upper_left(std::string text, std::size_t width);

/// `text` right-justified in its own width.
std::string right_justified(const std::string& text);

/// `text` without its trailing blanks.
std::string trimmed(const std::string& text);

/// The value of a number field read (0 for a text).
double number(const foundations::FormatField& field);

/// The value of a text field read (empty for a number).
std::string text(const foundations::FormatField& field);

/// The layout of a format code: its listing name and format text; empty name for an unknown code.
struct Layout {
    std::string name;
    std::string format;
};

/// The layout of corman's format code.
Layout layout_of(const State& state);

/// The format of a layout; a format text the engine refuses ends the run naming it.
foundations::Format parsed(const std::string& text, const char* routine);

/// The listing text of a coordinate type ("OA", "DA", "DF"); nothing for another.
const char* type_text(const std::string& type);

/// The permutation switched off, with the routine's warning, when the type is not OA.
bool permutation_on(State& state, const char* routine);

/// (c(p1), c(p2), c(p3)).
std::array<real, 3> permuted(const std::array<int, 3>& p, const std::array<real, 3>& c);

}  // namespace zu::coordinate_layouts
