/*
 * Checks putinf, which writes the PostScript text of a contour page's information panel. It is
 * called through panel with a fixed page placement, and the returned text is searched. One table
 * switches the run's flags for search kind, reflection and fit files, imported and translation
 * maps and search angle type, and lists the lines that must and must not appear. Two further tests
 * pin where the panel's first line and its title are placed.
 */
#include "kova/plots/information_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kova/tests/map_session.hpp"
#include "kova/tests/postscript_pages.hpp"

namespace kova {
namespace {

using test_support::MapSession;

// Returns the lines of text that contain part; used to find the title's moveto at 10.5 inch.
std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::istringstream in(text);
    std::vector<std::string> found;
    std::string line;
    while (std::getline(in, line))
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

// The information panel.
std::string panel(State& state, real value = 40, int axis = 3, real ylo = 0, real yhi = 1) {
    // The placement checks below rely on a scale of 3.2 inch per data unit about data y 0.5;
    // value, axis and the y range go straight to putinf.
    std::ostringstream out;
    PagePlacement page;
    page.scale = 3.2f;
    page.data_centre_y = 0.5f;
    putinf(out, state, page, value, axis, ylo, yhi);
    return out.str();
}

// The leading newline lets the first line match, and the trailing one demands a whole line, so a
// line that only begins with line does not count.
bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(InformationPanel, LinesFollowTheRunsFlags) {
    struct Case {
        std::string name;
        std::function<void(State&)> set;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases{
        {"self, AOBS",
         [](State& s) {
             s.cntrol.iaobs = 1;
             s.cntrol.iorig = 0;
         },
         {" (Self-Rotation Search) show", " (A Cutoff :     1.00    1.00    0.00) show", " (q3 =  40.00) show",
          " (Search Angle : Euler, Convention : ZYZ) show", " (Origin is not removed) show"},
         {" (B Cell", "B OBS File", "A FIT File"}},
        {"cross, BFIT, AFIT, polar",
         [](State& s) {
             s.cntrol.iself = 0;
             s.cntrol.icros = 1;
             s.cntrol.iorig = 1;
             s.fitfit.afit = 1;
             s.fitfit.bfit = 1;
             s.angtyp.srchty = std::string(1, 'P');
         },
         {" (A FIT File : AFITFILE) show", " (B FIT File : BFITFILE) show", " (k =  40.00) show",
          " (Search Angle : Polar, Convention : XZK) show", " (Origin is removed) show"},
         {" (Self-Rotation Search) show", "A OBS File"}},
        {"imported map",
         [](State& s) { s.fitfit.impmap = 1; },
         {" (Self-Rotation Search) show"},
         {"A Cutoff", "B Cutoff", "Rcutoff"}},
        {"translation map",
         [](State& s) { s.tfuncn.tftype = 2; },
         {" 12 TRfont", " (c = 40.000) show"},
         {" 10 Sfont"}},
        {"other search type", [](State& s) { s.angtyp.srchty = std::string(1, 'X'); }, {}, {"Search Angle", "(q3", "show\n (Contour"}},
    };
    for (const Case& c : cases) {
        MapSession run;
        // The second set is typed with style 6; every case checks that it is shown as start, end,
        // step and style.
        run.commands({"CNTL 1 4 0.5", "CNTL 100 900 200 6"});
        c.set(run.state);
        // Value 40 is labelled by search kind: q3 for an Euler search, k for a polar one, c for a
        // translation map.
        const std::string text = panel(run.state);
        for (const auto& line : c.present) EXPECT_TRUE(has_line(text, line)) << c.name << ": " << line << "\n" << text;
        for (const auto& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << c.name << ": " << part;
        EXPECT_TRUE(has_line(text, " (Contour # 2 :   100.0  900.0  200.0  6) show")) << c.name;
    }
}

TEST(InformationPanel, WithoutDataFileTheFirstColumnEndsWithAPositionAlone) {
    MapSession run;
    run.state.cntrol.iaobs = 0;
    run.state.fitfit.afit = 0;
    const std::string text = panel(run.state);
    const auto removed = text.find("(Origin is");
    ASSERT_NE(removed, std::string::npos);
    std::istringstream after(text.substr(removed));
    std::string origin, alone, second;
    std::getline(after, origin);
    std::getline(after, alone);
    std::getline(after, second);
    // With no A observed or fit file, the first column's last slot is a moveto with no text, and
    // the second column starts at 4.8 inch.
    EXPECT_EQ(alone, "     1.2000 inch     0.4400 inch moveto");
    EXPECT_EQ(second, "     4.8000 inch     1.8700 inch moveto");
}

TEST(InformationPanel, LabelAndTitleStayOnThePage) {
    MapSession run;
    // The drawing spans data y -3 .. 5 at 3.2 inch per unit about 0.5: far off the page both ways.
    const std::string text = panel(run.state, 40, 3, -3, 5);
    // Although the data range would put them off the page, the label stays at 2.2 inch and the
    // title at 10.5 inch.
    EXPECT_EQ(text.substr(0, text.find('\n')), "     1.2000 inch     2.2000 inch moveto");
    const auto title = lines_with(text, "10.5000 inch moveto");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0], "     4.2500 inch    10.5000 inch moveto");
}

}  // namespace
}  // namespace kova
