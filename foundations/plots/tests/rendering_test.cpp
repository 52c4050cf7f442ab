// The PostScript the library writes renders in Ghostscript without error, and traced lines put
// ink where an independent contouring puts them. Skipped, with a message, when gs is missing.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/plots/contour_tracer.hpp"
#include "foundations/plots/postscript.hpp"

namespace foundations {
namespace {

bool has_ghostscript() { return std::system("gs --version > /dev/null 2>&1") == 0; }

// Runs gs on `file`; returns its exit status and leaves its messages in `messages`.
int run_ghostscript(const std::string& arguments, std::string& messages) {
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 512> buffer{};
    messages.clear();
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) messages += buffer.data();
    return pclose(pipe);
}

// A grey image read from a binary PGM file, row 0 at the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Image read_pgm(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    Image image;
    std::string magic;
    int maximum = 0;
    in >> magic;
    // Comment lines may follow the magic number.
    while (in >> std::ws && in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
    }
    in >> image.width >> image.height >> maximum;
    in.get();
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    // One page only: a title that closed its string early could add a "showpage" of its own.
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << name << " holds more than one page";
    return image;
}

// A field with two peaks (the "peaks" field of contour_fixture.txt, to six decimals) and its
// contourpy crossings at level 1.0, read from the fixture.
struct Peaks {
    mapval section;
    std::vector<std::array<double, 2>> crossings;
};

Peaks read_peaks() {
    std::ifstream in(std::string(FOUNDATIONS_TEST_DATA) + "/contour_fixture.txt");
    Peaks peaks;
    std::string word;
    std::string name;
    int ncol = 0;
    int nrow = 0;
    in >> word >> name >> ncol >> nrow;
    EXPECT_EQ(name, "peaks");
    peaks.section.resize(ncol, nrow);
    for (int r = 1; r <= nrow; ++r)
        for (int c = 1; c <= ncol; ++c) in >> peaks.section.z(c, r);
    double level = 0.0;
    int count = 0;
    while (in >> word >> level >> count && word == "level") {
        for (int k = 0; k < count; ++k) {
            int points = 0;
            int closed = 0;
            in >> word >> points >> closed;
            for (int p = 0; p < points; ++p) {
                std::array<double, 2> point{};
                in >> point[0] >> point[1];
                if (level == 1.0) peaks.crossings.push_back(point);
            }
        }
    }
    return peaks;
}

// Page position in inches of grid coordinates: one inch per grid step, column 1 at x = 1.
std::array<real, 2> on_page(double x, double y) { return {static_cast<real>(x), static_cast<real>(y + 1.0)}; }

void write_page(const std::string& name, const Peaks& peaks, bool with_lines, std::string_view title) {
    std::ofstream out(name);
    psinit(0, out, "KOVA - V4.5 - 12/10   ", title);
    out << " 1 inch 10 inch moveto 12 TRfont (" << escape_postscript_string(title) << ") show\n";
    out << " 2 inch 10.5 inch moveto simbla 3 inch 10.5 inch moveto simblb 4 inch 10.5 inch moveto simblc\n";
    out << " 5 inch 10.5 inch moveto simbld 6 inch 10.5 inch moveto simble\n";
    if (with_lines) {
        out << " gsave\n 1.0 setlinewidth\n";
        interp state;
        curves lines;
        std::vector<std::array<real, 2>> page(MAXPTS);
        xyscan(1.0f, peaks.section, state, lines, [&](const curves& line) {
            for (int p = 0; p < line.point_count; ++p) {
                const auto& point = line.points[static_cast<std::size_t>(p)];
                page[static_cast<std::size_t>(p)] = on_page(point[0], point[1]);
            }
            write_line_path(out, std::span(page.data(), static_cast<std::size_t>(line.point_count)));
        });
        out << " grestore\n";
    }
    out << " stroke showpage\n";
}

TEST(Rendering, TracedLinesPutInkWhereTheIndependentContouringDoes) {
    if (!has_ghostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed: the rendering is not checked";
    const Peaks peaks = read_peaks();
    ASSERT_FALSE(peaks.crossings.empty());
    const std::string title = "Map (self) 10-3.5 A \\ ) showpage (";
    write_page("with_contours.ps", peaks, true, title);
    write_page("without_contours.ps", peaks, false, title);
    constexpr int dots_per_inch = 20;
    std::string messages;
    for (const char* name : {"with_contours", "without_contours"}) {
        const int status = run_ghostscript("-sDEVICE=pgmraw -r20 -sOutputFile=./" + std::string(name) + ".pgm ./" + name + ".ps",
                                           messages);
        EXPECT_EQ(status, 0) << name << ": " << messages;
        EXPECT_EQ(messages.find("Error"), std::string::npos) << name << ": " << messages;
    }
    const Image lines = read_pgm("with_contours.pgm");
    const Image bare = read_pgm("without_contours.pgm");
    ASSERT_GT(lines.width, 0);
    ASSERT_EQ(lines.width, bare.width);
    // Darkest pixel within one pixel of a page position.
    auto darkest = [](const Image& image, double x_inch, double y_inch) {
        const int x = static_cast<int>(x_inch * dots_per_inch);
        const int y = image.height - 1 - static_cast<int>(y_inch * dots_per_inch);
        int value = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) value = std::min(value, image.at(x + dx, y + dy));
        return value;
    };
    for (const auto& crossing : peaks.crossings) {
        const auto position = on_page(crossing[0], crossing[1]);
        EXPECT_LT(darkest(lines, position[0], position[1]), 128) << crossing[0] << ", " << crossing[1];
        EXPECT_EQ(darkest(bare, position[0], position[1]), 255) << crossing[0] << ", " << crossing[1];
    }
}

}  // namespace
}  // namespace foundations
