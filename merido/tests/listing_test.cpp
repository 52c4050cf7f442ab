// Tests of the matrix listings: rows come out as rows although matrices are stored by columns.
#include "merido/listing.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "session.hpp"

namespace merido {
namespace {

const Matrix3 counting = testing::from_rows({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}});

TEST(Listing, RowsThroughTheRowFormat) {
    std::ostringstream out;
    static const foundations::Format row("(' TEST  > ',3F4.1)");
    write_rows(out, row, counting);
    EXPECT_EQ(out.str(), " TEST  >  1.0 2.0 3.0\n TEST  >  4.0 5.0 6.0\n TEST  >  7.0 8.0 9.0\n");
}

TEST(Listing, NineElementsRowByRowAfterWhatIsThere) {
    std::vector<foundations::FormatValue> values{11};
    append_row_by_row(values, counting);
    static const foundations::Format line("(I3,9F3.0)");
    EXPECT_EQ(line.render(values), " 11 1. 2. 3. 4. 5. 6. 7. 8. 9.\n");
}

}  // namespace
}  // namespace merido
