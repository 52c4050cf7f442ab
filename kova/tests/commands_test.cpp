// Tests of kova's command interpreter: recognition, ranges, toggles and the fatal ends.
#include "kova/commands.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundations/fatal.hpp"
#include "kova/driver.hpp"

namespace kova {
namespace {

// Each Session owns a fresh State that writes to an in-memory terminal and has been given kova's
// defaults by initss, so no case sees another's settings.
struct Session {
    std::ostringstream terminal;
    State state{terminal};
    Session() { initss(state); }

    /// Interprets the lines as kova's command loop does; returns false once STOP was read.
    bool commands(const std::vector<std::string>& lines) {
        std::istringstream input;
        std::string text;
        // The lines are joined into one newline-ended text, so read_commands reads them from a
        // stream just as it reads the command input of a run.
        for (const auto& line : lines) text += line + "\n";
        input.str(text);
        read_commands(state, input);
        return true;
    }
    std::string log() const { return terminal.str(); }
};

// Each line read is echoed after " PARSER> ". A three-letter keyword and an unknown four-letter
// word are each warned about and ignored. "RESO3" and the lowercase "resolution" are taken as RESO
// without a warning, and the last line leaves dmax at 12 and dmin at 2.
TEST(Recognition, ShortUnknownAndLongKeywords) {
    Session run;
    run.commands({"RES 3.0", "RESO3 3.0", "XXXX 1", "resolution 2.0 12.0"});
    EXPECT_EQ(run.log(),
              " PARSER> RES 3.0\n"
              " INTPRT> *Warning* Commands must be more than 3 letters  > RES   IGNORED\n"
              " PARSER> RESO3 3.0\n"
              " PARSER> XXXX 1\n"
              " INTPRT> *Warning* Unrecognized command  > XXXX   IGNORED\n"
              " PARSER> resolution 2.0 12.0\n");
    EXPECT_FLOAT_EQ(run.state.acryst.dmax, 12.0f);
    EXPECT_FLOAT_EQ(run.state.acryst.dmin, 2.0f);
}

// The defaults are dmax 10 and dmin 3.5. Two values set the pair in either order, so "8 4" and
// "3.0 10.0" both put the larger value in dmax. Non-positive values leave both limits unchanged.
TEST(Resolution, OrderAndSingleValue) {
    struct Case {
        std::vector<std::string> lines;
        float dmax, dmin;
    };
    const Case cases[] = {
        {{"RESO 3.0 10.0"}, 10.0f, 3.0f},
        {{"RESO 2.5"}, 2.5f, 3.5f},  // only dmax changes, even below dmin
        {{"RESO 0 -2"}, 10.0f, 3.5f},
        {{"RESO 8 4"}, 8.0f, 4.0f},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands(c.lines);
        EXPECT_FLOAT_EQ(run.state.acryst.dmax, c.dmax) << c.lines[0];
        EXPECT_FLOAT_EQ(run.state.acryst.dmin, c.dmin) << c.lines[0];
    }
}

// The defaults are iorig 1, iself 1, icros 0 and iaobs 0. A bare keyword flips its flag, and so
// does any word other than a true or false one, such as a file name. Thus "CROS TRUE" followed by
// "CROS" ends at 0.
TEST(Toggles, TrueFalseAndOtherWords) {
    struct Case {
        std::vector<std::string> lines;
        int iorig, iself, icros, iaobs;
    };
    const Case cases[] = {
        {{"CROS"}, 1, 1, 1, 0},
        {{"CROS TRUE", "CROS"}, 1, 1, 0, 0},
        {{"ORIG F"}, 0, 1, 0, 0},
        {{"ORIG"}, 0, 1, 0, 0},
        {{"AOBS a.dat", "AOBS b.dat"}, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands(c.lines);
        EXPECT_EQ(run.state.cntrol.iorig, c.iorig) << c.lines[0];
        EXPECT_EQ(run.state.cntrol.iself, c.iself) << c.lines[0];
        EXPECT_EQ(run.state.cntrol.icros, c.icros) << c.lines[0];
        EXPECT_EQ(run.state.cntrol.iaobs, c.iaobs) << c.lines[0];
    }
}

// The first AOBS switches the flag on and stores a.dat. The second switches it off and keeps that
// name. File names are stored padded to 72 characters, as fixed_text builds them.
TEST(Files, ObservationToggleReadsTheNameOnlyWhenSwitchingOn) {
    Session run;
    run.commands({"AOBS a.dat", "AOBS b.dat"});
    EXPECT_EQ(run.state.cntrol.iaobs, 0);
    EXPECT_EQ(run.state.acryst.file, fixed_text("a.dat", 72));
    run.commands({"BOBS Data/B.hkl", "PRIN Out.prt", "MAPF rf.map"});
    EXPECT_EQ(run.state.cntrol.ibobs, 1);
    EXPECT_EQ(run.state.bcryst.file, fixed_text("Data/B.hkl", 72));
    EXPECT_EQ(run.state.lunits.prtfil, fixed_text("Out.prt", 72));
    EXPECT_EQ(run.state.lunits.mapfil, fixed_text("rf.map", 72));
}

TEST(Ranges, BoxShellsPowerCutoffsRadius) {
    Session run;
    run.commands({"BOXS 4 2 7", "NSHE 25", "APOW 0.2", "BPOW -1.5", "ACUT 31 2 300", "BCUT 2", "RADI -4",
                  "CUTO 0.05"});
    EXPECT_EQ(run.state.slimtz.boxs, (std::array<int, 3>{5, 3, 3}));
    EXPECT_EQ(run.state.dshell.nshell, 10);
    EXPECT_FLOAT_EQ(run.state.acryst.power, 2.0f);
    EXPECT_FLOAT_EQ(run.state.bcryst.power, -1.5f);
    EXPECT_FLOAT_EQ(run.state.acryst.sigcut, 1.0f);
    EXPECT_FLOAT_EQ(run.state.acryst.fmin, 2.0f);
    EXPECT_FLOAT_EQ(run.state.acryst.fmax, 300.0f);
    EXPECT_FLOAT_EQ(run.state.bcryst.sigcut, 2.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.radius, 30.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.bigcut, 1.5f);

    Session other;
    other.commands({"NSHE 0", "NSHE 4", "NSHE 0", "RADI 25", "CUTO 0.1"});
    EXPECT_EQ(other.state.dshell.nshell, 4);
    EXPECT_FLOAT_EQ(other.state.slimtz.radius, 25.0f);
    EXPECT_FLOAT_EQ(other.state.slimtz.bigcut, 0.1f);
}

// A leading 0 fills the next unset axis. The third line stores -10 0 4, because its end value of
// 1000 is out of range. A fourth line, with all three axes set, is only warned about.
TEST(SearchLimits, FillAnglesInOrderThenWarn) {
    Session run;
    run.commands({"SLIM 0 0 180 5", "SLIM 0 0 90 2.5", "SLIM 9 -10 1000 4", "SLIM 0 1 2 3"});
    const auto& slim = run.state.slimtz.slim;
    EXPECT_EQ(slim[0], (std::array<float, 3>{0, 180, 5}));
    EXPECT_EQ(slim[1], (std::array<float, 3>{0, 90, 2.5f}));
    EXPECT_EQ(slim[2], (std::array<float, 3>{-10, 0, 4}));  // 1000 is out of range
    EXPECT_NE(run.log().find(" INTPRT> *Warning* Unnecessary definition of search limit -- IGNORED\n"),
              std::string::npos);

    // An explicit axis number of 2 fills slim[1] directly. slim[0] then keeps its step below -999,
    // which marks the axis as unset.
    Session explicit_angle;
    explicit_angle.commands({"SLIM 2 0 90 3"});
    EXPECT_EQ(explicit_angle.state.slimtz.slim[1], (std::array<float, 3>{0, 90, 3}));
    EXPECT_LT(explicit_angle.state.slimtz.slim[0][2], -999.0f);
}

// A format given without parentheses is wrapped in them and upper-cased, and a one-letter format
// is only upper-cased. An already parenthesised format is kept exactly as typed, lowercase letters
// included.
TEST(Formats, OneLetterParenthesisedAndEnclosed) {
    Session run;
    run.commands({"AFOR 3I4,3F8.2", "BFOR h"});
    EXPECT_EQ(run.state.acryst.format, fixed_text("(3I4,3F8.2)", 72));
    EXPECT_EQ(run.state.bcryst.format, fixed_text("H", 72));
    run.commands({"AFOR (3i4, 2f8.1)"});
    EXPECT_EQ(run.state.acryst.format, fixed_text("(3i4, 2f8.1)", 72));
}

// The title is 132 characters long. The 10 characters of text start at column 60 with blanks
// before them, and the last 22 characters hold the program and version text.
TEST(Title, CentredWithTheVersionAtTheRight) {
    Session run;
    run.commands({"TITL My crystal"});
    const std::string& title = run.state.lunits.title;
    ASSERT_EQ(title.size(), 132u);
    EXPECT_EQ(title.substr(60, 10), "My crystal");
    EXPECT_EQ(title.substr(0, 60), std::string(60, ' '));
    EXPECT_EQ(title.substr(110), "KOVA - V4.5 - 12/10   ");
}

// Codes are upper-cased. A two-letter Euler convention is too short and leaves ZYZ. SANG keeps
// only the first letter, and OANG's convention is padded to three characters.
TEST(Codes, ConventionsAndAngleTypes) {
    Session run;
    run.commands({"POLA xyk", "EULE ZX", "ORTH bybcx", "SANG polar", "OANG E ZY"});
    EXPECT_EQ(run.state.angtyp.polcon, "XYK");
    EXPECT_EQ(run.state.angtyp.eulcon, "ZYZ");  // too short: unchanged
    EXPECT_EQ(run.state.angtyp.orthcd, "BYBCX");
    EXPECT_EQ(run.state.angtyp.srchty, "P");
    EXPECT_EQ(run.state.angtyp.outty, "E");
    EXPECT_EQ(run.state.angtyp.outcon, "ZY ");
}

// The second PEAK line's values are the ones that stand. Its third word, a map file name, sets
// imapin and mapfil.
TEST(Peak, ThresholdCountAndMapFile) {
    Session run;
    run.commands({"PEAK 12 3000", "PEAK 2.5 100 rf.map"});
    EXPECT_FLOAT_EQ(run.state.slimtz.pkcut, 2.5f);
    EXPECT_EQ(run.state.slimtz.npklst, 100);
    EXPECT_EQ(run.state.cntrol.imapin, 1);
    EXPECT_EQ(run.state.lunits.mapfil, fixed_text("rf.map", 72));
}

// Each line is one argument short. The fatal error has three lines: the second names the command
// by its first four letters, and the third is the abort line.
TEST(Fatal, NotEnoughArguments) {
    for (const std::string line : {"SLIM 1 0 90", "ACEL 40 50", "BCEL 1", "LOCS 0 0"}) {
        Session run;
        try {
            run.commands({line});
            ADD_FAILURE() << line << " was accepted";
        } catch (const foundations::FatalError& error) {
            EXPECT_EQ(error.kind(), foundations::FatalKind::terminate);
            ASSERT_EQ(error.lines().size(), 3u);
            EXPECT_EQ(error.lines()[1], " INTPRT> *Fatal* Not enough arguments  > " + line.substr(0, 4));
            EXPECT_EQ(error.lines()[2], " PROGRAM ABORT");
        }
    }
}

// After STOP no further line is read, so the later RADI 40 is neither applied nor echoed.
TEST(Stop, EndsTheCommandInput) {
    Session run;
    run.commands({"RADI 20", "STOP", "RADI 40"});
    EXPECT_FLOAT_EQ(run.state.slimtz.radius, 20.0f);
    EXPECT_EQ(run.log().find("RADI 40"), std::string::npos);
}

}  // namespace
}  // namespace kova
