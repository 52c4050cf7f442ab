// Tests of the zu run: start-up defaults, the choice of the one task, and the termination routine.
#include "zu/driver.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "zu/state/print_file.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;

/// Runs zu on the lines; returns the exit status.
int run_lines(Session& run, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    std::istringstream input(text);
    return run_zu(run.state, input);
}

TEST(ThreadCount, RefusedTextIsWarnedAboutAndTheDefaultUsed) {
    struct Case {
        std::optional<std::string> text;
        int threads;
        std::string warning;
    };
    const std::string refused = " ZUMAIN> *Warning* ZU_THREADS is not a positive integer; 6 threads are used\n";
    const Case cases[] = {
        {std::nullopt, 6, ""}, {"2", 2, ""}, {"99", 6, ""}, {"0", 6, refused}, {"x", 6, refused}, {"-1", 6, refused},
    };
    for (const Case& c : cases) {
        const foundations::ThreadCount count =
            foundations::parse_thread_count(c.text ? std::optional<std::string_view>(*c.text) : std::nullopt, 6);
        std::ostringstream terminal;
        EXPECT_EQ(checked_thread_count(count, terminal), c.threads) << c.text.value_or("(unset)");
        EXPECT_EQ(terminal.str(), c.warning) << c.text.value_or("(unset)");
    }
    std::ostringstream terminal;
    EXPECT_EQ(State(terminal, 3).threads, 3);
}

/// A crystal with observed data and a searched molecule: the commands that let every calculating
/// task pass the input check. The data (2 to 6 in each index of P212121 at 30-3 Angstrom) and
/// the two-atom model are written into the session's folder.
std::vector<std::string> searchable_crystal(Session& run) {
    std::string data;
    for (int h = 0; h <= 6; ++h) {
        for (int k = 0; k <= 6; ++k) {
            for (int l = 1; l <= 6; ++l) {
                char record[40];
                std::snprintf(record, sizeof record, "%4d%4d%4d%8.2f%8.2f\n", h, k, l, 50.0 + 37.0 * ((7 * h + 3 * k + l) % 11), 1.0);
                data += record;
            }
        }
    }
    std::ofstream(run.folder / "f.hkl") << data;
    std::ofstream(run.folder / "m.pdb")
        << "ATOM      1  CA  ALA A   1      10.000  11.000  12.000  1.00 20.00           C\n"
           "ATOM      2  N   ALA A   1      11.000  11.500  12.500  1.00 20.00           N\n";
    const std::string folder = run.folder.string();
    return {"CELL 45.65 47.56 77.61", "SYMM 19", "RESO 30 3", "FOBS " + folder + "/f.hkl", "COOR FO PDB",
            "COOR IN " + folder + "/m.pdb", "COOR FL R"};
}

