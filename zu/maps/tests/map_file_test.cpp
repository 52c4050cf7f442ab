// Tests of zu's translation-function map file: values as written, write-read-write identity,
// widths, the records replayed, and crafted files that must be refused.
#include "zu/maps/map_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "zu/driver.hpp"
#include "zu/maps/map_report.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::fatal_lines;
using testing::Session;

std::string file_text(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void write_text(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

/// A run in P212121 with a grid of n1 x n2 x n3 points from 0 to 0.5 along each axis, writing its
/// maps to `name` in its folder.
void set_up_writer(Session& run, const std::array<int, 3>& n, const std::string& name) {
    run.commands({"TITL map file test", "CELL 50 60 70 90 90 90", "SYMM P212121", "SIZE 25", "FUNC DCUT 3.5 6 2",
                  "RESO 20 4", "FREJ 1.5 2 900", "MAPF " + (run.folder / name).string()});
    spgsym(run.state);
    for (std::size_t a = 0; a < 3; ++a) {
        run.state.slimtz.ngrid[a] = n[a];
        run.state.slimtz.slim[a] = {0.0f, 0.5f, n[a] > 1 ? 0.5f / static_cast<real>(n[a] - 1) : 0.0f};
    }
    run.state.obsdat.nrefin = 1234;
}

/// A grid map (four values per point) with `values` in slot f.
std::vector<real> grid_map(const std::vector<real>& values, int f) {
    std::vector<real> map(4 * values.size(), 3.0f);
    for (std::size_t p = 0; p < values.size(); ++p) map[4 * p + static_cast<std::size_t>(f - 1)] = values[p];
    return map;
}

/// A fresh run that reads `path` back as PEAK with a file name does.
std::optional<MapFileContents> read_back(Session& run, const std::filesystem::path& path) {
    run.commands({"PEAK 2 20 " + path.string()});
    spgsym(run.state);
    return mapinp(run.state);
}

TEST(MapFileValue, RoundingMarkersAndClamping) {
    struct Case {
        int ifun;
        real value;
        real scale;
        int written;
    };
    const Case cases[] = {
        {1, 0.4567f, 1.0f, 5},     {1, -0.05f, 1.0f, -1},     {1, 0.05f, 1.0f, 1},
        {1, -1.0e20f, 1.0f, -999}, {3, -1.0e16f, 1.0f, -999}, {2, -1.0e10f, 1.0f, -998},
        {4, -2.0e5f, 1.0f, -998},  {1, -5000.0f, 1.0f, -997},  // a cut-off value never reads back as a marker
        {1, 1500.0f, 1.0f, 9999},  {5, 0.25f, 2.0f, 5},       {6, 50.0f, 2.0f, 1000},
        {7, -600.0f, 1.0f, -997},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map_file_value(c.ifun, c.value, c.scale), c.written) << c.ifun << " " << c.value;
    }
}

TEST(MapFile, WriteReadWriteGivesTheSameFile) {
    Session writer;
    set_up_writer(writer, {3, 4, 2}, "first.map");
    std::vector<real> values;
    for (int p = 0; p < 24; ++p) values.push_back(0.01f * static_cast<real>(p * p) - 1.3f);
    values[5] = -1.0e20f;   // packing
    values[7] = -1.0e10f;   // cut-off
    values[0] = 0.4567f;
    const std::vector<real> map = grid_map(values, 2);
    ASSERT_TRUE(output(writer.state, 2, map));
    writer.state.map_unit.close();
    const std::string first = file_text(writer.folder / "first.map");
    EXPECT_NE(writer.print_file().find("     The function values are written to file : " +
                                       (writer.folder / "first.map").string()),
              std::string::npos);

    Session reader;
    const auto contents = read_back(reader, writer.folder / "first.map");
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->function, 2);
    EXPECT_EQ(reader.state.cntrol.f2f2, 1);
    ASSERT_EQ(contents->result.size(), map.size());
    EXPECT_FLOAT_EQ(contents->result[4 * 0 + 1], 0.5f);  // 0.4567 -> 5 -> 0.5
    EXPECT_FLOAT_EQ(contents->result[4 * 5 + 1], -1.0e20f);
    EXPECT_FLOAT_EQ(contents->result[4 * 7 + 1], -1.0e10f);
    EXPECT_FLOAT_EQ(contents->result[4 * 23 + 1], 0.01f * 529 - 1.3f >= 0 ? 4.0f : 0.0f);
    // The settings come back through the records.
    EXPECT_FLOAT_EQ(reader.state.celdim.cell[2], 70.0f);
    EXPECT_FLOAT_EQ(reader.state.slimtz.size, 25.0f);
    EXPECT_FLOAT_EQ(reader.state.slimtz.contact_distance, 3.5f);
    EXPECT_EQ(reader.state.slimtz.calpha_step, 2);
    EXPECT_FLOAT_EQ(reader.state.obsdat.fmax, 900.0f);
    EXPECT_EQ(reader.state.obsdat.nrefin, 1234);
    EXPECT_EQ(reader.state.spgcym.nsym, 4);  // the identity of the set-up is not added again
    EXPECT_EQ(reader.state.slimtz.ngrid, (std::array<int, 3>{3, 4, 2}));
    EXPECT_FLOAT_EQ(reader.state.slimtz.slim[1][2], 0.5f / 3.0f);

    // Written again from what was read: the same file.
    reader.state.cntrol.peak_map = 0;
    reader.state.angtip.mapfil = fixed_text((reader.folder / "second.map").string(), file_name_length);
    ASSERT_TRUE(output(reader.state, contents->function, contents->result));
    reader.state.map_unit.close();
    EXPECT_EQ(file_text(reader.folder / "second.map"), first);
}

