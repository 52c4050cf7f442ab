// The contouring defaults: the records' initial values and what inicnt restores agree.
#include "kova/plots/contour_defaults.hpp"

#include <gtest/gtest.h>

namespace kova {
namespace {

// A default-constructed contor and plotss serve as the reference. The second half compares
// inicnt's result against them, so the two sources of defaults cannot drift apart.
TEST(ContourDefaults, FreshRecordsHoldWhatInicntSets) {
    const contor fresh;
    EXPECT_EQ(fresh.nlset, 0);
    EXPECT_EQ(fresh.sect1, 0);
    EXPECT_EQ(fresh.sect2, 0);
    for (int n = 0; n < MAXLVL; ++n) {
        EXPECT_EQ(fresh.nlev[static_cast<std::size_t>(n)], 0) << "set " << n + 1;
        EXPECT_EQ(fresh.lstyle[static_cast<std::size_t>(n)], 1) << "set " << n + 1;
    }
    EXPECT_EQ(plotss{}.psfil, std::string(plot_file_length, ' '));

    // Records changed by commands come back to the fresh values; the level triples stay.
    contor levels;
    plotss plots;
    // Each field inicnt should reset is first moved off its default, so a field that inicnt misses
    // fails instead of passing by accident.
    levels.nlset = 3;
    levels.nlev.fill(4);
    levels.lstyle.fill(7);
    levels.sect1 = 2;
    levels.sect2 = 9;
    levels.level[0] = {1, 2, 3};
    plots.psfil = "plot.ps";
    plots.scale = 2.5f;
    inicnt(levels, plots);
    EXPECT_EQ(levels.nlset, fresh.nlset);
    EXPECT_EQ(levels.nlev, fresh.nlev);
    EXPECT_EQ(levels.lstyle, fresh.lstyle);
    EXPECT_EQ(levels.sect1, fresh.sect1);
    EXPECT_EQ(levels.sect2, fresh.sect2);
    // inicnt leaves the level triples and the plot scale alone; only the set count, counts,
    // styles, sections and file name return.
    EXPECT_EQ(levels.level[0], (Triple{1, 2, 3}));
    EXPECT_EQ(plots.psfil, plotss{}.psfil);
    EXPECT_EQ(plots.scale, 2.5f);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

TEST(ContourDefaults, SevenLineStylesAsThePostScriptTexts) {
    const contor fresh;
    const std::array<std::string, MAXLIN> expected = {
        "0.1 setlinewidth",
        "0.5 setlinewidth",
        "1.0 setlinewidth",
        "0.1 setlinewidth [2] 0 setdash",
        "0.5 setlinewidth [2] 0 setdash",
        "0.1 setlinewidth [4 1] 0 setdash",
        "0.5 setlinewidth [4 1] 0 setdash",
    };
    // Whole strings are compared, so a change to any width or dash array shows up here.
    EXPECT_EQ(fresh.style_text, expected);
}

}  // namespace
}  // namespace kova
