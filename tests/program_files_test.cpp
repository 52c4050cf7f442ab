// The built programs with files that fail them: every output pointed at a file that refuses every
// write (/dev/full, named on the command that names the output, or a link of the output's fixed
// name to it) ends with its message and status 1 (a map file with the map writer's warning, the
// run going on to its listings; so does a map too wide for the file); never with a silent
// "Program finished successfully.". A refined-model file whose every model is left out is not
// written at all, an earlier one left as it was. Every input
// named as a folder or as a path through a regular file ends with its reader's open failure, never
// read as empty; so does standard input that cannot be read.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& name) {
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string finished = "Program finished successfully.";

/// A crystal A box of the model against the P212121 crystal made from it, on a 30-degree grid.
const std::string kova_cross =
    "CROS T\nACEL 80 80 80 90 90 90\nASYM P1\nAOBS box.hkl\nAFOR (3I4, 2F8.2)\n"
    "BCEL 60 70 80 90 90 90\nBSYM P212121\nBOBS p212121.hkl\nBFOR (3I4, 2F8.2)\nRESO 10 4\nRADI 25\n"
    "SLIM 1 0 355 30\nSLIM 2 0 180 30\nSLIM 3 0 355 30\nPEAK 3 10\n";
const std::vector<std::pair<std::string, std::string>> kova_cross_data{
    {KOVA_TEST_DATA "/1cbs_model_p1box.hkl", "box.hkl"}, {KOVA_TEST_DATA "/p212121_1mol.hkl", "p212121.hkl"}};

/// The same box against two copies related by a two-fold, around the true orientation, for GLTF.
const std::string kova_gltf =
    "CROS T\nACEL 80 80 80 90 90 90\nASYM P1\nAOBS box.hkl\nAFOR (3I4, 2F8.2)\n"
    "BCEL 90 100 110 90 90 90\nBSYM P1\nBOBS crystal.hkl\nBFOR (3I4, 2F8.2)\nRESO 10 4\nRADI 25\nEULE ZYZ\n"
    "LOCS 0.75 0.4330127 0.5 2 V\nSLIM 1 10 30 10\nSLIM 2 40 60 10\nSLIM 3 100 120 10\nPEAK 1 10\n"
    "GLTF RFPE 1\n";
const std::vector<std::pair<std::string, std::string>> kova_gltf_data{
    {KOVA_TEST_DATA "/1cbs_model_p1box.hkl", "box.hkl"},
    {KOVA_TEST_DATA "/gltf_p1_twofold.hkl", "crystal.hkl"},
    {KOVA_TEST_DATA "/p212121_1mol_model.pdb", "model.pdb"}};

/// One P212121 crystal with its search model in place (zu).
const std::string zu_crystal =
    "CELL 60 70 80\nSYMM 19\nRESO 10 4\nFOBS obs.hkl\nCOOR FO PDB\nCOOR IN model.pdb\nCOOR FL R\n";
const std::vector<std::pair<std::string, std::string>> zu_crystal_data{
    {ZU_TEST_DATA "/p212121_1mol.hkl", "obs.hkl"}, {ZU_TEST_DATA "/p212121_1mol_model.pdb", "model.pdb"}};
const std::string zu_grid = "SIZE -1\nSLIM 1 0 0.5 0.1\nSLIM 2 0 0.5 0.1\nSLIM 3 0 0.5 0.1\nFUNC F1F1\n";

struct Outcome {
    int status = -1;
    std::string out;
    std::string error;
    std::string print;  // the print file, kova's or zu's default one
};

struct Job {
    std::string program;
    std::string commands;
    std::vector<std::pair<std::string, std::string>> data;  // source, name in the run folder
};

/// Runs `job` in a new folder `folder` after `prepare` has made its special files there; the
/// terminal log goes to /dev/full when `log_lost`.
template <class Prepare>
Outcome run(const Job& job, const fs::path& folder, bool log_lost, Prepare prepare) {
    fs::create_directory(folder);
    for (const auto& [source, name] : job.data) fs::copy_file(source, folder / name);
    std::ofstream(folder / "job.com") << job.commands << "STOP\n";
    prepare(folder);
    const std::string log = log_lost ? "/dev/full" : "out.txt";
    const std::string command = "cd '" + folder.string() + "' && '" + job.program + "' < job.com > " + log +
                                " 2> error.txt";
    const int raw = std::system(command.c_str());
    Outcome result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = file_text(folder / "out.txt");
    result.error = file_text(folder / "error.txt");
    // A print file linked to /dev/full is no file to read.
    for (const char* name : {"kova.prt", "zu.prt"}) {
        if (fs::is_regular_file(folder / name)) result.print += file_text(folder / name);
    }
    return result;
}

