// The one-dimensional graph's frame, ticks and curve against hand-written PostScript lines.
#include "foundations/plots/one_dimensional_graph.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace foundations {
namespace {

// getline drops each newline and gives no empty last entry for a trailing newline, while trailing
// blanks such as those in " stroke " are kept.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A frame 6.5 by 5 inches at (1, 4): 10 points across, 5 steps of 10 up from `base`, so one
// unit of value is 0.1 inch.
GraphFrame frame_from(double base) { return {1.0, 4.0, 6.5, 5.0, 10, base, 10.0, 5}; }

// The scale is 5 steps of 10, or 50 units, over 5 inches, which is 0.1 inch per unit. With base
// -20, zero lies 20 units, or 2 inches, above the bottom: 4 + 2 = 6.
TEST(GraphFrame, BoxAndTheZeroLineOnlyWhenTheBottomIsBelowZero) {
    const std::vector<std::string> box = {
        "    1.00000 inch    4.00000 inch moveto",
        "    6.50000 inch    0.00000 inch rlineto",
        "    0.00000 inch    5.00000 inch rlineto",
        "   -6.50000 inch    0.00000 inch rlineto closepath ",
    };
    const std::vector<std::string> zero_line = {
        "    1.00000 inch    6.00000 inch moveto",  // 20 units above the bottom
        "    6.50000 inch    0.00000 inch rlineto",
    };
    const std::vector<std::string> ending = {" 0.3 setlinewidth stroke", " 10 TRfont"};

    std::ostringstream above;
    write_graph_frame(above, frame_from(0.0));
    std::vector<std::string> expected = box;
    expected.insert(expected.end(), ending.begin(), ending.end());
    EXPECT_EQ(lines_of(above.str()), expected);

    std::ostringstream below;
    write_graph_frame(below, frame_from(-20.0));
    expected = box;
    expected.insert(expected.end(), zero_line.begin(), zero_line.end());
    expected.insert(expected.end(), ending.begin(), ending.end());
    EXPECT_EQ(lines_of(below.str()), expected);
}

// Eleven points across 6.5 inches are 6.5/11 = 0.59091 apart, and the first sits half a spacing
// in: 1 + 0.29545 = 1.29545. Only points 1 and 11 reach the label callback.
TEST(GraphFrame, AcrossTicksLongerEveryFifthAndLabelledEveryTenth) {
    GraphFrame frame = frame_from(0.0);
    frame.count = 11;  // 0.5909... inch apart
    std::vector<int> labelled;
    std::ostringstream out;
    write_across_ticks(out, frame, [&](std::ostream& file, int i) {
        labelled.push_back(i);
        file << " label " << i << "\n";
    });
    EXPECT_EQ(labelled, (std::vector<int>{1, 11}));
    const std::vector<std::string> lines = lines_of(out.str());
    // Point 1: tick, the 5th and 10th extensions, the move to the label, the label, its end.
    const std::vector<std::string> first = {
        "    1.29545 inch    4.00000 inch moveto", "    0.00000   -3.00000 rlineto",
        "    0.00000   -2.00000 rlineto",          "    0.00000   -4.00000 rlineto",
        "    0.00000  -10.00000 rmoveto (",        " label 1",
        " ) cshow stroke",
    };
    ASSERT_GE(lines.size(), first.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), first);
    // Points 2-5 and 7-10 have two lines each, point 6 three, points 1 and 11 seven.
    EXPECT_EQ(lines.size(), 8u * 2 + 3 + 2 * 7);
}

// A half step is 5 units, or 1.25 inches, so ticks fall at 5.25, 6.5 and 7.75. The bottom (4.0)
// and the top (9.0) get none, and only the tick at one full step, -5 + 10 = 5, is labelled.
TEST(GraphFrame, ValueTicksEveryHalfStepLabelledEveryStep) {
    const GraphFrame frame{1.0, 4.0, 6.5, 5.0, 10, -5.0, 10.0, 2};  // 0.25 inch per unit
    std::ostringstream out;
    write_value_ticks(out, frame);
    const std::vector<std::string> expected = {
        " 10 TRfont",
        "    1.00000 inch    5.25000 inch moveto",
        "   -4.00000    0.00000 rlineto",
        "    1.00000 inch    6.50000 inch moveto",
        "   -4.00000    0.00000 rlineto",
        "   -3.00000    0.00000 rlineto",
        "    0.00000   -2.00000 rmoveto (",
        "    5",  // 10 - 5
        " ) rshow stroke",
        "    1.00000 inch    7.75000 inch moveto",
        "   -4.00000    0.00000 rlineto",
    };
    EXPECT_EQ(lines_of(out.str()), expected);
}

// With 3 points the spacing is 2.16667 inches: point 1 is at 1 + 1.08333 = 2.08333 and point 3 at
// 1 + 2.5 × 2.16667 = 6.41667. A value of 10 gives 4 + 1.0 = 5.0 and 30 gives 7.0. The -999 point
// is skipped and the curve joins points 1 and 3 directly.
TEST(GraphFrame, CurveLeavesOutMissingValuesAndStrokesEveryHundredPoints) {
    GraphFrame frame = frame_from(0.0);
    frame.count = 3;
    const std::vector<real> values = {10.0f, -999.0f, 30.0f};
    std::ostringstream out;
    write_graph_curve(out, frame, [&](int i) { return values[static_cast<std::size_t>(i - 1)]; });
    const std::vector<std::string> expected = {
        "    2.08333 inch    5.00000 inch moveto",
        "    6.41667 inch    7.00000 inch lineto",
        " stroke ",
    };
    EXPECT_EQ(lines_of(out.str()), expected);

    frame.count = 250;
    std::ostringstream long_curve;
    write_graph_curve(long_curve, frame, [](int) { return 0.0f; });
    const std::vector<std::string> lines = lines_of(long_curve.str());
    // The count is 250 point lines, plus a stroke and a moveto after points 100 and 200, plus the
    // final stroke line: 255 in all.
    ASSERT_EQ(lines.size(), 250u + 2 * 2 + 1);
    // Index 100 is the line right after the first 100 point lines.
    EXPECT_EQ(lines[100], " stroke");  // after point 100, then a move back to it
    EXPECT_EQ(lines[101].substr(lines[101].size() - 6), "moveto");
    EXPECT_EQ(lines.back(), " stroke ");
}

}  // namespace
}  // namespace foundations