TEST(MapFile, FourierMapsComeBackOnTheirMapScaleAndEcecAsFunctionSeven) {
    Session writer;
    set_up_writer(writer, {2, 2, 1}, "ecec.map");
    const std::vector<real> map{0.5f, 2.0f, -1.0f, 1.0f};
    ASSERT_TRUE(output(writer.state, 7, map));  // scale 100 / 2
    writer.state.map_unit.close();
    Session reader;
    const auto contents = read_back(reader, writer.folder / "ecec.map");
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->function, 7);
    EXPECT_EQ(reader.state.cntrol.ecec, 1);
    EXPECT_EQ(contents->result, (std::vector<real>{25.0f, 100.0f, -50.0f, 50.0f}));
}

TEST(MapFile, RowsTakeALineForEach31ValuesAnd400AcrossIsTheWidest) {
    struct Case {
        int across;
        int lines_per_row;
    };
    for (const Case c : {Case{31, 1}, Case{32, 2}, Case{62, 2}, Case{400, 13}}) {
        Session writer;
        set_up_writer(writer, {c.across, 2, 1}, "wide.map");
        const std::vector<real> map(4 * static_cast<std::size_t>(c.across) * 2, 1.0f);
        mapout(writer.state, 1, map);
        writer.state.map_unit.close();
        const std::string text = file_text(writer.folder / "wide.map");
        const auto section = text.find("  Section (in x3) =    1 (with x1 across and x2 down the page)\n");
        ASSERT_NE(section, std::string::npos) << text;
        std::istringstream rows(text.substr(section));
        std::string line;
        int count = 0;
        std::getline(rows, line);
        std::getline(rows, line);
        while (std::getline(rows, line)) ++count;
        EXPECT_EQ(count, 2 * c.lines_per_row) << c.across;
        Session reader;
        const auto contents = read_back(reader, writer.folder / "wide.map");
        ASSERT_TRUE(contents) << c.across;
        EXPECT_EQ(contents->result[4 * static_cast<std::size_t>(2 * c.across - 1)], 1.0f);
    }
}