TEST(ProgramFiles, OutputsThatRefuseEveryWrite) {
    struct Case {
        std::string label;
        Job job;
        std::vector<std::string> full;  // names linked to /dev/full in the run folder
        std::string message;            // a line, or the start of one, the run writes
        int status;
        bool log_lost = false;          // the terminal log itself goes to /dev/full
        std::string listing = {};       // a text the print file still holds after a warning
        std::string not_listed = {};    // a text the print file must not hold
    };
    const std::string kova = KOVA_PROGRAM, zu = ZU_PROGRAM;
    const std::string p1pc = [] {
        std::string job = kova_cross;
        for (const char* axis : {"1 0 355", "2 0 180", "3 0 355"})
            job.replace(job.find(std::string(axis) + " 30"), std::string(axis).size() + 3, std::string(axis) + " 20");
        job.replace(job.find("PEAK 3 10"), 9, "PEAK 1 10");
        return job + "COOR IN model.pdb\nP1PC 1\n";
    }();
    // A grid of 201 phi values (one more than kova's map file holds across) and 401 x values
    // (one more than zu's).
    const std::string kova_wide = [] {
        std::string job = kova_cross;
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"SLIM 1 0 355 30", "SLIM 1 0 200 1"},
                                       {"SLIM 2 0 180 30", "SLIM 2 0 30 30"}, {"SLIM 3 0 355 30", "SLIM 3 0 30 30"}})
            job.replace(job.find(from), from.size(), to);
        return job + "MAPF wide.map\n";
    }();
    const std::string zu_wide = "SIZE -1\nSLIM 1 0 1 0.0025\nSLIM 2 0 0 0.1\nSLIM 3 0 0 0.1\nFUNC F1F1\nMAPF wide.map\n";
    auto with_model = kova_cross_data;
    with_model.emplace_back(KOVA_TEST_DATA "/p212121_1mol_model.pdb", "model.pdb");
    const Case cases[] = {
        {"kova print file", {kova, kova_cross + "PRIN /dev/full\n", kova_cross_data}, {},
         " KOVA  > *Fatal* Error writing print file /dev/full", 1},
        {"kova default print file", {kova, kova_cross, kova_cross_data}, {"kova.prt"},
         " KOVA  > *Fatal* Error writing print file kova.prt", 1},
        // A map file lost: the warning and the listings, then status 1 (later jobs read the map).
        {"kova map file", {kova, kova_cross + "MAPF /dev/full\n", kova_cross_data}, {},
         " MAPOUT> *Warning* Error Writing map file : /dev/full", 1, false, "Search Function Map Peak Search --"},
        {"kova map file in no folder", {kova, kova_cross + "MAPF no_such_folder/cross.map\n", kova_cross_data}, {},
         " MAPOUT> *Warning* Error Opening map file : no_such_folder/cross.map", 1, false,
         "Search Function Map Peak Search --"},
        {"kova map too wide", {kova, kova_wide, kova_cross_data}, {},
         " MAPOUT> *Warning* Too many points across the page [ 201]. Map will not be output", 1, false,
         // The print file says so too. Regression: it said the values were written to the file.
         "     The search function values are not written to file : wide.map\n"
         "     (see the MAPOUT warning on the terminal)\n",
         "values are written to"},
        {"kova contour plot", {kova, kova_cross + "CNTF /dev/full\nCNTL 1 5 1\n", kova_cross_data}, {},
         " CONTUR> *Fatal* Error Writing PostScript file /dev/full", 1},
        {"kova terminal log", {kova, kova_cross, kova_cross_data}, {},
         " KOVA  > *Fatal* Error writing the terminal log on standard output", 1, true},
        {"kova P1PC models", {kova, p1pc, with_model}, {"rigid.pdb"},
         " P1POPC> *Fatal* Error writing output atomic coordinate file rigid.pdb", 1},
        {"kova GLTF models", {kova, kova_gltf + "COOR IN model.pdb\n", kova_gltf_data}, {"rigid.pdb"},
         " PCGLTF> *Fatal* Error writing output coordinate file rigid.pdb", 1},
        {"kova TFUN coefficients",
         {kova,
          "ACEL 60 64 72 90 90 90\nASYM P1\nRESO 10 4\nRADI 25\nAOBS p1.hkl\nAFOR (3I4, 3F8.2)\nSANG P\n"
          "POLA XZK\nTFUN 1 0 0 180\nPEAK 3 12\n",
          {{KOVA_TEST_DATA "/tfun_p1_twofold.hkl", "p1.hkl"}}},
         {"tfun1.dat"},
         " TFUNC1> *Fatal* Error writing file tfun1.dat",
         1},
        {"kova stereogram",
         {kova,
          "ACEL 60 80 70 90 100 90\nASYM P21\nRESO 10 4\nRADI 25\nAOBS ncs.hkl\nAFOR (3I4, 2F8.2)\n"
          "LOCS 0 0 180 2\nLOCR 30 60 0 E\n",
          {{KOVA_TEST_DATA "/p21_2mol_ncs2.hkl", "ncs.hkl"}}},
         {"stereo.ps"},
         " LOCPLT> *Fatal* Error Writing PostScript file stereo.ps",
         1},
        {"zu print file", {zu, "PRIN /dev/full\n" + zu_crystal + zu_grid, zu_crystal_data}, {},
         " ZUMAIN> *Fatal* Error writing print file /dev/full", 1},
        {"zu default print file", {zu, "PRIN\n" + zu_crystal + zu_grid, zu_crystal_data}, {"zu.prt"},
         " ZUMAIN> *Fatal* Error writing print file zu.prt", 1},
        {"zu structure factors", {zu, zu_crystal + "FUNC SFCA\n", zu_crystal_data}, {"fcalc.dat"},
         " NEWOBS> *Fatal* Error writing file fcalc.dat", 1},
        {"zu coordinate file", {zu, zu_crystal + "COOR OU /dev/full\nFUNC SFCA\n", zu_crystal_data}, {},
         " ATMOUT> *Fatal* Error writing coordinate file /dev/full", 1},
        // A coordinate file not written: the warning and the listings, then status 1 (the file may be
        // the job's only product). Regression: COOR OU wrote a file of asterisks, or none, with status 0.
        {"zu coordinate file too wide for its layout",
         {zu, zu_crystal + "COOR TR 20000 0 0\nCOOR OU far.pdb\nFUNC SFCA\n", zu_crystal_data}, {},
         " ATMOUT> *Warning* Atom     1 (N PRO 1): its x coordinate does not fit format", 1, false,
         "Distribution for the hkl EEE reflections"},
        {"zu coordinate file of an empty molecule",
         {zu, "COOR OU none.pdb\n" + zu_crystal + "FUNC SFCA\n", zu_crystal_data}, {},
         " ATMOUT> *Warning* Molecule #1 has no atoms: coordinate file none.pdb not written", 1, false, "Distribution for the hkl EEE reflections"},
        {"zu POPC coefficients", {zu, zu_crystal + "FUNC POPC\n", zu_crystal_data}, {"popc.dat"},
         " ZUMAIN> *Fatal* The coefficient file popc.dat", 1},
        {"zu map file in no folder", {zu, zu_crystal + zu_grid + "MAPF no_such_folder/grid.map\n", zu_crystal_data},
         {}, " MAPOUT> *Warning* Error Opening file : no_such_folder/grid.map", 1, false, "Listing of the top"},
        {"zu map too wide", {zu, "PRIN\n" + zu_crystal + zu_wide, zu_crystal_data}, {},
         " MAPOUT> *Warning* Too many points across the page [ 401]. Map will not be output", 1, false,
         "     The function values are not written to file : wide.map\n"
         "     (see the MAPOUT warning on the terminal)\n",
         "values are written to"},
        {"zu map file", {zu, "PRIN\n" + zu_crystal + zu_grid + "MAPF /dev/full\n", zu_crystal_data},
         {}, " MAPOUT> *Warning* Error Writing file : /dev/full", 1, false,
         "     The function values are not written to file : /dev/full\n", "values are written to"},
        {"zu contour plot", {zu, zu_crystal + zu_grid + "CNTF /dev/full\n", zu_crystal_data}, {},
         " CONTUR> *Fatal* Error Writing PostScript file /dev/full", 1},
        {"zu terminal log", {zu, zu_crystal + zu_grid, zu_crystal_data}, {},
         " ZUMAIN> *Fatal* Error writing the terminal log on standard output", 1, true},
        // The calculator's log is all it makes. Regression: merido > /dev/full ended with status 0.
        {"merido terminal log", {MERIDO_PROGRAM, "AI 1 2 3\n", {}}, {},
         " MERIDO> *Fatal* Error writing the terminal log on standard output", 1, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Outcome r = run(c.job, "run" + std::to_string(++n), c.log_lost, [&c](const fs::path& folder) {
            for (const std::string& name : c.full) fs::create_symlink("/dev/full", folder / name);
        });
        EXPECT_EQ(r.status, c.status) << c.label << "\n" << r.out;
        const std::string& log = c.log_lost ? r.error : r.out;
        EXPECT_NE(("\n" + log).find("\n" + c.message), std::string::npos) << c.label << "\n" << log;
        // A failed write never passes for success; after a warning the listings stand.
        EXPECT_EQ(r.out.find(finished), std::string::npos) << c.label << "\n" << r.out;
        if (!c.listing.empty()) {
            EXPECT_NE(r.print.find(c.listing), std::string::npos) << c.label << "\n" << r.print;
        }
        if (!c.not_listed.empty()) {
            EXPECT_EQ(r.print.find(c.not_listed), std::string::npos) << c.label << "\n" << r.print;
        }
    }
}

