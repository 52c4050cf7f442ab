// Reading back the PostScript kova writes: pages, the contour lines on them, and renderings in
// Ghostscript (tests that render are skipped, with a message, when gs is missing).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kova::test_support {

inline bool has_ghostscript() { return std::system("gs --version > /dev/null 2>&1") == 0; }

/// What a test that renders says when it skips for want of Ghostscript (GTEST_SKIP's reason).
inline constexpr const char* ghostscript_missing =
    "gs (Debian package ghostscript) is not installed: the rendering is not checked";

/// Runs gs quietly and safely with `arguments`; returns its exit status, its messages in `messages`.
inline int run_ghostscript(const std::string& arguments, std::string& messages) {
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 512> buffer{};
    messages.clear();
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) messages += buffer.data();
    return pclose(pipe);
}

/// Renders every page of `file` to nothing: true when Ghostscript reports no error.
inline bool renders_without_error(const std::string& file, std::string& messages) {
    return run_ghostscript("-sDEVICE=nullpage " + file, messages) == 0 && messages.empty();
}

/// A grey image (binary PGM), row 0 at the top.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    /// True when a pixel within `reach` of (x, y) is darker than mid-grey.
    bool ink_near(int x, int y, int reach) const {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < width && py < height && at(px, py) < 128) return true;
            }
        return false;
    }
};

/// Renders page `page` (from 1) of `file` at `dpi` into a grey image.
inline GreyImage render_page(const std::string& file, int page, int dpi) {
    const std::string image_name = file + ".page.pgm";
    std::string messages;
    const int status = run_ghostscript("-sDEVICE=pgmraw -r" + std::to_string(dpi) + " -dFirstPage=" +
                                           std::to_string(page) + " -dLastPage=" + std::to_string(page) +
                                           " -sOutputFile=" + image_name + " " + file,
                                       messages);
    EXPECT_EQ(status, 0) << messages;
    std::ifstream in(image_name, std::ios::binary);
    GreyImage image;
    std::string magic;
    int maximum = 0;
    in >> magic;
    while (in >> std::ws && in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
    }
    in >> image.width >> image.height >> maximum;
    in.get();
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    std::remove(image_name.c_str());
    return image;
}

inline std::vector<std::string> lines_of_file(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

/// The number of pages: lines " stroke showpage".
inline int page_count(const std::vector<std::string>& lines) {
    int pages = 0;
    for (const auto& line : lines) pages += line == " stroke showpage";
    return pages;
}

using PagePoint = std::array<double, 2>;
using PageLine = std::vector<PagePoint>;

/// A point line "x inch y inch moveto|lineto"; false for any other line.
inline bool point_line(const std::string& line, PagePoint& point, std::string& word) {
    std::istringstream in(line);
    std::string inch1, inch2;
    if (!(in >> point[0] >> inch1 >> point[1] >> inch2 >> word)) return false;
    return inch1 == "inch" && inch2 == "inch" && (word == "moveto" || word == "lineto");
}

/// The contour lines of each page: the paths inside each level set's "gsave" ... "grestore"
/// (a "gsave" line followed by a line-width line), in page inches.
inline std::vector<std::vector<PageLine>> contour_lines_by_page(const std::vector<std::string>& lines) {
    std::vector<std::vector<PageLine>> pages(1);
    bool inside = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line == " stroke showpage") {
            pages.emplace_back();
            continue;
        }
        if (line == " gsave" && n + 1 < lines.size() && lines[n + 1].find("setlinewidth") != std::string::npos) {
            inside = true;
            continue;
        }
        if (line == " grestore") {
            inside = false;
            continue;
        }
        if (!inside) continue;
        PagePoint point{};
        std::string word;
        if (!point_line(line, point, word)) continue;
        if (word == "moveto") pages.back().emplace_back();
        if (!pages.back().empty()) pages.back().back().push_back(point);
    }
    pages.pop_back();
    return pages;
}

/// A copy of a plot file without the points of its contour lines.
inline void write_without_contours(const std::vector<std::string>& lines, const std::string& path) {
    std::ofstream out(path);
    bool inside = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line == " gsave" && n + 1 < lines.size() && lines[n + 1].find("setlinewidth") != std::string::npos)
            inside = true;
        if (line == " grestore") inside = false;
        PagePoint point{};
        std::string word;
        if (inside && point_line(line, point, word)) continue;
        out << line << '\n';
    }
}

/// True when (x, y) lies inside the closed polygon `line`.
inline bool inside_polygon(const PageLine& line, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = line.size() - 1; i < line.size(); j = i++) {
        const auto& a = line[i];
        const auto& b = line[j];
        if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
    }
    return in;
}

}  // namespace kova::test_support