TEST(MapFile, FourHundredAndOneAcrossIsRefusedOnBothSides) {
    Session writer;
    set_up_writer(writer, {401, 1, 1}, "refused.map");
    mapout(writer.state, 1, std::vector<real>(4 * 401, 1.0f));
    EXPECT_NE(writer.log().find(" MAPOUT> *Warning* Too many points across the page [ 401]. Map will not be output\n"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(writer.folder / "refused.map"));
    // The map is lost: the run ends with status 1. Regression: it ended with status 0.
    EXPECT_TRUE(writer.state.map_file_lost);

    // A 400-wide file whose grid count says 401.
    Session wide;
    set_up_writer(wide, {400, 1, 1}, "wide.map");
    mapout(wide.state, 1, std::vector<real>(4 * 400, 1.0f));
    EXPECT_FALSE(wide.state.map_file_lost);
    wide.state.map_unit.close();
    std::string text = file_text(wide.folder / "wide.map");
    const auto count = text.find("   400\n");
    ASSERT_NE(count, std::string::npos);
    text.replace(count, 7, "   401\n");
    write_text(wide.folder / "wide.map", text);
    Session reader;
    EXPECT_FALSE(read_back(reader, wide.folder / "wide.map"));
    EXPECT_NE(reader.log().find(" MAPINP> *Warning* Too many points per line. Map will not be read in\n"),
              std::string::npos);
}

TEST(MapFile, StepsAreTakenFromTheLimitsAndCounts) {
    Session writer;
    set_up_writer(writer, {11, 1, 1}, "steps.map");
    writer.state.slimtz.slim[0] = {0.0f, 0.5f, 0.123f};
    mapout(writer.state, 1, std::vector<real>(4 * 11, 1.0f));
    writer.state.map_unit.close();
    const std::string text = file_text(writer.folder / "steps.map");
    EXPECT_NE(text.find("\n x1      0.00000    0.50000    0.12300    11\n"), std::string::npos) << text;
    Session reader;
    ASSERT_TRUE(read_back(reader, writer.folder / "steps.map"));
    EXPECT_FLOAT_EQ(reader.state.slimtz.slim[0][2], 0.05f);
    EXPECT_FLOAT_EQ(reader.state.slimtz.slim[1][2], 0.0f);  // 1 point
}

TEST(MapFile, TheRecordsOfAWrittenFile) {
    Session writer;
    set_up_writer(writer, {2, 1, 1}, "records.map");
    mapout(writer.state, 1, std::vector<real>(8, 0.0f));
    writer.state.map_unit.close();
    const std::string text = file_text(writer.folder / "records.map");
    const std::string expected_start =
        " F1F1  Function\n"
        " AXABZ  Orthogonalization\n"
        " x1      0.00000    0.50000    0.50000     2\n"
        " x2      0.00000    0.50000    0.00000     1\n"
        " x3      0.00000    0.50000    0.00000     1\n"
        "   1234   reflections\n"
        " Cell     50.000   60.000   70.000   90.000   90.000   90.000\n"
        " Model     90.000   90.000   90.000   90.000   90.000   90.000\n"
        " Symmetry x, y, z\n"
        " Symmetry 1/2-x, -y, 1/2+z\n";
    EXPECT_NE(text.find(expected_start), std::string::npos) << text;
    EXPECT_NE(text.find(" Size     25.000\n"
                        " Function Dcutoff    3.500     6     2\n"
                        " Resolution     20.000    4.000\n"
                        " Frejection      1.500    2.000  900.000\n"
                        " Fobsfile  fobs.dat"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n Stop\n\n\n  Section (in x3) =    1 (with x1 across and x2 down the page)\n\n     1   0   0\n"),
              std::string::npos)
        << text;
}

TEST(MapFile, TheFileIsCreatedAtTheFirstMapWritten) {
    Session run;
    set_up_writer(run, {2, 1, 1}, "kept.map");
    write_text(run.folder / "kept.map", "an older map\n");
    // A Fourier map without a positive value reports nothing, so nothing is written.
    EXPECT_FALSE(output(run.state, 5, std::vector<real>{-1.0f, -2.0f}));
    EXPECT_EQ(file_text(run.folder / "kept.map"), "an older map\n");
    // Two maps of one run follow each other in the file.
    ASSERT_TRUE(output(run.state, 1, std::vector<real>(8, 0.5f)));
    ASSERT_TRUE(output(run.state, 2, std::vector<real>(8, 0.5f)));
    run.state.map_unit.close();
    const std::string text = file_text(run.folder / "kept.map");
    EXPECT_EQ(text.find("an older map"), std::string::npos);
    EXPECT_NE(text.find(" F1F1  Function\n"), std::string::npos);
    EXPECT_NE(text.find(" F2F2  Function\n"), std::string::npos);
    // Read back, such a file gives its first map.
    Session reader;
    const auto contents = read_back(reader, run.folder / "kept.map");
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->function, 1);
}

TEST(MapFile, AGridTheMapDoesNotHoldWritesNothing) {
    Session run;
    set_up_writer(run, {2, 2, 2}, "short.map");
    mapout(run.state, 1, std::vector<real>(4 * 7, 0.5f));  // one point short
    run.state.slimtz.ngrid = {0, 2, 2};
    mapout(run.state, 5, std::vector<real>(8, 0.5f));
    EXPECT_FALSE(std::filesystem::exists(run.folder / "short.map"));
}

TEST(MapFile, AFileThatCannotBeCreatedIsWarnedAboutAndMarkedLost) {
    // The run goes on to its listings, as after a failed write, and ends with status 1 (the
    // driver reads the mark); each map the run writes says it is lost.
    Session run;
    set_up_writer(run, {2, 1, 1}, "no/such/folder/x.map");
    const std::string name = (run.folder / "no/such/folder/x.map").string();
    run.terminal.str("");
    mapout(run.state, 1, std::vector<real>(8, 0.5f));
    EXPECT_TRUE(run.state.map_file_lost);
    mapout(run.state, 2, std::vector<real>(8, 0.5f));
    EXPECT_EQ(run.log(), " MAPOUT> *Warning* Error Opening file : " + name + "\n MAPOUT> *Warning* Error Opening file : " +
                             name + "\n");
}

TEST(MapFile, AFileThatRefusesItsRecordsIsWarnedAboutAndMarkedLost) {
    Session run;
    set_up_writer(run, {2, 1, 1}, "x.map");
    run.commands({"MAPF /dev/full"});
    run.terminal.str("");
    mapout(run.state, 1, std::vector<real>(8, 0.5f));
    EXPECT_TRUE(run.state.map_file_lost);
    EXPECT_EQ(run.log(), " MAPOUT> *Warning* Error Writing file : /dev/full\n");
    Session whole;
    set_up_writer(whole, {2, 1, 1}, "x.map");
    mapout(whole.state, 1, std::vector<real>(8, 0.5f));
    EXPECT_FALSE(whole.state.map_file_lost);
}

/// A small F1F1 map file written by the writer, its text, for crafting.
std::string small_file(Session& writer) {
    set_up_writer(writer, {3, 3, 2}, "small.map");
    mapout(writer.state, 1, std::vector<real>(72, 0.5f));
    writer.state.map_unit.close();
    return file_text(writer.folder / "small.map");
}

TEST(MapFile, ForeignRecordsAreWarnedAboutAndSkipped) {
    Session writer;
    std::string text = small_file(writer);
    text.replace(text.find(" Stop\n"), 6, " PRIN elsewhere.prt\n FUNC SFCA\n SYMM X,Y,Z\n Stop\n");
    write_text(writer.folder / "small.map", text);
    Session reader;
    ASSERT_TRUE(read_back(reader, writer.folder / "small.map"));
    const std::string log = reader.log();
    EXPECT_NE(log.find(" INTPRT> *Warning* Unrecognized command  > PRIN   IGNORED\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" INTPRT> *Warning* Unknown FUNCtion option SFCA. IGNORED\n"), std::string::npos);
    EXPECT_EQ(reader.state.cntrol.sfca, 0);
    EXPECT_FALSE(std::filesystem::exists("elsewhere.prt"));
    EXPECT_EQ(reader.state.spgcym.nsym, 4);  // X,Y,Z again is skipped
}

TEST(MapFile, CraftedHeadersAreRefusedBeforeAnyValueIsStored) {
    struct Case {
        std::string from;
        std::string to;
        std::string message;
    };
    const Case cases[] = {
        // The file and the record are named on the next line (they were not).
        {"(in x3)", "(in x1)",
         " MAPINP> *Fatal* Illegal sectioning information in map file    1   2   1\n MAPINP> Map file "},
        {" x3      0.00000    0.50000    0.50000     2\n", " x3      0.00000    0.50000    0.50000999999\n",
         " MAPINP> *Fatal* The map grid        3       3  999999 of file "},
        {" F1F1  Function", " ROTF  Function", " MAPINP> *Fatal* Error reading map file "},
    };
    for (const Case& c : cases) {
        Session writer;
        std::string text = small_file(writer);
        const auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        write_text(writer.folder / "small.map", text);
        Session reader;
        const auto lines = fatal_lines([&] { read_back(reader, writer.folder / "small.map"); });
        ASSERT_GE(lines.size(), 2u);
        std::string message;
        for (std::size_t n = lines.front().empty() ? 1 : 0; n < lines.size(); ++n) message += lines[n] + "\n";
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    }
    // A grid whose 32-bit product would wrap round to a small number.
    Session writer;
    std::string text = small_file(writer);
    for (const char* axis : {" x2", " x3"}) {
        const auto at = text.find(std::string(axis) + "      0.00000");
        text.replace(text.find('\n', at) - 6, 6, " 65536");
    }
    write_text(writer.folder / "small.map", text);
    Session reader;
    const auto lines = fatal_lines([&] { read_back(reader, writer.folder / "small.map"); });
    EXPECT_EQ(lines.front().substr(0, 32), " MAPINP> *Fatal* The map grid   ");
}

TEST(MapFile, AShortFileIsAReadingError) {
    Session writer;
    std::string text = small_file(writer);
    text.resize(text.rfind("\n     1", text.size() - 2));  // the last row of the last section is lost
    write_text(writer.folder / "small.map", text);
    Session reader;
    const auto lines = fatal_lines([&] { read_back(reader, writer.folder / "small.map"); });
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 40), " MAPINP> *Fatal* Error reading map file ");
}

TEST(MapFile, AHeaderCutByTheEndOfTheFileIsAReadingError) {
    // Regression: a file cut inside a Symmetry record applied the cut card and ended with
    // " SYMTNS> *Fatal* The determinant of the rotation matrix is not +1", naming no file. Every
    // cut inside the header, at a record's end or inside it, is the reading error naming the file.
    Session writer;
    const std::string text = small_file(writer);
    const std::filesystem::path path = writer.folder / "cut.map";
    const std::string error = " MAPINP> *Fatal* Error reading map file " + path.string() + ": the file ends too early, ";
    const std::size_t header_end = text.find(" Stop\n") + 6;
    const std::string advice = "; the file looks cut short: copy it again, or run the job that wrote it again";
    const std::size_t inside_card = text.find(" Symmetry 1/2-x") + 14;
    ASSERT_EQ(text.substr(inside_card - 4, 5), "1/2-x");  // "Symmetry 1/2-" left
    for (const std::size_t length : {std::size_t{0}, std::size_t{30}, text.find(" F1F1") + 3, text.find(" x2") + 20,
                                     text.find(" Cell"), inside_card, text.find(" Size") + 8, header_end - 3,
                                     header_end, header_end + 1}) {
        SCOPED_TRACE("cut after " + std::to_string(length) + " characters");
        write_text(path, text.substr(0, length));
        Session reader;
        const std::vector<std::string> lines = fatal_lines([&] { read_back(reader, path); });
        ASSERT_EQ(lines.size(), 3u) << reader.log();
        const bool header = length < header_end ? lines[1].ends_with("before the map's first section" + advice)
                                                : lines[1].ends_with("in the header of section 1" + advice);
        EXPECT_TRUE(lines[1].starts_with(error) && header) << lines[1];
        EXPECT_EQ(reader.log().find("SYMTNS>"), std::string::npos) << reader.log();
    }
}

TEST(MapFile, AFileCutInsideItsValuesIsAReadingError) {
    // Regression: a file cut inside its last row was read without a word, the missing values as 0
    // and a cut "246" as 24. Every cut inside the sections is the reading error, but the one that
    // leaves out only the last line end.
    Session writer;
    set_up_writer(writer, {3, 3, 2}, "small.map");
    mapout(writer.state, 1, std::vector<real>(72, 24.6f));
    writer.state.map_unit.close();
    const std::string text = file_text(writer.folder / "small.map");
    ASSERT_EQ(text.substr(text.size() - 5), " 246\n");
    const std::filesystem::path path = writer.folder / "cut.map";
    const std::string error = " MAPINP> *Fatal* Error reading map file " + path.string() + ": the file ends too early, ";
    for (std::size_t length = text.find(" Stop\n") + 6; length + 1 < text.size(); ++length) {
        write_text(path, text.substr(0, length));
        Session reader;
        const std::vector<std::string> lines = fatal_lines([&] { read_back(reader, path); });
        ASSERT_EQ(lines.size(), 3u) << "cut after " << length << " characters";
        // A prefix ending in a line of white space (a row's first blanks) is said so, with its place.
        const bool white = lines[1].find("the file ends in a line of white space") != std::string::npos;
        EXPECT_TRUE((white || lines[1].starts_with(error)) && lines[1].find(" section ") != std::string::npos)
            << "cut after " << length << " characters: " << lines[1];
    }
    write_text(path, text.substr(0, text.size() - 1));
    Session reader;
    const auto contents = read_back(reader, path);
    ASSERT_TRUE(contents);
    EXPECT_FLOAT_EQ(contents->result[4 * 17], 24.6f);
}

TEST(MapFile, TheSizeRecordOfAGridSearchIsTheSizeAsGiven) {
    // Regression: after a grid search the packing set-up holds 4 x SIZE**2 in place of the size,
    // and the file said " Size    576.000" for SIZE 12, which PEAK with the file read back as
    // SIZE 576. In the real order: a grid search with SIZE and MAPF, then PEAK with its file.
    const std::filesystem::path data = ZU_TEST_DATA;
    for (const char* name : {"p212121_1mol.hkl", "p212121_1mol_model.pdb"})
        std::filesystem::copy_file(data / name, name, std::filesystem::copy_options::overwrite_existing);
    Session search;
    std::istringstream job(
        "CELL 60 70 80\nSYMM 19\nRESO 10 6\nFOBS p212121_1mol.hkl\nSIZE 12\nCOOR FO PDB\n"
        "COOR IN p212121_1mol_model.pdb\nCOOR FL R\nSLIM 1 0.0 0.2 0.1\nSLIM 2 0.0 0.2 0.1\nSLIM 3 0.0 0.2 0.1\n"
        "FUNC F1F1\nMAPF grid.map\nSTOP\n");
    ASSERT_EQ(run_zu(search.state, job), 0) << search.log();
    EXPECT_EQ(search.state.slimtz.size, 4.0f * 12.0f * 12.0f);  // the packing set-up's squared diameter
    const std::string text = file_text("grid.map");
    EXPECT_NE(text.find("\n Size     12.000\n"), std::string::npos) << text;
    Session reader;
    ASSERT_TRUE(read_back(reader, "grid.map"));
    EXPECT_EQ(reader.state.slimtz.size, 12.0f);
    EXPECT_EQ(reader.state.slimtz.size_as_given, 12.0f);
}

TEST(MapFile, ARunWithSectKeepsItsSectioningAndReadingClearsTheRunsFunctions) {
    Session writer;
    small_file(writer);
    Session reader;
    reader.commands({"SECT 132", "FUNC F2F2"});
    const auto contents = read_back(reader, writer.folder / "small.map");
    ASSERT_TRUE(contents);
    EXPECT_EQ(reader.state.slimtz.section, 1);
    EXPECT_EQ(reader.state.cntrol.f2f2, 0);
    EXPECT_EQ(reader.state.cntrol.f1f1, 1);
}

TEST(MapFile, PeakWithAFileReadsReportsAndListsItsPeaks) {
    Session writer;
    small_file(writer);
    std::filesystem::copy_file(writer.folder / "small.map", "small.map");
    Session run;
    std::istringstream input("PEAK 2 20 small.map\n");
    EXPECT_EQ(run_zu(run.state, input), 0);
    EXPECT_NE(run.log().find(" ZUMAIN> Program finished successfully.\n"), std::string::npos) << run.log();
    const std::string listing = run.print_file();
    EXPECT_NE(listing.find("The search results for FUNCTION F1F1"), std::string::npos);
    EXPECT_NE(listing.find("          The maximum of the function is     0.50\n"), std::string::npos) << listing;
    // A map read back is not written out again.
    EXPECT_EQ(listing.find("The function values are written to"), std::string::npos);
}

/// A small F1F1 map file of distinct values (3 x 3 x 2 points), its text.
std::string distinct_file(Session& writer) {
    set_up_writer(writer, {3, 3, 2}, "distinct.map");
    std::vector<real> values(18);
    for (std::size_t p = 0; p < values.size(); ++p) values[p] = 0.5f + static_cast<real>(p);
    mapout(writer.state, 1, grid_map(values, 1));
    writer.state.map_unit.close();
    return file_text(writer.folder / "distinct.map");
}

/// The file's line number of the first line of `text` that is `line`.
std::size_t line_number(const std::string& text, const std::string& line) {
    const std::size_t at = text.find("\n" + line + "\n");
    std::size_t number = 2;
    for (std::size_t n = 0; n < at; ++n) number += text[n] == '\n' ? 1 : 0;
    return number;
}

// Regression: a stored record holding a value that does not read ended the run with the number
// reader's bare " RRREAD> *Fatal* Unrecognized character in number  > 2X.000", and a symmetry
// record with " SYMTNS> *Fatal* ...", naming neither the file nor the record. One row per kind
// of stored record, put in before "Stop".
TEST(MapFile, AStoredRecordThatDoesNotReadNamesTheFileTheRecordAndTheWord) {
    struct Case {
        std::string record;
        std::string what;
    };
    const Case cases[] = {
        {" Cell     5O.000   60.000   70.000   90.000   90.000   90.000",
         "word 2, \"5O.000\", does not read as a number"},
        {" Model     90.000   9O.000   90.000   90.000   90.000   90.000",
         "word 3, \"9O.000\", does not read as a number"},
        {" Symmetry 1/2-x, -y, 1/2+q",
         "the symmetry operator \"1/2-X, -Y, 1/2+Q\" does not read (\"Q\" is no character of an operator)"},
        {" Symmetry -x, -y, -z",
         "the symmetry operator \"-X, -Y, -Z\" does not read (the determinant of its rotation is -1, not +1)"},
        {" Size     2X.000", "word 2, \"2X.000\", does not read as a number"},
        {" Function Dcutoff    3.500     6X     2", "word 4, \"6X\", does not read as a number"},
        {" Resolution     20.000    4.0OO", "word 3, \"4.0OO\", does not read as a number"},
        {" Frejection      1.500    2.000  9E99", "word 4, \"9E99\", is beyond single precision"},
    };
    for (const Case& c : cases) {
        Session writer;
        std::string text = small_file(writer);
        text.insert(text.find("\n Stop\n") + 1, c.record + "\n");
        const auto path = writer.folder / "small.map";
        write_text(path, text);
        Session reader;
        const std::string expected = " MAPINP> *Fatal* Error reading map file " + path.string() + ": " +
                                     c.what + " in record " + std::to_string(line_number(text, c.record)) +
                                     ", in the records before the map's first section: \"" + c.record +
                                     "\"; mend the record or write the file again";
        EXPECT_EQ(fatal_lines([&] { read_back(reader, path); }),
                  (std::vector<std::string>{"", expected, " PROGRAM ABORT"}))
            << c.record;
    }
}

// A blank line (empty, or blanks and tabs) where a record would start is passed over: the map and
// its settings read as from the file without it. Regression: one at the top or after the title
// made the title the function record (" is not a translation function"), one after "Stop" gave
// "Illegal sectioning information in map file    0   0   0", naming no file.
TEST(MapFile, BlankLinesArePassedOverWhereARecordWouldStart) {
    struct Case {
        std::string name;
        std::string before;  // the line the blank line is put in before ("": at the top)
        std::string blank;
    };
    const Case cases[] = {
        {"an empty line at the top", "", ""},
        {"a line of blanks and tabs after the title", " F1F1  Function", " \t"},
        {"an empty line before the count", "   1234   reflections", ""},
        {"an empty line after Stop", "", "\n"},
        {"an empty line between two rows", "     2", ""},
        {"a line of blanks between the sections", "  Section (in x3) =    2", "   "},
    };
    Session writer;
    const std::string whole = distinct_file(writer);
    Session expected;
    const auto contents = read_back(expected, writer.folder / "distinct.map");
    ASSERT_TRUE(contents);
    for (const Case& c : cases) {
        std::string text = whole;
        if (c.name.find("after Stop") != std::string::npos) {
            text.insert(text.find(" Stop\n") + 6, c.blank);
        } else {
            const std::size_t line = c.before.empty() ? 0 : text.find("\n" + c.before);
            ASSERT_NE(line, std::string::npos) << c.name;
            text.insert(c.before.empty() ? 0 : line + 1, c.blank + "\n");
        }
        const auto path = writer.folder / "blank_lines.map";
        write_text(path, text);
        Session reader;
        std::optional<MapFileContents> read;
        try {
            read = read_back(reader, path);
        } catch (const foundations::FatalError& error) {
            ADD_FAILURE() << c.name << ": " << ::testing::PrintToString(error.lines());
            continue;
        }
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->function, contents->function) << c.name;
        EXPECT_EQ(read->result, contents->result) << c.name;
        EXPECT_EQ(reader.state.lunits.title, expected.state.lunits.title) << c.name;
        EXPECT_EQ(reader.state.spgcym.nsym, expected.state.spgcym.nsym) << c.name;
        EXPECT_EQ(reader.state.obsdat.nrefin, expected.state.obsdat.nrefin) << c.name;
    }
}

}  // namespace
}  // namespace zu