TEST(Run, TheTaskThatRunsFollowsTheOrderOfPrecedence) {
    struct Case {
        std::vector<std::string> lines;
        std::string task;  // empty: no task, the run ends normally; CONT, PACK, SA, POPC, EOEC, ROTF: that task ran
    };
    // What each model task leaves on the print file or the terminal, even without models.
    const std::map<std::string, std::string> model_task_marks = {
        {"CONT", " CONTCT> *Warning* No Ca atoms with T flags found\n"},
        {"PACK", "     Packing search based on the spherical size of the molecule and Ca contacts."},
        {"SA", ""},
        {"POPC", " GTPOPC> Number of reflections saved"},
        {"EOEC", " GTEOEC> Number of reflections saved"},
        {"ROTF", "          Search will be carried out in Eulerian angles, with convention ZYZ\n"},
    };
    const Case cases[] = {
        {{}, ""},
        {{"FUNC DCUT 4", "FUNC PHAS", "DIRE T"}, ""},
        {{"FUNC PACK", "FUNC CONT"}, "CONT"},
        {{"FUNC PACK", "FUNC SFCA", "COOR SA"}, "PACK"},
        {{"COOR SA", "FUNC F1F1"}, "SA"},
        // The rotation-function-driven searches run first; here their file (rf.map) is missing.
        {{"FUNC POPC", "FUNC RFMA"}, "RF"},
        {{"FUNC RFPE"}, "RF"},
        {{"FUNC RFMA", "FUNC RFPC"}, "RF"},
        {{"FUNC FOFC", "FUNC EOEC", "FORM (3I4, 3F8.2)"}, "EOEC"},
        {{"FUNC EOEC", "FUNC POPC"}, "POPC"},
        // Without a fixed molecule ECEC becomes POPC.
        {{"FUNC ECEC"}, "POPC"},
        // The orientation fit, not the grid search (one orientation: no SLIM).
        {{"FUNC F1F1", "FUNC ROTF"}, "ROTF"},
        // The grid search runs; the default 30 A sphere rejects every point of this small cell,
        // so no map is left to report and the run fails (54219 points: a line every 5422).
        {{"FUNC IOIC"}, "GRID"},
    };
    for (const auto& c : cases) {
        Session run;
        std::vector<std::string> lines = searchable_crystal(run);
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        const int status = run_lines(run, lines);
        const std::string label = c.lines.empty() ? "no commands" : c.lines.front();
        const std::string message = " ZUMAIN> *Fatal* " + c.task +
                                    " is not yet available in this version\n"
                                    " PROGRAM ABORT\n";
        if (const auto mark = model_task_marks.find(c.task); mark != model_task_marks.end()) {
            // The contact listing finds no molecule flagged T here: it ran, and produced nothing.
            const bool produced = c.task != "CONT";
            EXPECT_EQ(status, produced ? 0 : 1) << label;
            EXPECT_NE((run.log() + run.print_file()).find(mark->second), std::string::npos) << label << run.log();
            EXPECT_EQ(run.log().find(" ZUMAIN> Program finished successfully.\n") != std::string::npos, produced)
                << label;
            EXPECT_EQ(run.log().find("*Fatal*"), std::string::npos) << label;
            continue;
        }
        if (c.task == "RF") {
            EXPECT_EQ(status, 1) << label;
            EXPECT_NE(run.log().find(" RFTFUN> *Fatal* Error opening file containing RF information rf.map\n"
                                     " PROGRAM ABORT\n"),
                      std::string::npos)
                << run.log();
            continue;
        }
        if (c.task == "GRID") {
            EXPECT_EQ(status, 1) << label;
            EXPECT_NE(run.log().find(" SEARCH> Completed  90.0% of the search.\n"
                                     " OUTPUT> *Warning* No grid point available for function IOIC\n"),
                      std::string::npos)
                << run.log();
            EXPECT_EQ(run.log().find("Program finished successfully."), std::string::npos) << label;
            continue;
        }
        // A run without a task has done what its commands asked: it ends as every good run does.
        // Regression: it ended with status 0 but without the success message.
        if (c.task.empty()) {
            EXPECT_EQ(status, 0) << label;
            EXPECT_EQ(run.log().find("*Fatal*"), std::string::npos) << label;
            EXPECT_NE(run.log().find(" ZUMAIN> Program finished successfully.\n"), std::string::npos) << label;
        } else {
            EXPECT_EQ(status, 1) << label;
            EXPECT_NE(run.log().find(message), std::string::npos) << label << "\n" << run.log();
            EXPECT_EQ(run.log().find("Program finished successfully."), std::string::npos) << label;
        }
        // Every run ends with the command listing and the limits.
        EXPECT_NE(run.print_file().find("     Program Storage Limits ---"), std::string::npos) << label;
    }
}

TEST(Run, PeakWithAMapFileComesFirstAndAMissingFileEndsWithStatusOne) {
    // PEAK naming a map file wins over every other task; a file that does not open leaves the
    // task nothing to report.
    Session run;
    std::vector<std::string> lines = searchable_crystal(run);
    lines.insert(lines.end(), {"FUNC F1F1", "PEAK 2 20 old.map", "FUNC CONT"});
    EXPECT_EQ(run_lines(run, lines), 1);
    EXPECT_NE(run.log().find(" MAPINP> *Warning* Error opening map file old.map\n"), std::string::npos) << run.log();
    EXPECT_EQ(run.log().find("*Fatal*"), std::string::npos) << run.log();
    EXPECT_EQ(run.log().find("Program finished successfully."), std::string::npos);
    EXPECT_NE(run.print_file().find("     Program Storage Limits ---"), std::string::npos);
}

