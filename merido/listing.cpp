// Listing of matrix registers.
#include "merido/listing.hpp"

#include <ostream>

namespace merido {

using foundations::at;

// Each row is read through at, in reading order, whatever the register's column-by-column storage.
void write_rows(std::ostream& out, const foundations::Format& row, const Matrix3& m) {
    for (int i = 1; i <= 3; ++i) row.write(out, {at(m, i, 1), at(m, i, 2), at(m, i, 3)});
}

// Appends (1,1), (1,2), (1,3), (2,1) and so on, nine values in all.
void append_row_by_row(std::vector<foundations::FormatValue>& values, const Matrix3& m) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) values.emplace_back(at(m, i, j));
}

}  // namespace merido
