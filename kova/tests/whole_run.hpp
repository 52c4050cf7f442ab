// A whole kova run inside a folder of its own: the data files the job names are copied in, the
// commands are fed through run_kova with the print file in that folder, and the folder is removed
// afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/numerics/matrix.hpp"
#include "kova/driver.hpp"
#include "kova/records/state.hpp"

namespace kova::test_support {

/// The data folders of the tests, for the files a run copies in.
inline std::filesystem::path kova_test_data() {
    return KOVA_TEST_DATA;
}
inline std::filesystem::path foundations_test_data() {
    return std::filesystem::path(KOVA_TEST_DATA) / ".." / ".." / ".." / "foundations" / "tests" / "data";
}

struct WholeRun {
    std::filesystem::path folder;
    std::ostringstream terminal;
    State state{terminal};
    int status = -1;

    WholeRun() {
        // A folder of its own inside the test's working folder, named relatively: the names the
        // job gives fit every file-name field wherever the temporary folder lies.
        std::string pattern = "run_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
    }
    ~WholeRun() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    WholeRun(const WholeRun&) = delete;
    WholeRun& operator=(const WholeRun&) = delete;

    /// Copies `source` into the folder as `name`; returns the path the job names.
    std::string copy_in(const std::filesystem::path& source, const std::string& name) {
        std::filesystem::copy_file(source, folder / name, std::filesystem::copy_options::overwrite_existing);
        return (folder / name).string();
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }

    /// Runs the command lines; "@" in a line stands for the folder (with its slash).
    int run(const std::vector<std::string>& lines, int threads = 1) {
        std::string text = "PRIN " + path("kova.prt") + "\n";
        for (std::string line : lines) {
            for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@'))
                line.replace(at, 1, folder.string() + "/");
            text += line + "\n";
        }
        std::istringstream input(text);
        state.threads = threads;
        status = run_kova(state, input);
        return status;
    }
    std::string listing() const {
        std::ifstream in(folder / "kova.prt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    /// The lines of the listing from the first holding `from` up to (not including) the first
    /// later one holding `to` (to the end when `to` is empty or not found).
    std::vector<std::string> listing_section(const std::string& from, const std::string& to) const {
        std::istringstream all(listing());
        std::vector<std::string> lines;
        std::string line;
        bool inside = false;
        while (std::getline(all, line)) {
            if (!inside && line.find(from) != std::string::npos) inside = true;
            else if (inside && !to.empty() && line.find(to) != std::string::npos) break;
            if (inside) lines.push_back(line);
        }
        return lines;
    }
};

/// The rotation Rz(t1) Ry(t2) Rz(t3) (Eulerian "ZYZ", degrees), written out from the axis
/// matrices; column-major as every Matrix3.
inline foundations::Matrix3 zyz_rotation(double t1, double t2, double t3) {
    const double d = std::acos(-1.0) / 180.0;
    const double c1 = std::cos(t1 * d), s1 = std::sin(t1 * d), c2 = std::cos(t2 * d), s2 = std::sin(t2 * d);
    const double c3 = std::cos(t3 * d), s3 = std::sin(t3 * d);
    const double rows[3][3] = {{c1 * c2 * c3 - s1 * s3, -c1 * c2 * s3 - s1 * c3, c1 * s2},
                               {s1 * c2 * c3 + c1 * s3, -s1 * c2 * s3 + c1 * c3, s1 * s2},
                               {-s2 * c3, s2 * s3, c2}};
    foundations::Matrix3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[static_cast<std::size_t>(i + 3 * j)] = static_cast<float>(rows[i][j]);
    return m;
}

/// The angle in degrees of the rotation taking a onto b: acos((trace(a^T b) - 1) / 2).
inline double rotation_distance(const foundations::Matrix3& a, const foundations::Matrix3& b) {
    double trace = 0;
    for (std::size_t q = 0; q < 9; ++q) trace += double{a[q]} * double{b[q]};
    const double c = std::max(-1.0, std::min(1.0, (trace - 1.0) / 2.0));
    return std::acos(c) * 180.0 / std::acos(-1.0);
}

}  // namespace kova::test_support