TEST(Run, StartUpDefaults) {
    Session run;
    EXPECT_EQ(run.state.lunits.title,
              std::string(55, ' ') + "PROGRAM ZU" + std::string(45, ' ') + "ZU  -  V4.2  -  11/03 ");
    EXPECT_EQ(run.state.obsshl.nshell, MAXSHL);
    EXPECT_EQ(run.state.tfrftf.rfsa_count, MAXRPK);
    for (const auto& axis : run.state.slimtz.slim) EXPECT_EQ(axis, (std::array<float, 3>{0, 0, -9999.0f}));
    for (const Molecule& molecule : run.state.atmdat.molecules) {
        EXPECT_EQ(molecule.natom, 0);
        EXPECT_EQ(molecule.molflg, 'U');
        EXPECT_EQ(molecule.molcen, (std::array<float, 4>{-9999.0f, -9999.0f, -9999.0f, 0.0f}));
        EXPECT_EQ(molecule.fcform, fixed_text("(3I4, 2F8.2)", 40));
    }
    EXPECT_EQ(run.state.symspg.spname[18], "P212121 ");
    EXPECT_FLOAT_EQ(run.state.celdim.rcell[0], 1.0f / 90.0f);
    EXPECT_FLOAT_EQ(run.state.celdim.mrcell[2], 1.0f / 90.0f);
}

TEST(Run, PagesCarryTheDateAndTimeOfTheClock) {
    Session run;
    nupage(run.state);
    std::tm later = testing::test_time();
    later.tm_mday = 1;
    later.tm_mon = 0;
    later.tm_hour = 8;
    run.state.clock = [later] { return later; };
    nupage(run.state);
    const std::string page = run.print_file();
    EXPECT_NE(page.find("\n1\n 14-Dec-26 15:41:19" + std::string(36, ' ') + "PROGRAM ZU"), std::string::npos);
    EXPECT_NE(page.find("\n1\n 01-Jan-26 08:41:19" + std::string(36, ' ') + "PROGRAM ZU"), std::string::npos);
}

TEST(Run, TerminationListsTheCommandsReadAndClosesThePrintFile) {
    Session run;
    run.commands({"TITL  Listing test", "", "  reso 10   3 ! comment", "COMM a, b = c", "STOP", "RESO 5"});
    endgam(run.state);
    EXPECT_FALSE(run.state.print.is_open());
    EXPECT_EQ(run.state.echo.str(), "");
    const std::string text = run.print_file();
    const std::string listing =
        "     Listing of input commands ---\n\n\n"
        "          TITL  LISTING TEST\n"
        "          RESO 10   3\n"
        "          COMM A, B = C\n"
        "          STOP\n"
        "\n\n\n     Program Storage Limits ---\n\n\n"
        "          MAXSYM=24, MAXH=250, MAXK=250, MAXL=250\n"
        "          MAXCOR= 4, MAXATM=40000, MAXCEN= 50, MAXTYP=20\n"
        "          MAXREF= 150000, MAXRER= 2400000\n"
        "          MAXGRD= 6000000, MAXFFT=24000000\n"
        "          MAXSHL=10, MAXPKS=100000, MAXRPK=40\n"
        "          MAXROW=400, MAXCOL=400, MAXPTS= 1000, MAXCVS= 1000\n"
        "          MAXLVL= 5, MAXLIN= 7\n";
    ASSERT_GE(text.size(), listing.size());
    EXPECT_EQ(text.substr(text.size() - listing.size()), listing);
}

TEST(Run, FatalEndsListTheFailingLineAndReturnOne) {
    Session run;
    EXPECT_EQ(run_lines(run, {"RESO 10 3", "CELL 50", "RESO 8"}), 1);
    EXPECT_NE(run.print_file().find("          CELL 50\n\n\n\n     Program Storage Limits"),
              std::string::npos);
    Session reader;
    EXPECT_EQ(run_lines(reader, {"RESO 1O"}), 1);
    EXPECT_EQ(reader.print_file(), "");  // the number readers end the run at once
}

}  // namespace
}  // namespace zu