// A refined-model file whose every model is left out (an atom 20000 A from the others, which
// F8.3 cannot hold) is not written: an earlier one is left as it was, the terminal says so and the
// run ends with status 1, as zu's COOR OU does. Regression: rigid.pdb was emptied.
TEST(ProgramFiles, RefinedModelFilesWhoseEveryModelIsLeftOutAreLeftAsTheyWere) {
    struct Case {
        std::string label;
        Job job;
        std::string message;
    };
    const std::string kova = KOVA_PROGRAM;
    auto with_model = kova_cross_data;
    with_model.emplace_back(KOVA_TEST_DATA "/p212121_1mol_model.pdb", "model.pdb");
    std::string p1pc = kova_cross;
    p1pc.replace(p1pc.find("PEAK 3 10"), 9, "PEAK 1 10");
    const Case cases[] = {
        {"kova P1PC", {kova, p1pc + "COOR IN model.pdb\nP1PC 1\n", with_model},
         " P1POPC> *Warning* No model is written: file rigid.pdb is left as it was"},
        {"kova GLTF", {kova, kova_gltf + "COOR IN model.pdb\n", kova_gltf_data},
         " PCGLTF> *Warning* No model is written: file rigid.pdb is left as it was"},
    };
    const std::string earlier = "REMARK an earlier run's models\nTER\n";
    int n = 0;
    for (const Case& c : cases) {
        const fs::path folder = "models" + std::to_string(++n);
        const Outcome r = run(c.job, folder, false, [&earlier](const fs::path& in) {
            std::ofstream(in / "model.pdb", std::ios::app)
                << "HETATM 9999  O   HOH W   1    20000.00   0.000   0.000  1.00 30.00           O\n";
            std::ofstream(in / "rigid.pdb") << earlier;
        });
        EXPECT_EQ(r.status, 1) << c.label << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message + "\n"), std::string::npos) << c.label << "\n" << r.out;
        EXPECT_EQ(r.out.find(finished), std::string::npos) << c.label;
        EXPECT_EQ(file_text(folder / "rigid.pdb"), earlier) << c.label;
    }
}

