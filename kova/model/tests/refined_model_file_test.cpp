// Tests of the refined-model file of P1PC and GLTF: made at its first model, never emptied when
// no model is written, and what its closing warning says of the models left out.
#include "kova/model/refined_model_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/tests/support/temporary_folder.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;
using foundations::Format;

const Format written("(' P1POPC> Written to -> ', a)");
const Format cannot_open("(' P1POPC> *Fatal* Cannot open ', a)");
const Format cannot_write("(' P1POPC> *Fatal* Cannot write ', a)");
const RefinedModelFileFormats formats{written, cannot_open, cannot_write};

std::string file_text(const fs::path& name) {
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// An atom whose x is too wide for F8.3.
UnfitAtomValue far_atom() {
    UnfitAtomValue unfit;
    unfit.serial = 7;
    unfit.names = {" CA ", "ALA ", "  12"};
    unfit.what = "x coordinate";
    unfit.value = 20000.0f;
    return unfit;
}

// Models written and left out in turn ('W' a model written, 'L' one left out, 'H' an orientation
// that gave no model, whose lines are held): the file holds the models written, with the lines
// held in their place, the announcement comes with the first of them, and the closing warning
// says what the file holds.
TEST(RefinedModelFile, HoldsTheModelsWrittenAndSaysWhichAreLeftOut) {
    struct Case {
        std::string models;
        bool earlier;          // a file is there before
        std::string contents;  // the file afterwards ("-": none)
        std::string closing;   // the closing warning, NAME for the file's name (empty: none)
    };
    const Case cases[] = {
        {"WW", false, "model 1\nmodel 2\n", ""},
        {"WL", false, "model 1\n",
         " P1POPC> *Warning* 1 of 2 models are written to file NAME; the others are left out\n"},
        {"LW", true, "model 2\n",
         " P1POPC> *Warning* 1 of 2 models are written to file NAME; the others are left out\n"},
        {"LL", false, "-", " P1POPC> *Warning* No model is written: file NAME is not made\n"},
        {"LL", true, "earlier\n", " P1POPC> *Warning* No model is written: file NAME is left as it was\n"},
        // No model at all: nothing to say, and the file as it was.
        {"", true, "earlier\n", ""},
        // Orientations without a model (GLTF without a peak) keep their place among the models,
        // but without any model nothing is written. Regression: a file of their lines alone
        // replaced the earlier one, announced as written.
        {"HWH", false, "none 1\nmodel 2\nnone 3\n", ""},
        {"HH", false, "-", " P1POPC> *Warning* No model is written: file NAME is not made\n"},
        {"HH", true, "earlier\n", " P1POPC> *Warning* No model is written: file NAME is left as it was\n"},
        {"HL", true, "earlier\n", " P1POPC> *Warning* No model is written: file NAME is left as it was\n"},
    };
    for (const Case& c : cases) {
        const foundations::testing::TemporaryFolder folder;
        const std::string name = folder.file("out.pdb");
        if (c.earlier) std::ofstream(name) << "earlier\n";
        std::ostringstream terminal;
        {
            RefinedModelFile file(terminal, "P1POPC", name, "out.pdb", "model.pdb", formats);
            for (std::size_t m = 0; m < c.models.size(); ++m) {
                if (c.models[m] == 'W') {
                    file.write("model " + std::to_string(m + 1) + "\n");
                } else if (c.models[m] == 'H') {
                    file.hold("none " + std::to_string(m + 1) + "\n");
                } else {
                    file.leave_out(static_cast<int>(m + 1), far_atom());
                }
            }
            file.close();
        }
        const std::string label = c.models + (c.earlier ? " after an earlier file" : "");
        EXPECT_EQ(fs::exists(name) ? file_text(name) : "-", c.contents) << label;
        const std::string log = terminal.str();
        const std::size_t announced = log.find(" P1POPC> Written to -> out.pdb\n");
        EXPECT_EQ(announced != std::string::npos, c.models.find('W') != std::string::npos) << label << "\n"
                                                                                           << log;
        if (c.models.rfind("LW", 0) == 0) {
            EXPECT_LT(log.find("far from the rest"), announced) << log;
        }
        std::string expected = c.closing;
        if (const std::size_t at = expected.find("NAME"); at != std::string::npos)
            expected.replace(at, 4, name);
        const std::size_t closing = expected.empty() ? std::string::npos : log.find(expected);
        EXPECT_EQ(closing == std::string::npos, expected.empty()) << label << "\n" << log;
        if (!expected.empty()) {
            EXPECT_EQ(closing + expected.size(), log.size()) << label;
        }
    }
}

TEST(RefinedModelFile, AModelLeftOutIsNamedWithWhatToDo) {
    std::ostringstream terminal;
    const foundations::testing::TemporaryFolder folder;
    RefinedModelFile file(terminal, "PCGLTF", folder.file("out.pdb"), "out.pdb", "search.pdb", formats);
    file.leave_out(3, far_atom());
    const std::string log = terminal.str();
    EXPECT_NE(log.find("of the model for RF peak #3: its x coordinate 20000.000 does not fit format"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find(
            "\n PCGLTF> The model is not written to file " + folder.file("out.pdb") +
            "\n PCGLTF> The model file search.pdb places this atom far from the rest of the model: mend the "
            "model file\n"),
        std::string::npos)
        << log;
}

// A fatal end before any model is written (a line search that does not converge) leaves no file
// the check made, and an earlier file as it was.
TEST(RefinedModelFile, AFatalEndBeforeAnyModelLeavesNoFileMade) {
    for (const bool earlier : {false, true}) {
        const foundations::testing::TemporaryFolder folder;
        const std::string name = folder.file("out.pdb");
        if (earlier) std::ofstream(name) << "earlier\n";
        std::ostringstream terminal;
        try {
            RefinedModelFile file(terminal, "P1POPC", name, "out.pdb", "model.pdb", formats);
            EXPECT_TRUE(fs::exists(name));
            foundations::raise_fatal(foundations::FatalKind::terminate,
                                     {" DBRENT> *Fatal* Too many iterations"});
        } catch (const foundations::FatalError&) {
        }
        EXPECT_EQ(fs::exists(name), earlier);
        if (earlier) {
            EXPECT_EQ(file_text(name), "earlier\n");
        }
    }
}

TEST(RefinedModelFile, ANameThatCannotBeWrittenEndsTheRunAtOnce) {
    const foundations::testing::TemporaryFolder folder;
    std::ostringstream terminal;
    try {
        RefinedModelFile file(terminal, "P1POPC", folder.file("none/out.pdb"), "none/out.pdb", "model.pdb",
                              formats);
        ADD_FAILURE() << "no fatal end";
    } catch (const foundations::FatalError& error) {
        EXPECT_EQ(error.lines(), (std::vector<std::string>{" P1POPC> *Fatal* Cannot open none/out.pdb"}));
    }
    EXPECT_FALSE(fs::exists(folder.path() / "none"));
}

}  // namespace
}  // namespace kova
