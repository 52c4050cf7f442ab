// How the calculator lists a matrix register: as three rows through a row format, or its nine
// elements row by row on one line.
#pragma once

#include <iosfwd>
#include <vector>

#include "foundations/text/format.hpp"
#include "merido/records.hpp"

namespace merido {

/// Writes m as three lines, one row each, through a format of three reals.
void write_rows(std::ostream& out, const foundations::Format& row, const Matrix3& m);

/// The nine elements of m row by row, appended to `values` (for the one-line listings).
void append_row_by_row(std::vector<foundations::FormatValue>& values, const Matrix3& m);

}  // namespace merido