TEST(ProgramFiles, InputsThatCannotBeRead) {
    struct Case {
        std::string label;
        Job job;          // "NAME" in its commands stands for the input that cannot be read
        std::string message;  // the line, or its start, the run writes, "NAME" again for the name
        int status;
    };
    const std::string kova = KOVA_PROGRAM, zu = ZU_PROGRAM;
    auto with = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string zu_rf = zu_crystal + "FUNC RFPE\nFUNC RFFI peaks.rf\n";
    const Case cases[] = {
        {"kova crystal A", {kova, with(kova_cross, "AOBS box.hkl", "AOBS NAME"), kova_cross_data},
         " FOBSIN> *Fatal* Error opening A crystal reflection file NAME", 1},
        {"kova crystal B", {kova, with(kova_cross, "BOBS p212121.hkl", "BOBS NAME"), kova_cross_data},
         " BOBSIN> *Fatal* Error opening reflection file NAME", 1},
        {"kova crystal C", {kova, kova_cross + "CXTA CELL 60 70 80 90 90 90\nCXTA BTOC 10 20 30\nCXTA FOBS NAME\n", kova_cross_data},
         " COBSIN> *Fatal* Error opening reflection file NAME", 1},
        {"kova map file", {kova, "PEAK 3 10 NAME\n", {}}, " MAPINP> *Fatal* Error opening map file NAME", 1},
        {"kova model file", {kova, kova_gltf + "COOR IN NAME\n", kova_gltf_data},
         " ATMINP> *Fatal* Error opening input atomic coordinate file NAME", 1},
        // The PELO message shows the name as kept, upper case in eight characters.
        {"kova PELO map", {kova, "SLIM 1 0 40 10\nSLIM 2 0 40 10\nSLIM 3 0 40 10\nPELO NAME 1234 567\n", {}},
         " PELOIN> *Fatal* Error opening PELO file ", 1},
        {"zu observed reflections", {zu, with(zu_crystal, "FOBS obs.hkl", "FOBS NAME") + zu_grid, zu_crystal_data},
         " FOBSIN> *Fatal* Error opening reflection file NAME", 1},
        {"zu coordinate file", {zu, with(zu_crystal, "COOR IN model.pdb", "COOR IN NAME") + zu_grid, zu_crystal_data},
         " ATMINP> *Fatal* Cannot open coordinate file NAME", 1},
        {"zu map file", {zu, "PEAK 2 20 NAME\n", {}}, " MAPINP> *Warning* Error opening map file NAME", 1},
        {"zu rotation-function file", {zu, with(zu_rf, "peaks.rf", "NAME"), zu_crystal_data},
         " RFTFUN> *Fatal* Error opening file containing RF information NAME", 1},
        {"zu difference coefficients", {zu, zu_rf + "FUNC DIFF NAME\n", zu_crystal_data},
         " DIFINP> *Fatal* Error opening difference coefficient file NAME", 1},
        {"zu calculated terms",
         {zu, "CELL 30 35 40 90 100 90\nSYMM P21\nRESO 10 4\nCOOR FC NAME\nCOOR FL T\nFUNC SFCA\n", {}},
         " SFREAD> *Fatal* Error opening molecule # 1 reflection file > NAME", 1},
    };
    // A folder, and a path through a regular file: both fail for root too, unlike a file
    // without read permission.
    const std::string names[] = {"folder", "plain.txt/inner"};
    int n = 0;
    for (const Case& c : cases) {
        for (const std::string& name : names) {
            const std::string label = c.label + " [" + name + "]";
            Job job = c.job;
            while (job.commands.find("NAME") != std::string::npos) job.commands = with(job.commands, "NAME", name);
            const Outcome r = run(job, "run" + std::to_string(++n), false, [](const fs::path& folder) {
                fs::create_directory(folder / "folder");
                std::ofstream(folder / "plain.txt") << "a regular file\n";
            });
            EXPECT_EQ(r.status, c.status) << label << "\n" << r.out;
            std::string message = c.message;
            if (message.find("NAME") != std::string::npos) message = with(message, "NAME", name);
            EXPECT_NE(r.out.find(message), std::string::npos) << label << "\n" << r.out;
            EXPECT_EQ(r.out.find("No reflections available"), std::string::npos) << label;
            EXPECT_EQ(r.out.find(finished), std::string::npos) << label;
        }
    }
}

