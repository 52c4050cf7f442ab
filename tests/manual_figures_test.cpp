// The manual's prose figures against their sources (the table of manual_figures_*.cpp): each run the
// table names is made once, in a folder of its own holding the files of examples/data, and every
// sentence of it must stand on its page with the figures the run gives. The runs the placement
// tests make for their own measures are checked there (placement_*_test.cpp), not made twice.
// The figures the pages give of zu's own rules are required from the routines that apply them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "manual_figures.hpp"
#include "manual_figures_table.hpp"
#include "zu/searches/fourier_translation.hpp"
#include "zu/structure_factors/structure_factors.hpp"

namespace {

namespace fs = std::filesystem;
using namespace manual_figures;

std::vector<Run> runs_made_here() {
    std::vector<Run> made;
    for (const Run& run : runs())
        if (std::string(run.made_by).empty()) made.push_back(run);
    return made;
}

class ManualFigures : public ::testing::TestWithParam<manual_figures::Run> {
  protected:
    void SetUp() override {
        std::random_device random;
        folder_ = fs::temp_directory_path() / ("manual-figures-" + std::to_string(random()));
        fs::create_directories(folder_);
        for (const auto& entry : fs::directory_iterator(fs::path(PROJECT_TOP) / "examples/data"))
            fs::copy_file(entry.path(), folder_ / entry.path().filename());
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_P(ManualFigures, SentencesGiveTheFiguresOfTheirRun) {
    ASSERT_NO_FATAL_FAILURE(make_run(GetParam(), folder_, KOVA_PROGRAM, ZU_PROGRAM, MERIDO_PROGRAM));
    EXPECT_GT(check_sentences(GetParam().name, folder_), 0) << "no sentence gives a figure of this run";
}

INSTANTIATE_TEST_SUITE_P(Runs, ManualFigures, ::testing::ValuesIn(runs_made_here()),
                         [](const ::testing::TestParamInfo<manual_figures::Run>& info) { return std::string(info.param.name); });

TEST(ManualFiguresTable, EveryRunHasOneName) {
    std::set<std::string> names;
    for (const manual_figures::Run& made : runs())
        EXPECT_TRUE(names.insert(made.name).second) << "two runs named " << made.name;
    EXPECT_EQ(sentences_without_run(), std::vector<std::string>{});
    const auto [sentence_count, figure_count] = table_size();
    std::cout << sentence_count << " sentences tie " << figure_count << " figures\n";
}

TEST(ManualQuotes, InlineQuotesSayWhatTheirMarksCheck) {
    // A line of a listing quoted in the prose (` GTGRUP> Number of atoms in each group  553  538`)
    // stands on the line before the mark that checks it against the run ("<!-- quoted from
    // terminal: GTGRUP> ... -->"): a quote there that is a listing line (it begins with a routine's
    // name and ">") must be the mark's text, so that a figure changed in the prose fails as one
    // changed in the mark does.
    static const std::regex mark(R"(^<!-- quoted from [^:]+: ([A-Z0-9]+ *>.*\S) -->$)");
    static const std::regex quote(R"(`([^`]*)`)");
    static const std::regex listing_line(R"(^[A-Z0-9]+ *> )");
    int checked = 0;
    std::vector<fs::path> pages{fs::path(PROJECT_TOP) / "README.md"};
    for (const auto& entry : fs::directory_iterator(fs::path(PROJECT_TOP) / "docs"))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    for (const fs::path& page : pages) {
        std::ifstream in(page);
        std::string before;
        int number = 0;
        for (std::string line; std::getline(in, line); ++number) {
            std::smatch m;
            if (std::regex_match(line, m, mark)) {
                const std::string text = m[1].str();
                const auto spans_end = std::sregex_iterator();
                for (auto q = std::sregex_iterator(before.begin(), before.end(), quote); q != spans_end; ++q) {
                    std::string quoted = (*q)[1].str();
                    quoted.erase(0, quoted.find_first_not_of(' '));
                    quoted.erase(quoted.find_last_not_of(' ') + 1);
                    if (!std::regex_search(quoted, listing_line)) continue;
                    EXPECT_EQ(quoted, text) << page.filename().string() << ":" << number + 1
                                            << ": the prose quotes another line than its mark checks";
                    ++checked;
                }
            }
            if (line.find_first_not_of(' ') != std::string::npos) before = line;
        }
    }
    EXPECT_GT(checked, 0) << "no page quotes a listing line in its prose";
}

TEST(ManualFiguresOfTheCode, PagesGiveWhatTheRoutinesChoose) {
    // Figures the pages work out from zu's rules, against the routines that apply them: the B
    // increase of a model density at 3 Angstrom, 0.5 exp(3.1) + 2 = 13.10 by hand; the points of a
    // POPC map along an axis whose largest index is 10 (30) or 7 (21, made even 22, then 2, 3 and 5
    // only: 24).
    const fs::path docs = fs::path(PROJECT_TOP) / "docs";
    const zu::DensityGrid density = zu::choose_density_grid({10, 10, 10}, 1, 3.0f);
    EXPECT_NEAR(density.binc, 13.10, 0.005);
    EXPECT_TRUE(page_says(docs / "zu-structure-factors.md",
                          "0.5 exp(dmin + 0.1) + 2 (" + figure(density.binc, 1) + " at 3 Angstrom)"));
    const auto map = zu::choose_fourier_grid({10, 7, 7});
    ASSERT_TRUE(map.has_value());
    EXPECT_TRUE(page_says(docs / "zu-fourier-translation-functions.md",
                          "2, 3, 5 only; 10 gives " + figure(map->nx, 0) + ", 7 gives " + figure(map->ny, 0) + ")"));
}

TEST(ManualFiguresTable, OrientationDerivationsGiveHandValues) {
    // kova's pages: a turn of 1 degree about z before the same ZYZ rotation is 1 degree; the
    // deposited 1CBS orientation and its nearest points on the 5-degree grid, by an independent
    // scan (python, Rz Ry Rz and acos((trace - 1) / 2)): (75, 75, 185) 2.821 and (75, 80, 185)
    // 2.856 degrees; on the fast function's grid (360/128, 3, 360/128) (75.9375, 78, 182.8125),
    // 1.300 degrees.
    using namespace manual_figures::table;
    EXPECT_EQ(degrees_apart({39, 60, 100, 40, 60, 100}, {}), (std::vector<std::string>{"1", "40", "60", "100"}));
    EXPECT_EQ(degrees_apart({0, 0, 0, 0, 90, 0}, {}).front(), "90");
    EXPECT_EQ(nearest_grid_points({5, 5, 5, 3}, {}),
              (std::vector<std::string>{"74.9", "77.5", "183.7", "75", "75", "185", "2.8", "75", "80", "185", "2.9", "3"}));
    EXPECT_EQ(nearest_grid_point({2.8125, 3, 2.8125}, {}), (std::vector<std::string>{"75.938", "78", "182.812", "1.3"}));
    EXPECT_EQ(degrees_from_deposited({74.64, 77.28, 183.82}, {}), (std::vector<std::string>{"0.3"}));
    EXPECT_EQ(percent_above({1000, 1104.48}, {}), (std::vector<std::string>{"10"}));
    EXPECT_EQ(screw_copy({0.1, 0.45, 0.2778, 0.7, 0.9, 0.15}, {}),
              (std::vector<std::string>{"0.35", "0.45", "0.15", "0.6", "0.45", "0.4278", "0.1", "0.45", "0.2778"}));
}

TEST(ManualFiguresTable, FiguresAreWrittenAsPagesWriteThem) {
    // The forms the rows use, against hand values.
    EXPECT_EQ(figure(0.395, 2), "0.40");
    EXPECT_EQ(figure(70.12, 2), "70.12");
    EXPECT_EQ(figure(3, spelled), "three");
    EXPECT_EQ(figure(15, spelled_capital), "Fifteen");
    EXPECT_EQ(figure(1368, grouped_thousands), "1,368");
    EXPECT_EQ(figure(191808, grouped_thousands), "191,808");
    EXPECT_EQ(figure(-1000, grouped_thousands), "-1,000");
    EXPECT_EQ(figure(999, grouped_thousands), "999");
    EXPECT_NE(figure(2.5, spelled), "two");
    EXPECT_EQ(numbers_of("CKLMTS> Number of search grid points   72  37  72, total   191808"),
              (std::vector<double>{72, 37, 72, 191808}));
    EXPECT_EQ(numbers_of("copy 1: ZYZ (42, 63, 152), centroid (0.22, -0.89, .05)"),
              (std::vector<double>{1, 42, 63, 152, 0.22, -0.89, 0.05}));
}

}  // namespace
