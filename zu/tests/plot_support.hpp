// What the plot tests share: a run with a search grid and a plot file, hand-made maps, the
// positions a plot file writes, and a Ghostscript check of a written file.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "zu/tests/session.hpp"

namespace zu::testing {

/// A run whose map lies on a grid of fractional coordinates, with CNTF naming `plot.ps` in the
/// session's folder.
struct PlotRun : Session {
    std::string plot_name = (folder / "plot.ps").string();

    /// Axis m from `start` in `points` steps of `step`.
    void axis(int m, real start, real step, int points) {
        const auto a = static_cast<std::size_t>(m - 1);
        state.slimtz.slim[a] = {start, start + step * static_cast<real>(points - 1), step};
        state.slimtz.ngrid[a] = points;
    }
    void sectioning(int across, int down, int section) {
        state.slimtz.across = across;
        state.slimtz.down = down;
        state.slimtz.section = section;
    }
    void name_plot() { state.plotss.psfil = fixed_text(plot_name, plot_file_length); }
    std::string plot() const {
        std::ifstream file(plot_name);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    /// A map of four values per grid point with `value(x, y, z)` (fractional) in slot f.
    std::vector<real> grid_map(int f, const std::function<real(double, double, double)>& value) const {
        const auto& n = state.slimtz.ngrid;
        const auto& s = state.slimtz.slim;
        std::vector<real> map(static_cast<std::size_t>(4 * n[0] * n[1] * n[2]), 0.5f);
        for (int k = 0; k < n[2]; ++k)
            for (int j = 0; j < n[1]; ++j)
                for (int i = 0; i < n[0]; ++i) {
                    const std::size_t p = static_cast<std::size_t>((k * n[1] + j) * n[0] + i);
                    map[4 * p + static_cast<std::size_t>(f - 1)] =
                        value(s[0][0] + i * s[0][2], s[1][0] + j * s[1][2], s[2][0] + k * s[2][2]);
                }
        return map;
    }
};

/// A position line of a plot file: x and y in inches and the words after them.
struct Position {
    double x = 0;
    double y = 0;
    std::string words;
};

/// Every position line (" x inch y inch words") of `text`, in order.
inline std::vector<Position> positions(const std::string& text) {
    static const std::regex line(R"(^ *(-?[0-9.]+) inch +(-?[0-9.]+) inch (.*)$)");
    std::vector<Position> found;
    std::istringstream in(text);
    std::string each;
    std::smatch match;
    while (std::getline(in, each)) {
        if (std::regex_match(each, match, line)) found.push_back({std::stod(match[1]), std::stod(match[2]), match[3]});
    }
    return found;
}

/// How often `word` occurs in `text`.
inline int occurrences(const std::string& text, const std::string& word) {
    int count = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
    return count;
}

/// Renders a PostScript file with Ghostscript: its exit status is 0 and it reports no error.
/// Skipped (true returned) when Ghostscript is not installed.
inline void expect_renders(const std::string& name) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Ghostscript (gs) is not installed: the rendering is not checked";
    }
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage ./" + name + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 512> buffer{};
    std::string messages;
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) messages += buffer.data();
    EXPECT_EQ(pclose(pipe), 0) << name << ": " << messages;
    EXPECT_EQ(messages.find("Error"), std::string::npos) << name << ": " << messages;
}

}  // namespace zu::testing