// Standard input that cannot be read (a folder) is a read error, never an empty command file: a
// fatal end with status 1 in every program. Regression: the programs ran on no commands, kova and
// zu to their normal end, merido with its farewell and status 0. The line before the message is
// laid out as each program's fatal messages are: kova's empty line, none in zu (which wrote one),
// and the end of merido's prompt.
TEST(ProgramFiles, StandardInputThatCannotBeRead) {
    struct Case {
        std::string program;
        std::string message;  // with the end of the line before
    };
    const Case cases[] = {
        {KOVA_PROGRAM, " KOVA  > \n\n KOVA  > *Fatal* Error reading the commands from standard input"},
        {ZU_PROGRAM, " ZUMAIN> \n ZUMAIN> *Fatal* Error reading the commands from standard input"},
        {MERIDO_PROGRAM, " MERIDO> \n MERIDO> *Fatal* Error reading the commands from standard input"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path folder = "input" + std::to_string(++n);
        fs::create_directories(folder / "commands");
        const std::string command =
            "cd '" + folder.string() + "' && '" + c.program + "' < commands > out.txt 2> error.txt";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.program;
        EXPECT_EQ(WEXITSTATUS(raw), 1) << c.program;
        const std::string out = file_text(folder / "out.txt");
        EXPECT_NE(out.find(c.message + "\n PROGRAM ABORT\n"), std::string::npos) << c.program << "\n" << out;
        EXPECT_EQ(out.find(finished), std::string::npos) << c.program;
        EXPECT_EQ(out.find("Bye!"), std::string::npos) << c.program;
        EXPECT_EQ(file_text(folder / "error.txt"), "") << c.program;
    }
}

}  // namespace
