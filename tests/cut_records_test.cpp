// The table of files cut short: each fixed-column reader of kova and zu, run as a whole program on
// a small job whose input file ends inside its last record (a full disk, an interrupted copy), or
// holds blank lines, END and TER records between or after its atoms. A last line without its line
// end that stops inside a number the reader takes, or at a field boundary short of a number every
// record before it holds, is refused naming the file and record and saying to copy it again (at a
// field boundary, or to end the line if the file is whole); one that stops where the records
// before it stop too, or has its line end, reads as it always has. A PELO record without its
// value is refused with its line end or not; a reflection's last line cut after an index sign is
// said to be cut.
// An atom record that ends before its coordinates do is refused with or without its line end,
// whether what it holds reads or not, and so is a last line cut inside its record name; blank
// lines, END and TER records are no atoms. A record that does not read ends the atoms of the WH,
// Diamond and user layouts with a warning that names it (status 1 when atoms follow it, or when
// its x, y and z read: an atom, not a trailer, and when it is the last and its x, y or z does not
// read but its names do); a line of those layouts too short for an atom, and a title or trailer
// line of a layout of two records an atom, is named as a title or trailer line or a record cut
// short; a Diamond header record that reads as an atom is named. A PDB last line holding only
// the start of a record name with its line end is named, and so are the number of a PDB record
// that does not read, the models of a PDB file read as one molecule, and the atom serial numbers
// that start again inside a refined model.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "program_runs.hpp"

namespace {

namespace fs = std::filesystem;
using program_runs::file_text;
using program_runs::run_program;

// Three atoms in each of zu's layouts besides PDB, as its writer lays them out.
const std::string wh_atoms =
    "   ALA    1N      1.00000   2.00000   3.00000  20.00000\n"
    "   ALA    1CA     2.00000   3.00000   4.00000  20.00000\n"
    "   ALA    1C      3.00000   4.00000   5.00000  20.00000\n";
const std::string diamond_atoms =
    "    36.000    40.000    44.000    90.000    90.000    90.000\n"
    "Cut coordinates\n"
    "Column Headers ... \n"
    "     1.000     2.000     3.000    20.000                         ALA   1   N   \n"
    "     2.000     3.000     4.000    20.000                         ALA   1   CA  \n"
    "     3.000     4.000     5.000    20.000                         ALA   1   C   \n";
const std::string user_atoms =
    "N   ALA    1     1.000     2.000     3.000    20.000\n"
    "CA  ALA    1     2.000     3.000     4.000    20.000\n"
    "C   ALA    1     3.000     4.000     5.000    20.000\n";
// The same atoms without B, the records ending after z.
const std::string wh_atoms_without_b =
    "   ALA    1N      1.00000   2.00000   3.00000\n"
    "   ALA    1CA     2.00000   3.00000   4.00000\n"
    "   ALA    1C      3.00000   4.00000   5.00000\n";
const std::string user_atoms_without_b =
    "N   ALA    1     1.000     2.000     3.000\n"
    "CA  ALA    1     2.000     3.000     4.000\n"
    "C   ALA    1     3.000     4.000     5.000\n";
// Twenty atoms in the WH layout, and three in a user layout of E fields.
const std::string wh_twenty_atoms = [] {
    std::string text;
    for (int i = 1; i <= 20; ++i) {
        char record[64];
        std::snprintf(record, sizeof record, "   ALA%5dCA  %10.5f   2.00000  -0.93500  20.00000\n", i, 0.5 * i);
        text += record;
    }
    return text;
}();
const std::string user_e_atoms =
    "N   ALA    1  1.0000E+00  2.0000E+00  3.0000E+00    20.000\n"
    "CA  ALA    1  2.0000E+00  3.0000E+00 -4.0000E+00    20.000\n"
    "C   ALA    1  3.0000E+00  4.0000E+00  5.0000E+00    20.000\n";
const std::string user_two_records =
    "N   ALA    1\n     1.000     2.000     3.000    20.000\n"
    "CA  ALA    1\n     2.000     3.000     4.000    20.000\n"
    "C   ALA    1\n     3.000     4.000     5.000    20.000\n";
// The same atoms in a user layout whose first record holds the names and coordinates, the second B.
const std::string user_two_records_b_apart =
    "N   ALA    1     1.000     2.000     3.000\n    20.000\n"
    "CA  ALA    1     2.000     3.000     4.000\n    20.000\n"
    "C   ALA    1     3.000     4.000     5.000\n    20.000\n";
// Records 11 to 20 of the twenty WH atoms, and the three user atoms with record 3's B replaced.
const std::string wh_after_record_10 = wh_twenty_atoms.substr(10 * 56);
// The Diamond atoms without their title line, with CR LF line ends.
const std::string diamond_without_title_cr_lf = [] {
    std::string text = diamond_atoms.substr(0, 61) + diamond_atoms.substr(77);
    program_runs::replace_all(text, "\n", "\r\n");
    return text;
}();
const std::string user_atoms_b_cut = user_atoms.substr(0, 2 * 53) + "C   ALA    1     3.000     4.000     5.000      1.5E\n";

// The jobs: each reads its file named FILE.
const std::string kova_reflections =
    "ACEL 36 40 44 90 90 90\nASYM P212121\nAOBS FILE\nRESO 10 5\nRADI 18\n"
    "SLIM 1 0 40 10\nSLIM 2 0 40 10\nSLIM 3 0 40 10\nSTOP\n";
const std::string kova_pelo = "SLIM 1 0 40 10\nSLIM 2 0 40 10\nSLIM 3 0 40 10\nPELO FILE\nPEAK 3 10\nSTOP\n";
const std::string kova_model =
    "CROS T\nACEL 60 60 60 90 90 90\nASYM P1\nAOBS box.hkl\nAFOR (3I4, 2F8.2)\nBCEL 36 40 44 90 90 90\n"
    "BSYM P212121\nBOBS p212121.hkl\nBFOR (3I4, 2F8.2)\nRESO 10 5\nRADI 18\nSLIM 1 0 40 10\n"
    "SLIM 2 30 70 10\nSLIM 3 90 130 10\nPEAK 3 5\nCOOR IN FILE\nP1PC 1 1\nSTOP\n";
const std::string zu_reflections =
    "CELL 36 40 44 90 90 90\nSYMM P212121\nRESO 10 5\nFOBS FILE\nCOOR FO PDB\nCOOR IN model.pdb\n"
    "COOR FL T\nFUNC SFCA\nSTOP\n";
const std::string zu_terms =
    "CELL 36 40 44 90 90 90\nSYMM P212121\nRESO 10 5\nFOBS p212121.hkl\nCOOR FC FILE (3I4, F8.2, 8X, F8.2)\n"
    "COOR FL T\nFUNC SFCA\nSTOP\n";
const std::string zu_refined_models =
    "CELL 36 40 44 90 90 90\nSYMM P212121\nRESO 10 5\nFOBS p212121.hkl\nCOOR FO PDB\nCOOR IN model.pdb\n"
    "COOR FL R\nFUNC RFPC\nFUNC RFFI FILE\nSTOP\n";
/// The atoms of model_turned.pdb (its END dropped) twice: after `before`, between them `between`,
/// after them `after`.
std::string turned_model_twice(const std::string& before, const std::string& between, const std::string& after) {
    std::string atoms = file_text(fs::path(CRYSTAL_TABLE_DATA) / "model_turned.pdb");
    atoms.erase(atoms.rfind("END\n"));
    return before + atoms + between + atoms + after;
}
const std::string zu_differences =
    "CELL 36 40 44 90 90 90\nSYMM P212121\nRESO 10 5\nFOBS p212121.hkl\nCOOR FO PDB\nCOOR IN model.pdb\n"
    "COOR FL R\nFUNC RFPC\nFUNC RFFI model_turned.pdb\nFUNC DIFF FILE\nSTOP\n";
const std::string zu_peaks =
    "CELL 36 40 44 90 90 90\nSYMM P212121\nRESO 10 5\nFOBS p212121.hkl\nCOOR FO PDB\nCOOR IN model.pdb\n"
    "COOR FL R\nFUNC RFPE\nFUNC RFFI FILE\nSTOP\n";
const std::string peak_lines = "EULE ZYZ\nSTOP\n 10.00 20.00 30.00\n 40.00 50.00 60.00\n";
std::string zu_coordinates(std::string_view layout) {
    return "CELL 36 40 44 90 90 90\nCOOR FO " + std::string(layout) + "\nCOOR IN FILE\nSTOP\n";
}

constexpr std::size_t whole = std::string::npos;

struct Case {
    std::string name;
    bool kova;
    std::string job;
    std::string file;    // its name in the job
    std::string source;  // the file whole: a data file's name, or its text when it holds a line end
    std::size_t from_end = 0;      // the line cut: the last (0), the one before it (1), ...
    std::size_t columns = whole;   // the columns of that line kept; nothing after them
    std::string ending;            // what follows them
    int status = 0;
    std::string_view expected;  // a line of the terminal log or the print file holds this
};

// What a read gives (in its print file), and what a refusal says (on the terminal).
constexpr std::string_view kova_all_read = "      284 reflections total were read in";
constexpr std::string_view zu_all_read = "      284 reflections total were read in";
constexpr std::string_view pelo_read = "Maximum value of the map is";
constexpr std::string_view model_read = "  248 atoms read in for model";
constexpr std::string_view zu_model_read = "  248 atoms read in for molecule #1";
constexpr std::string_view three_read = "    3 atoms read in for molecule #1";
constexpr std::string_view terms_read = "283 calculated structure factors kept for molecule # 1";
constexpr std::string_view models_searched = " ZUMAIN> Program finished successfully.";
constexpr std::string_view peaks_read = " RFPKIN> Number of RF peaks for TF   2";
constexpr std::string_view first_peak_read = " RFPKIN> Number of RF peaks for TF   1";

const std::vector<Case> cases = {
    // kova's reflection reader (crystals A, B, C), "(3I4, 3F8.2)": the last record
    // "   1   3   8  162.25    9.11  120.03" cut inside F, after it, after sigma, and with its line end.
    {"kova_reflections_inside_F", true, kova_reflections, "data.hkl", "p212121.hkl", 0, 17, "", 1,
     " FOBSIN> Record 284, field 4 (F) of format (3I4, 3F8.2): F8.2, columns 13-20: the file ends after column 17, "
     "inside the field"},
    // After F, where every record before holds a sigma: the sigma was cut off.
    {"kova_reflections_after_F", true, kova_reflections, "data.hkl", "p212121.hkl", 0, 20, "", 1,
     " FOBSIN> Record 284, field 5 (sig) of format (3I4, 3F8.2): F8.2, columns 21-28: the file ends after column 20, "
     "before the field, which the records before it hold; the file may have been cut short: end its last line if "
     "the file is whole; copy it or write it again if it was cut"},
    {"kova_reflections_after_l", true, kova_reflections, "data.hkl", "p212121.hkl", 0, 12, "", 1,
     " FOBSIN> Record 284, field 4 (F) of format (3I4, 3F8.2): F8.2, columns 13-20: the file ends after column 12, "
     "before the field"},
    {"kova_reflections_after_F_with_line_end", true, kova_reflections, "data.hkl", "p212121.hkl", 0, 20, "\n", 0,
     kova_all_read},
    {"kova_reflections_after_sigma", true, kova_reflections, "data.hkl", "p212121.hkl", 0, 28, "", 0, kova_all_read},
    {"kova_reflections_inside_phase", true, kova_reflections, "data.hkl", "p212121.hkl", 0, 33, "", 0, kova_all_read},
    {"kova_reflections_inside_F_with_line_end", true, kova_reflections, "data.hkl", "p212121.hkl", 0, 17, "\n", 0,
     kova_all_read},
    // A last line that stops after the sign of an index does not read; it is said to be cut.
    {"kova_reflections_after_sign_of_l", true, kova_reflections, "data.hkl", "p212121.hkl", 0, whole,
     "\n   4   0  -", 1,
     " FOBSIN> Record 285, field 3 (l) of format (3I4, 3F8.2): I4, columns 9-12, \"  -\" does not read as an "
     "integer; the file ends after column 11, inside the field; the file looks cut short: copy it or write it again"},
    // ... cut after its first blanks: the last line holds only white space.
    {"kova_reflections_inside_h", true, kova_reflections, "data.hkl", "p212121.hkl", 0, 3, "", 1,
     " FOBSIN> Record 284: the file ends in a line of white space (blanks or tabs) without a line end, likely a "
     "cut"},
    // zu's observed reflections, "(3i4, 2f8.2)".
    {"zu_reflections_inside_sigma", false, zu_reflections, "data.hkl", "p212121.hkl", 0, 25, "", 1,
     " FOBSIN> Record 284, field 5 (sig) of format (3i4, 2f8.2): F8.2, columns 21-28: the file ends after column "
     "25, inside the field"},
    {"zu_reflections_after_F", false, zu_reflections, "data.hkl", "p212121.hkl", 0, 20, "", 1,
     " FOBSIN> Record 284, field 5 (sig) of format (3i4, 2f8.2): F8.2, columns 21-28: the file ends after column "
     "20, before the field, which the records before it hold"},
    {"zu_reflections_after_sign_of_l", false, zu_reflections, "data.hkl", "p212121.hkl", 0, whole, "\n   4   0  -", 1,
     " FOBSIN> Record 285, field 3 (l) of format (3i4, 2f8.2): I4, columns 9-12, \"  -\" does not read as an "
     "integer; the file ends after column 11, inside the field; the file looks cut short: copy it or write it again"},
    {"zu_reflections_after_sigma", false, zu_reflections, "data.hkl", "p212121.hkl", 0, 28, "", 0, zu_all_read},
    {"zu_reflections_inside_sigma_with_line_end", false, zu_reflections, "data.hkl", "p212121.hkl", 0, 25, "\r\n", 0,
     zu_all_read},
    // kova's PELO maps, "(3f10.2, f20.4)": "     40.00     40.00     40.00            108.6824".
    {"pelo_inside_second_angle", true, kova_pelo, "PELOMAP", "PELOMAP", 0, 18, "", 1,
     " PELOIN> Record 125: the file ends after column 18, inside field 2 (F10.2, columns 11-20)"},
    {"pelo_inside_value", true, kova_pelo, "PELOMAP", "PELOMAP", 0, 45, "", 1,
     " PELOIN> Record 125: the file ends after column 45, inside field 4 (F20.4, columns 31-50)"},
    // "    180.00     90.00     90.00": the value of (90, 90) was cut off, not 0. A PELO record
    // without its value is never whole: told to end its last line, the user got the next refusal.
    {"pelo_after_third_angle", true, kova_pelo, "PELOMAP", "PELOMAP", 0, 30, "", 1,
     " PELOIN> Record 125: the file ends after column 30, before field 4 (F20.4, columns 31-50), which the records "
     "before it hold; the record holds no value: mend the record or write the file again\n"},
    {"pelo_after_second_angle", true, kova_pelo, "PELOMAP", "PELOMAP", 0, 20, "", 1,
     " PELOIN> Record 125: the file ends after column 20, before field 3 (F10.2, columns 21-30), which the records "
     "before it hold; the record holds no value: mend the record or write the file again\n"},
    {"pelo_after_first_angle", true, kova_pelo, "PELOMAP", "PELOMAP", 0, 10, "", 1,
     " PELOIN> Record 125: the file ends after column 10, before field 2 (F10.2, columns 11-20), which the records "
     "before it hold; the record holds no value: mend the record or write the file again\n"},
    // A record without its value, whose line ends after or inside its angles, is no point: read as
    // 0, it overwrote the value given earlier for the same point.
    {"pelo_after_third_angle_with_line_end", true, kova_pelo, "PELOMAP", "PELOMAP", 0, 30, "\n", 1,
     " PELOIN> Record 125: the record holds no value: its text ends after column 30, before field 4 (F20.4, columns "
     "31-50); the record looks cut short: mend it or write the file again"},
    {"pelo_inside_second_angle_with_line_end", true, kova_pelo, "PELOMAP", "PELOMAP", 0, 17, "\n", 1,
     " PELOIN> Record 125: the record holds no value: its text ends after column 17, before field 4"},
    {"pelo_record_without_value_inside_the_file", true, kova_pelo, "PELOMAP", "PELOMAP", 3, whole,
     "\n     40.00     80\n     40.00     40.00     40.00            108.6824\n", 1,
     " PELOIN> Record 123: the record holds no value: its text ends after column 17, before field 4"},
    // A value that does not read: the record and the field are named.
    {"pelo_letters_in_value", true, kova_pelo, "PELOMAP", "PELOMAP", 0, 30, "                 abc\n", 1,
     " PELOIN> Record 125: F20.4, columns 31-50, \"                 abc\" does not read as a real number; mend the "
     "record or write the file again"},
    {"pelo_after_value", true, kova_pelo, "PELOMAP", "PELOMAP", 0, 50, "", 0, pelo_read},
    {"pelo_inside_value_with_line_end", true, kova_pelo, "PELOMAP", "PELOMAP", 0, 45, "\n", 0, pelo_read},
    // kova's model file (COOR IN of P1PC): the last atom record
    // "ATOM    248  NZ  LYS A  30     -14.912   7.993   6.023  1.00 41.61           N".
    {"kova_model_inside_x", true, kova_model, "search.pdb", "model.pdb", 1, 36, "", 1,
     " ATMINP> Record 248: the record ends after column 36, before the end of its coordinates in column 54"},
    {"kova_model_inside_x_with_line_end", true, kova_model, "search.pdb", "model.pdb", 1, 36, "\nEND\n", 1,
     " ATMINP> Record 248: the record ends after column 36, before the end of its coordinates in column 54"},
    {"kova_model_after_record_name", true, kova_model, "search.pdb", "model.pdb", 1, 5, "", 1,
     " ATMINP> Record 248: the record ends after column 5, before the end of its coordinates in column 54"},
    {"kova_model_inside_B", true, kova_model, "search.pdb", "model.pdb", 1, 63, "", 1,
     " ATMINP> Record 248: the file ends after column 63, inside field 13 (F6.2, columns 61-66)"},
    // After z, where every atom before holds an occupancy and a B.
    {"kova_model_after_z", true, kova_model, "search.pdb", "model.pdb", 1, 54, "", 1,
     " ATMINP> Record 248: the file ends after column 54, before field 12 (F6.2, columns 55-60), which the records "
     "before it hold; the file may have been cut short: end its last line if the file is whole; copy it or write "
     "it again if it was cut"},
    {"kova_model_after_z_with_line_end", true, kova_model, "search.pdb", "model.pdb", 1, 54, "\nEND\n", 0,
     model_read},
    {"kova_model_inside_B_with_line_end", true, kova_model, "search.pdb", "model.pdb", 1, 63, "\n", 0, model_read},
    // zu's coordinate files in each layout.
    {"zu_pdb_inside_z", false, zu_coordinates("PDB"), "in.pdb", "model.pdb", 1, 50, "", 1,
     " ATMINP> Record 248: the record ends after column 50, before the end of its coordinates in column 54"},
    {"zu_pdb_after_record_name_with_line_end", false, zu_coordinates("PDB"), "in.pdb", "model.pdb", 1, 5, "\nEND\n",
     1, " ATMINP> Record 248: the record ends after column 5, before the end of its coordinates in column 54"},
    {"zu_pdb_inside_occupancy", false, zu_coordinates("PDB"), "in.pdb", "model.pdb", 1, 57, "", 1,
     " ATMINP> Record 248: the file ends after column 57, inside field 12 (F6.2, columns 55-60)"},
    {"zu_pdb_after_occupancy", false, zu_coordinates("PDB"), "in.pdb", "model.pdb", 1, 60, "", 1,
     " ATMINP> Record 248: the file ends after column 60, before field 13 (F6.2, columns 61-66), which the records "
     "before it hold"},
    {"zu_pdb_after_B", false, zu_coordinates("PDB"), "in.pdb", "model.pdb", 1, 66, "", 0, zu_model_read},
    {"zu_pdb_blank_lines_and_end", false, zu_coordinates("PDB"), "in.pdb", "model.pdb", 0, whole, "\n\n   \nEND\n",
     0, zu_model_read},
    {"zu_wh_inside_y", false, zu_coordinates("WH"), "in.wh", wh_atoms, 0, 30, "", 1,
     " ATMINP> Record 3: the record ends after column 30, before the end of its coordinates in column 45"},
    {"zu_wh_inside_y_with_line_end", false, zu_coordinates("WH"), "in.wh", wh_atoms, 0, 30, "\n", 1,
     " ATMINP> Record 3: the record ends after column 30, before the end of its coordinates in column 45"},
    {"zu_wh_inside_names", false, zu_coordinates("WH"), "in.wh", wh_atoms, 0, 6, "", 1,
     " ATMINP> Record 3: the record ends after column 6, before the end of its coordinates in column 45"},
    {"zu_wh_inside_B", false, zu_coordinates("WH"), "in.wh", wh_atoms, 0, 50, "", 1,
     " ATMINP> Record 3: the file ends after column 50, inside field 7 (F10.5, columns 46-55)"},
    {"zu_wh_after_z", false, zu_coordinates("WH"), "in.wh", wh_atoms, 0, 45, "", 1,
     " ATMINP> Record 3: the file ends after column 45, before field 7 (F10.5, columns 46-55), which the records "
     "before it hold; the file may have been cut short: end its last line if the file is whole; copy it or write it "
     "again if it was cut"},
    {"zu_wh_after_z_with_line_end", false, zu_coordinates("WH"), "in.wh", wh_atoms, 0, 45, "\n", 0, three_read},
    // Every record ends after z: a whole file without B.
    {"zu_wh_without_b", false, zu_coordinates("WH"), "in.wh", wh_atoms_without_b, 0, whole, "", 0, three_read},
    {"zu_wh_blank_lines_and_end", false, zu_coordinates("WH"), "in.wh", "\n" + wh_atoms, 0, whole, "\n\nEND\n", 0,
     three_read},
    // A record cut right after the sign of its z, in the middle of the file or at its end, with or
    // without its line end: it does not read, and did end the file there, dropping it and every atom
    // after it.
    {"zu_wh_after_sign_of_z_in_record_5_of_20", false, zu_coordinates("WH"), "in.wh", wh_twenty_atoms, 15, 38,
     "\n" + wh_twenty_atoms.substr(5 * 56), 1,
     " ATMINP> Record 5: the record ends after column 38, before the end of its coordinates in column 45; the line "
     "is not an atom record (a title or trailer: remove it) or a record cut short (write the file again)"},
    {"zu_wh_after_sign_of_z", false, zu_coordinates("WH"), "in.wh", wh_twenty_atoms, 0, 38, "", 1,
     " ATMINP> Record 20: the record ends after column 38, before the end of its coordinates in column 45; the line "
     "is not an atom record (a title or trailer: remove it) or the file was cut short (copy it or write it again)"},
    {"zu_wh_after_sign_of_z_with_line_end", false, zu_coordinates("WH"), "in.wh", wh_twenty_atoms, 0, 38, "\n", 1,
     " ATMINP> Record 20: the record ends after column 38, before the end of its coordinates in column 45"},
    // TER records (the end of a chain) are no atoms either; MODEL and ENDMDL are named.
    {"zu_wh_ter_records", false, zu_coordinates("WH"), "in.wh",
     wh_atoms.substr(0, 56) + "TER\n" + wh_atoms.substr(56), 0, whole, "\nTER      4      ALA A   1\nEND\n", 0,
     three_read},
    {"zu_wh_endmdl", false, zu_coordinates("WH"), "in.wh", wh_atoms, 0, whole, "\nENDMDL\n", 1,
     " ATMINP> Record 4: an ENDMDL record, the end of a model: this layout holds the atoms of one model only; keep "
     "one, without its MODEL and ENDMDL records"},
    {"zu_user_model", false, zu_coordinates("USE"), "in.xyz", "MODEL        1\n" + user_atoms, 0, whole, "", 1,
     " ATMINP> Record 1: a MODEL record, the start of a model: this layout holds the atoms of one model only; keep "
     "one, without its MODEL and ENDMDL records"},
    {"zu_diamond_inside_x", false, zu_coordinates("DIA"), "in.dia", diamond_atoms, 0, 7, "", 1,
     " ATMINP> Record 6: the record ends after column 7, before the end of its coordinates in column 30"},
    {"zu_diamond_inside_B", false, zu_coordinates("DIA"), "in.dia", diamond_atoms, 0, 35, "", 1,
     " ATMINP> Record 6: the file ends after column 35, inside field 4 (F10.3, columns 31-40)"},
    {"zu_diamond_after_sign_of_z", false, zu_coordinates("DIA"), "in.dia", diamond_atoms, 0, whole,
     "\n    -1.000    -2.000    -\n     4.000     5.000     6.000    20.000                         ALA   2   N   \n",
     1, " ATMINP> Record 7: the record ends after column 25, before the end of its coordinates in column 30"},
    {"zu_diamond_after_z", false, zu_coordinates("DIA"), "in.dia", diamond_atoms, 0, 30, "", 1,
     " ATMINP> Record 6: the file ends after column 30, before field 4 (F10.3, columns 31-40), which the records "
     "before it hold"},
    // "C " of the last atom: a whole name, its blanks left off, though the names before are longer.
    {"zu_diamond_inside_atom_name", false, zu_coordinates("DIA"), "in.dia", diamond_atoms, 0, 77, "", 0, three_read},
    {"zu_diamond_blank_lines", false, zu_coordinates("DIA"), "in.dia", diamond_atoms, 0, whole, "\n  \n", 0,
     three_read},
    {"zu_user_inside_z", false, zu_coordinates("USE"), "in.xyz", user_atoms, 0, 40, "", 1,
     " ATMINP> Record 3: the record ends after column 40, before the end of its coordinates in column 42"},
    {"zu_user_after_z", false, zu_coordinates("USE"), "in.xyz", user_atoms, 0, 42, "", 1,
     " ATMINP> Record 3: the file ends after column 42, before field 7 (F10.3, columns 43-52), which the records "
     "before it hold"},
    {"zu_user_without_b", false, zu_coordinates("USE"), "in.xyz", user_atoms_without_b, 0, whole, "", 0,
     three_read},
    {"zu_user_ter_record", false, zu_coordinates("USE"), "in.xyz", user_atoms, 0, whole, "\nter\n", 0, three_read},
    // In an E field, after "3.0E" or "-4.0000E" of z.
    {"zu_user_e_fields_after_exponent_letter", false, zu_coordinates("USE (3A4, 3E12.4, F10.3)"), "in.xyz",
     user_e_atoms, 0, 45, "", 1,
     " ATMINP> Record 3: the record ends after column 45, before the end of its coordinates in column 48"},
    {"zu_user_e_fields_after_exponent_letter_with_line_end", false, zu_coordinates("USE (3A4, 3E12.4, F10.3)"),
     "in.xyz", user_e_atoms, 1, 46, "\n" + user_e_atoms.substr(118), 1,
     " ATMINP> Record 2: the record ends after column 46, before the end of its coordinates in column 48"},
    {"zu_user_blank_lines_and_end", false, zu_coordinates("USE"), "in.xyz", user_atoms, 0, whole, "\nend\n\n", 0,
     three_read},
    // A user layout of two records an atom: the file ends after the names of the last atom.
    {"zu_user_two_records_names_only", false, zu_coordinates("USE (3A4/4F10.3)"), "in.xyz", user_two_records, 1,
     whole, "\n", 1,
     " ATMINP> Record 5: no record of coordinates follows it; the line is not an atom record (a title or trailer: "
     "remove it) or a record cut short (write the file again)"},
    {"zu_user_two_records_inside_y", false, zu_coordinates("USE (3A4/4F10.3)"), "in.xyz", user_two_records, 0, 15,
     "", 1, " ATMINP> Record 6: the record ends after column 15, before the end of its coordinates in column 30"},
    {"zu_user_two_records_whole", false, zu_coordinates("USE (3A4/4F10.3)"), "in.xyz", user_two_records, 0, whole,
     "\n\n", 0, three_read},
    // ... with a TER record (the end of a chain) between two atoms: passed over, as in one-record layouts.
    {"zu_user_two_records_ter_record", false, zu_coordinates("USE (3A4/4F10.3)"), "in.xyz",
     user_two_records.substr(0, 54) + "TER\n" + user_two_records.substr(54), 0, whole, "\n", 0, three_read},
    // A record that does not read ends the atoms, with a warning naming it and its field; when
    // records after it read as atoms, they are lost and the run ends with status 1.
    {"zu_wh_letters_in_z_of_record_10_of_20", false, zu_coordinates("WH"), "in.wh", wh_twenty_atoms, 10, 35,
     "       abc  20.00000\n" + wh_after_record_10, 1,
     " ATMINP> *Warning* Record 10 of coordinate file in.wh does not read: its z coordinate: F10.5, columns 36-45, "
     "\"       abc\" does not read as a real number\n"
     " ATMINP> The input ends there, with 9 atoms read; the 10 records after it are not read\n"
     " ATMINP> Atoms after it: 10; mend the record and read the file again; the run ends with status 1"},
    {"zu_wh_sign_alone_in_z_of_record_10_of_20", false, zu_coordinates("WH"), "in.wh", wh_twenty_atoms, 10, 35,
     "         -  20.00000\n" + wh_after_record_10, 1,
     " ATMINP> *Warning* Record 10 of coordinate file in.wh does not read: its z coordinate"},
    {"zu_wh_sign_alone_in_B_of_record_10_of_20", false, zu_coordinates("WH"), "in.wh", wh_twenty_atoms, 10, 45,
     "         -\n" + wh_after_record_10, 1,
     " ATMINP> *Warning* Record 10 of coordinate file in.wh does not read: its B value"},
    // The line end right after the sign of B.
    {"zu_wh_line_end_after_sign_of_B_of_record_10_of_20", false, zu_coordinates("WH"), "in.wh", wh_twenty_atoms, 10,
     45, "  -\n" + wh_after_record_10, 1,
     " ATMINP> *Warning* Record 10 of coordinate file in.wh does not read: its B value"},
    // A trailer: nothing after it reads as an atom, every atom is read, the run ends well.
    {"zu_wh_trailer_line", false, zu_coordinates("WH"), "in.wh", wh_twenty_atoms, 0, whole,
     "\nCoordinates written by the model editor, twenty atoms in all\n", 0,
     " ATMINP> *Warning* Record 21 of coordinate file in.wh does not read: its x coordinate: F10.5, columns 16-25, "
     "\"tten by th\" does not read as a real number\n"
     " ATMINP> The input ends there, with 20 atoms read; no record follows it"},
    // A trailer of two lines, the second shorter than an atom record: no atom is lost.
    {"zu_wh_trailer_of_two_lines", false, zu_coordinates("WH"), "in.wh", wh_twenty_atoms, 0, whole,
     "\nCoordinates written by the model editor, twenty atoms in all\nchain A\n", 0,
     " ATMINP> The input ends there, with 20 atoms read; the record after it is not read\n"
     " PARSER> STOP"},
    // A PDB atom record whose z does not read is passed over, with a warning naming it.
    {"zu_pdb_letters_in_z", false, zu_coordinates("PDB"), "in.pdb", "model.pdb", 1, 46, "   abc  \nEND\n", 0,
     " ATMINP> *Warning*     1 ATOM/HETATM lines with unreadable numbers were skipped\n"
     " ATMINP> The first is record 248: its z coordinate: F8.3, columns 47-54, \"   abc  \" does not read as a real "
     "number; mend it and read the file again to keep its atom"},
    {"zu_refined_models_letters_in_B", false, zu_refined_models, "refined.pdb", "model_turned.pdb", 1, 60,
     " 4x.61\nEND\n", 0,
     " RFPCTF> *Warning*     1 ATOM/HETATM lines with unreadable numbers were skipped\n"
     " RFPCTF> The first is record 248: its B value: F6.2, columns 61-66, \" 4x.61\" does not read as a real "
     "number; mend it and read the file again to keep its atom"},
    {"kova_model_letters_in_z", true, kova_model, "search.pdb", "model.pdb", 1, 46, "   abc  \nEND\n", 0,
     " ATMINP> *Warning*     1 ATOM/HETATM lines with unreadable numbers were skipped\n"
     " ATMINP> The first is record 248: its z coordinate: F8.3, columns 47-54, \"   abc  \" does not read as a real "
     "number; mend it and read the file again to keep its atom"},
    {"kova_model_letters_in_occupancy", true, kova_model, "search.pdb", "model.pdb", 1, 54, "  1.x0 41.61\r\nEND\r\n",
     0, " ATMINP> The first is record 248: its occupancy: F6.2, columns 55-60"},
    {"zu_pdb_letters_in_B", false, zu_coordinates("PDB"), "in.pdb", "model.pdb", 1, 60, "  1.5E\rEND\r", 0,
     " ATMINP> The first is record 248: its B value: F6.2, columns 61-66"},
    // A last record whose x, y and z read is an atom, not a trailer, whatever follows its z: its
    // atom is lost, in every layout and with every line end.
    {"zu_user_B_after_exponent_letter_in_last_record", false, zu_coordinates("USE"), "in.xyz", user_atoms_b_cut, 0,
     whole, "", 1,
     " ATMINP> *Warning* Record 3 of coordinate file in.xyz does not read: its B value: F10.3, columns 43-52, "
     "\"      1.5E\" does not read as a real number\n"
     " ATMINP> The input ends there, with 2 atoms read; no record follows it\n"
     " ATMINP> Its x, y and z read: it is an atom, not a trailer; mend the record and read the file again; the run "
     "ends with status 1"},
    {"zu_wh_B_after_exponent_letter_in_record_20_of_20", false, zu_coordinates("WH"), "in.wh", wh_twenty_atoms, 0,
     45, "      1.5E\r\n", 1,
     " ATMINP> The input ends there, with 19 atoms read; no record follows it\n"
     " ATMINP> Its x, y and z read: it is an atom, not a trailer; mend the record and read the file again; the run "
     "ends with status 1"},
    {"zu_diamond_B_after_exponent_letter_in_last_record", false, zu_coordinates("DIA"), "in.dia", diamond_atoms, 0,
     30, "      1.5E                         ALA   1   C   \r", 1,
     " ATMINP> The input ends there, with 2 atoms read; no record follows it\n"
     " ATMINP> Its x, y and z read: it is an atom, not a trailer; mend the record and read the file again; the run "
     "ends with status 1"},
    {"zu_user_B_after_exponent_sign_in_record_2", false, zu_coordinates("USE"), "in.xyz", user_atoms, 1, 42,
     "     1.5E-\n" + user_atoms.substr(2 * 53), 1,
     " ATMINP> The input ends there, with 1 atom read; the record after it is not read\n"
     " ATMINP> Its x, y and z read: it is an atom, not a trailer; atoms after it: 1; mend the record and read the "
     "file again; the run ends with status 1"},
    // A last record whose x, y or z does not read is an atom too when it holds its names: as long
    // as an atom record with another of x, y and z read (one-record layouts), or after its names
    // record (regression: "no record follows it", status 0).
    {"zu_wh_letters_in_z_of_record_20_of_20", false, zu_coordinates("WH"), "in.wh", wh_twenty_atoms, 0, 35,
     "       abc  20.00000\n", 1,
     " ATMINP> The input ends there, with 19 atoms read; no record follows it\n"
     " ATMINP> It is as long as an atom record and another of its coordinates reads: it is an atom, not a trailer; "
     "mend the record and read the file again; the run ends with status 1"},
    {"zu_diamond_letters_in_x_of_last_record", false, zu_coordinates("DIA"), "in.dia", diamond_atoms, 0, 0,
     "       x.0     4.000     5.000    20.000                         ALA   1   C   \r", 1,
     " ATMINP> It is as long as an atom record and another of its coordinates reads: it is an atom, not a trailer"},
    {"zu_user_letters_in_y_of_last_record", false, zu_coordinates("USE"), "in.xyz", user_atoms, 0, 22,
     "     4.0O0     5.000    20.000\r\n", 1,
     " ATMINP> It is as long as an atom record and another of its coordinates reads: it is an atom, not a trailer"},
    {"zu_user_two_records_letters_in_z_of_last_atom", false, zu_coordinates("USE (3A4/4F10.3)"), "in.xyz",
     user_two_records, 0, 20, "       5.a    20.000\n", 1,
     " ATMINP> The input ends there, with 2 atoms read; no record follows it\n"
     " ATMINP> It follows its names record: it is an atom, not a trailer; mend the record and read the file again; "
     "the run ends with status 1"},
    // ... and when the last atom's records after that one follow it (regression: "the record after
    // it is not read", status 0).
    {"zu_user_two_records_letters_in_z_before_the_last_B", false, zu_coordinates("USE (3A4, 3F10.3 / F10.3)"),
     "in.xyz", user_two_records_b_apart, 1, 32, "       5.a\n    20.000\n", 1,
     " ATMINP> The input ends there, with 2 atoms read; the record after it is not read\n"
     " ATMINP> It is as long as an atom record and another of its coordinates reads: it is an atom, not a trailer; "
     "mend the record and read the file again; the run ends with status 1"},
    // A Diamond file that lost its cell line, or two header records: the atoms taken for header
    // records are said.
    {"zu_diamond_without_its_cell_line", false, zu_coordinates("DIA"), "in.dia", diamond_atoms.substr(61), 0, whole,
     "", 0,
     " ATMINP> *Warning* Record 3 of coordinate file in.dia, a header record of a Diamond file (its first three), "
     "reads as an atom: N ALA 1\n"
     " ATMINP> A header record may be missing: put it back and read the file again to keep that atom"},
    {"zu_diamond_without_its_title_line_cr_lf", false, zu_coordinates("DIA"), "in.dia", diamond_without_title_cr_lf,
     0, whole, "\n", 0, " ATMINP> *Warning* Record 3 of coordinate file in.dia, a header record of a Diamond file"},
    {"zu_diamond_without_two_header_records_lone_cr", false, zu_coordinates("DIA"), "in.dia",
     "Column Headers ... \r" + diamond_atoms.substr(97, 79) + "\r" + diamond_atoms.substr(177, 79) + "\n", 0, whole,
     "\n", 0,
     " ATMINP> *Warning* Record 2 of coordinate file in.dia, a header record of a Diamond file (its first three), "
     "reads as an atom: N ALA 1\n"
     " ATMINP> A header record may be missing: put it back and read the file again to keep that atom\n"
     " ATMINP> *Warning* Record 3 of coordinate file in.dia, a header record of a Diamond file (its first three), "
     "reads as an atom: CA ALA 1"},
    // A title or trailer line too short for an atom: no atom record or one cut short, both named.
    {"zu_wh_short_trailer_line", false, zu_coordinates("WH"), "in.wh", wh_atoms, 0, whole, "\nchain A\n", 1,
     " ATMINP> Record 4: the record ends after column 7, before the end of its coordinates in column 45; the line "
     "is not an atom record (a title or trailer: remove it) or a record cut short (write the file again)"},
    {"zu_wh_short_trailer_line_without_line_end", false, zu_coordinates("WH"), "in.wh", wh_atoms, 0, whole,
     "\nchain A", 1,
     " ATMINP> Record 4: the record ends after column 7, before the end of its coordinates in column 45; the line "
     "is not an atom record (a title or trailer: remove it) or the file was cut short (copy it or write it again)"},
    {"zu_user_title_line_lone_cr", false, zu_coordinates("USE"), "in.xyz", "title line\r" + user_atoms, 0, whole,
     "\n", 1,
     " ATMINP> Record 1: the record ends after column 10, before the end of its coordinates in column 42; the line "
     "is not an atom record (a title or trailer: remove it) or a record cut short (write the file again)"},
    // ... in a layout of two records an atom, named on their own record (regression: the title made
    // record 2, a whole names record, "cut short"; the trailer "the file ends within the atom").
    {"zu_user_two_records_title_line", false, zu_coordinates("USE (3A4/4F10.3)"), "in.xyz",
     "Three atoms of alanine\n" + user_two_records, 0, whole, "\n", 1,
     " ATMINP> Record 1: the next record reads as the names of an atom, not as the coordinates of this one; the "
     "line is not an atom record (a title or trailer: remove it) or a record cut short (write the file again)"},
    {"zu_user_two_records_trailer_line", false, zu_coordinates("USE (3A4/4F10.3)"), "in.xyz", user_two_records, 0,
     whole, "\nEnd of the three atoms\n", 1,
     " ATMINP> Record 7: no record of coordinates follows it; the line is not an atom record (a title or trailer: "
     "remove it) or a record cut short (write the file again)"},
    {"zu_user_two_records_trailer_line_then_end", false, zu_coordinates("USE (3A4/4F10.3)"), "in.xyz",
     user_two_records, 0, whole, "\nEnd of the three atoms\nEND\n", 1,
     " ATMINP> Record 7: no record of coordinates follows it; the line is not an atom record (a title or trailer: "
     "remove it) or a record cut short (write the file again)"},
    {"zu_user_two_records_trailer_line_without_line_end", false, zu_coordinates("USE (3A4/4F10.3)"), "in.xyz",
     user_two_records, 0, whole, "\nThe end", 1,
     " ATMINP> Record 7: no record of coordinates follows it; the line is not an atom record (a title or trailer: "
     "remove it) or the file was cut short (copy it or write it again)"},
    // A Diamond last line without its line end cut after B, in the blanks or in the names that
    // every atom before holds.
    {"zu_diamond_after_B", false, zu_coordinates("DIA"), "in.dia", diamond_atoms, 0, 40, "", 1,
     " ATMINP> Record 6: the file ends after column 40, before field 5 (A, columns 66-68), which the records before "
     "it hold"},
    {"zu_diamond_inside_residue_name", false, zu_coordinates("DIA"), "in.dia", diamond_atoms, 0, 67, "", 1,
     " ATMINP> Record 6: the file ends after column 67, inside field 5 (A, columns 66-68)"},
    {"zu_diamond_in_blanks_before_atom_name", false, zu_coordinates("DIA"), "in.dia", diamond_atoms, 0, 74, "", 1,
     " ATMINP> Record 6: the file ends after column 74, before field 7 (A, columns 76-79)"},
    // A PDB last line cut inside its record name: an atom record, not a record of another kind.
    {"zu_pdb_inside_record_name", false, zu_coordinates("PDB"), "in.pdb", "model.pdb", 1, 3, "", 1,
     " ATMINP> Record 248: the file ends after column 3, inside the record name ATOM"},
    {"zu_pdb_inside_hetatm_record_name", false, zu_coordinates("PDB"), "in.pdb", "model.pdb", 0, whole, "\nhe", 1,
     " ATMINP> Record 250: the file ends after column 2, inside the record name HETATM"},
    // ... and one with its line end, which an editor may have put back: said, the atoms read.
    {"zu_pdb_record_name_start_with_line_end", false, zu_coordinates("PDB"), "in.pdb", "model.pdb", 1, 3, "\n", 0,
     " ATMINP> *Warning* Record 248 of file in.pdb, its last line, holds only \"ATO\", the start of the record name "
     "ATOM\n"
     " ATMINP> The file may have been cut there and its last line ended by an editor: copy it or write it again if "
     "it was cut; if not, remove the line"},
    {"zu_pdb_hetatm_record_name_start_with_cr_lf", false, zu_coordinates("PDB"), "in.pdb", "model.pdb", 0, whole,
     "\nhet\r\n", 0,
     " ATMINP> *Warning* Record 250 of file in.pdb, its last line, holds only \"het\", the start of the record name "
     "HETATM"},
    {"kova_model_record_name_start_with_lone_cr", true, kova_model, "search.pdb", "model.pdb", 1, 1, "\r", 0,
     " ATMINP> *Warning* Record 248 of file search.pdb, its last line, holds only \"A\", the start of the record "
     "name ATOM"},
    {"kova_model_inside_record_name", true, kova_model, "search.pdb", "model.pdb", 1, 2, "", 1,
     " ATMINP> Record 248: the file ends after column 2, inside the record name ATOM"},
    {"zu_refined_models_inside_record_name", false, zu_refined_models, "refined.pdb", "model_turned.pdb", 1, 1, "",
     1, " RFPCTF> Record 248: the file ends after column 1, inside the record name ATOM"},
    {"zu_refined_models_record_name_start_with_line_end", false, zu_refined_models, "refined.pdb",
     "model_turned.pdb", 1, 3, "\r\n", 0,
     " RFPCTF> *Warning* Record 248 of file refined.pdb, its last line, holds only \"ATO\", the start of the record "
     "name ATOM\n"
     " RFPCTF> The file may have been cut there and its last line ended by an editor: copy it or write it again if "
     "it was cut; if not, remove the line"},
    // A PDB file of two models: every atom is read, and the terminal says they make one molecule.
    {"zu_pdb_two_models", false, zu_coordinates("PDB"), "in.pdb", "two models:model.pdb", 0, whole, "", 0,
     " ATMINP> *Warning* File in.pdb holds 2 models (MODEL records): their atoms are read as one molecule"},
    {"kova_model_two_models", true, kova_model, "search.pdb", "two models:model.pdb", 0, whole, "", 0,
     " ATMINP> *Warning* File search.pdb holds 2 models (MODEL records): their atoms are read as one molecule"},
    // zu's file of refined models (FUNC RFPC) holding model_turned.pdb twice: as two MODELs without
    // a TER, one refined model, named; as two PDB files joined, each closed by END, two models
    // (regression: one, and one solution).
    {"zu_refined_models_two_models", false, zu_refined_models, "refined.pdb",
     turned_model_twice("MODEL        1\n", "ENDMDL\nMODEL        2\n", "ENDMDL\nEND\n"), 0, whole, "", 0,
     " RFPCTF> *Warning* Refined model 1 of file refined.pdb (the records up to its TER, END or REMARK) spans 2 "
     "MODEL records: their atoms are read as one molecule"},
    {"zu_refined_models_two_files_joined", false, zu_refined_models, "refined.pdb",
     turned_model_twice("", "END\n", "END\n"), 0, whole, "", 0, "          Total number of solutions found   2"},
    // ... as two files of atom records alone (zu's COOR OU writes no TER), one refined model whose
    // serial numbers start again, named, as first model and as second (regression: no word).
    {"zu_refined_models_atom_records_joined", false, zu_refined_models, "refined.pdb",
     turned_model_twice("", "", "END\n"), 0, whole, "", 0,
     " RFPCTF> *Warning* Refined model 1 of file refined.pdb (the records up to its TER, END or REMARK): its atom "
     "serial numbers start again at record 249 (1 after 248): the atoms of two models are read as one molecule\n"
     " RFPCTF> Put a TER between the models (before record 249) to search each one as a model of its own"},
    {"zu_refined_models_atom_records_joined_in_model_2", false, zu_refined_models, "refined.pdb",
     turned_model_twice("", "TER\n", turned_model_twice("", "", "")), 0, whole, "", 0,
     " RFPCTF> *Warning* Refined model 2 of file refined.pdb (the records up to its TER, END or REMARK): its atom "
     "serial numbers start again at record 498 (1 after 248)"},
    // zu's RF peak file (FUNC RFPE) with a letter or a NUL byte in an angle of its last line: the
    // file and the record are named (regression: the number reader's bare "RRREAD> *Fatal*
    // Unrecognized character in number").
    {"zu_peaks_letter_in_angle", false, zu_peaks, "peaks.txt", peak_lines, 0, 8, "X.00 60.00\n", 1,
     " RFPKIN> Record 4: angle 2, \"5X.00\", does not read as a number"},
    {"zu_peaks_nul_byte_in_angle", false, zu_peaks, "peaks.txt", peak_lines, 0, 8, std::string(1, '\0') + ".00 60.00\n",
     1, " RFPKIN> Record 4: angle 2, \"5^@.00\", does not read as a number"},
    // zu's file of refined models (FUNC RFPC): the last atom record of the model, cut.
    {"zu_refined_models_inside_y", false, zu_refined_models, "refined.pdb", "model_turned.pdb", 1, 42, "", 1,
     " RFPCTF> Record 248: the record ends after column 42, before the end of its coordinates in column 54"},
    {"zu_refined_models_inside_B", false, zu_refined_models, "refined.pdb", "model_turned.pdb", 1, 64, "", 1,
     " RFPCTF> Record 248: the file ends after column 64, inside field 13 (F6.2, columns 61-66)"},
    {"zu_refined_models_after_z", false, zu_refined_models, "refined.pdb", "model_turned.pdb", 1, 54, "", 1,
     " RFPCTF> Record 248: the file ends after column 54, before field 12 (F6.2, columns 55-60), which the records "
     "before it hold"},
    {"zu_refined_models_inside_B_with_line_end", false, zu_refined_models, "refined.pdb", "model_turned.pdb", 1, 64,
     "\n", 0, models_searched},
    // zu's RF peak file (FUNC RFPE), split into words: the last orientation line cut inside its
    // third angle, or right after it (words have no columns: a whole angle there looks the same),
    // followed by a blank, and with its line end.
    {"zu_peaks_inside_third_angle", false, zu_peaks, "peaks.txt", peak_lines, 0, 15, "", 1,
     " RFPKIN> Record 4: the file ends at column 15, in or right after the third angle, without a line end"},
    {"zu_peaks_right_after_third_angle", false, zu_peaks, "peaks.txt", peak_lines, 0, whole, "", 1,
     " RFPKIN> Record 4: the file ends at column 18, in or right after the third angle, without a line end"},
    // ... or inside its first or second angle: "10.00  40" of "10.00  40.00 110.00".
    {"zu_peaks_inside_second_angle", false, zu_peaks, "peaks.txt", peak_lines, 0, 9, "", 1,
     " RFPKIN> Record 4: the file ends at column 9, without a line end, after 2 of the 3 angles: the line is cut "
     "short"},
    {"zu_peaks_inside_first_angle", false, zu_peaks, "peaks.txt", peak_lines, 0, 3, "", 1,
     " RFPKIN> Record 4: the file ends at column 3, without a line end, after 1 of the 3 angles: the line is cut "
     "short"},
    {"zu_peaks_inside_second_angle_with_line_end", false, zu_peaks, "peaks.txt", peak_lines, 0, 9, "\n", 0,
     first_peak_read},
    {"zu_peaks_blank_after_third_angle", false, zu_peaks, "peaks.txt", peak_lines, 0, whole, " ", 0, peaks_read},
    {"zu_peaks_inside_third_angle_with_line_end", false, zu_peaks, "peaks.txt", peak_lines, 0, 15, "\n", 0,
     peaks_read},
    // zu's difference coefficients (FUNC DIFF), "(3i4, 2f8.2)": h, k, l and the coefficient.
    {"zu_differences_inside_coefficient", false, zu_differences, "diff.dat", "p212121.hkl", 0, 16, "", 1,
     " DIFINP> Record 284: the file ends after column 16, inside field 4 (F8.2, columns 13-20)"},
    {"zu_differences_after_l", false, zu_differences, "diff.dat", "p212121.hkl", 0, 12, "", 1,
     " DIFINP> Record 284: the file ends after column 12, before field 4 (F8.2, columns 13-20), which the records "
     "before it hold"},
    {"zu_differences_after_coefficient", false, zu_differences, "diff.dat", "p212121.hkl", 0, 20, "", 0,
     models_searched},
    {"zu_differences_inside_coefficient_with_line_end", false, zu_differences, "diff.dat", "p212121.hkl", 0, 16,
     "\n", 0, models_searched},
    // zu's calculated structure factors (COOR FC), read here as "(3I4, F8.2, 8X, F8.2)": the phase
    // stands in columns 29-36, after the skipped sigma.
    {"zu_terms_inside_phase", false, zu_terms, "terms.fc", "p212121.hkl", 0, 31, "", 1,
     " SFREAD> Record 284, field 5 (phi) of format (3I4, F8.2, 8X, F8.2): F8.2, columns 29-36: the file ends after "
     "column 31, inside the field"},
    // Inside the skipped sigma, before the phase every term before holds.
    {"zu_terms_inside_skipped_sigma", false, zu_terms, "terms.fc", "p212121.hkl", 0, 25, "", 1,
     " SFREAD> Record 284, field 5 (phi) of format (3I4, F8.2, 8X, F8.2): F8.2, columns 29-36: the file ends after "
     "column 25, before the field, which the records before it hold"},
    {"zu_terms_inside_skipped_sigma_with_line_end", false, zu_terms, "terms.fc", "p212121.hkl", 0, 25, "\n", 0,
     terms_read},
    {"zu_terms_inside_phase_with_line_end", false, zu_terms, "terms.fc", "p212121.hkl", 0, 31, "\n", 0, terms_read},
    // A blank line is no record: the records before a last line cut at a field boundary hold the
    // field all the same. Regression: the blank line, read as 0 0 0 with nothing beyond column 0,
    // let such a cut line read as a whole one (a difference coefficient 0, a reflection without
    // sigma), status 0.
    {"kova_reflections_after_F_after_a_blank_line", true, kova_reflections, "data.hkl", "blank line:p212121.hkl", 0,
     20, "", 1,
     " FOBSIN> Record 285, field 5 (sig) of format (3I4, 3F8.2): F8.2, columns 21-28: the file ends after column 20, "
     "before the field, which the records before it hold"},
    {"zu_reflections_after_F_after_a_blank_line", false, zu_reflections, "data.hkl", "blank line:p212121.hkl", 0, 20,
     "", 1,
     " FOBSIN> Record 285, field 5 (sig) of format (3i4, 2f8.2): F8.2, columns 21-28: the file ends after column "
     "20, before the field, which the records before it hold"},
    {"zu_differences_after_l_after_a_blank_line", false, zu_differences, "diff.dat", "blank line:p212121.hkl", 0, 12,
     "", 1,
     " DIFINP> Record 285: the file ends after column 12, before field 4 (F8.2, columns 13-20), which the records "
     "before it hold"},
    {"zu_terms_inside_skipped_sigma_after_a_blank_line", false, zu_terms, "terms.fc", "blank line:p212121.hkl", 0, 25,
     "", 1,
     " SFREAD> Record 285, field 5 (phi) of format (3I4, F8.2, 8X, F8.2): F8.2, columns 29-36: the file ends after "
     "column 25, before the field, which the records before it hold"},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

/// The text of a case's file whole: a data file of the crystal table, the PELO map of the
/// missing-input table, or the text given.
std::string source_text(const std::string& source) {
    if (source.find('\n') != std::string::npos) return source;
    // "two models:NAME": the file NAME twice, as models 1 and 2.
    if (source.rfind("two models:", 0) == 0) {
        const std::string model = source_text(source.substr(11));
        return "MODEL        1\n" + model + "ENDMDL\nMODEL        2\n" + model + "ENDMDL\n";
    }
    // "blank line:NAME": the file NAME with a blank line after its hundredth.
    if (source.rfind("blank line:", 0) == 0) {
        std::string text = source_text(source.substr(11));
        std::size_t at = 0;
        for (int line = 0; line < 100; ++line) at = text.find('\n', at) + 1;
        return text.insert(at, "\n");
    }
    if (source == "PELOMAP") return file_text(fs::path(MISSING_INPUT_DATA) / source);
    return file_text(fs::path(CRYSTAL_TABLE_DATA) / source);
}

/// The file of a case: its source with the chosen line cut and what follows it.
std::string damaged_file(const Case& c) {
    const std::string text = source_text(c.source);
    // The line starts of the text (which ends with a line end).
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) starts.push_back(at);
    const std::size_t start = starts[starts.size() - 1 - c.from_end];
    const std::size_t end = text.find('\n', start);
    return text.substr(0, start) + text.substr(start, std::min(end - start, c.columns)) + std::string(c.ending);
}

class CutRecords : public testing::TestWithParam<Case> {};

TEST_P(CutRecords, AreRefusedOrReadAsBefore) {
    const Case& c = GetParam();
    std::string pattern = (fs::temp_directory_path() / "cut_records_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    for (const char* name : {"p212121.hkl", "box.hkl", "model.pdb", "model_turned.pdb"})
        fs::copy_file(fs::path(CRYSTAL_TABLE_DATA) / name, folder / name);
    std::ofstream(folder / c.file, std::ios::binary) << damaged_file(c);
    std::string job = "PRIN job.prt\n" + c.job;
    program_runs::replace_all(job, "FILE", c.file);
    std::ofstream(folder / "job.com") << job;

    const auto run = run_program(c.kova ? KOVA_PROGRAM : ZU_PROGRAM, folder, folder / "job.com", folder / "job.log",
                                 folder / "job.err");
    const std::string log = file_text(folder / "job.log");
    const std::string listing = log + file_text(folder / "job.prt");
    EXPECT_FALSE(run.signalled) << run.signal;
    EXPECT_EQ(run.status, c.status) << log;
    EXPECT_NE(listing.find(c.expected), std::string::npos) << "no " << c.expected << " in\n" << log;
    if (c.status != 0) {
        // The message names the file: a reading error, or the warning of the record that ended the atoms.
        EXPECT_TRUE(log.find("> *Fatal* Error reading") != std::string::npos ||
                    log.find("> *Warning* Record ") != std::string::npos)
            << log;
        EXPECT_NE(log.find(c.file), std::string::npos) << log;
        EXPECT_EQ(log.find("Program finished successfully."), std::string::npos) << log;
    }
    if (!HasFailure()) fs::remove_all(folder);
}

// The shipped P1PC job (examples/1cbs/refine.com) with its search model without the last 60 bytes,
// which end inside the OXT record: that atom was read at the origin.
TEST(CutRecords, TheShippedSearchModelCutShortEndsTheP1pcJob) {
    std::string pattern = (fs::temp_directory_path() / "cut_records_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    for (const char* name : {"model_p1box.hkl", "1cbs_fobs.hkl"})
        fs::copy_file(fs::path(EXAMPLE_DATA) / name, folder / name);
    const std::string model = file_text(fs::path(EXAMPLE_DATA) / "1cbs_search_model.pdb");
    ASSERT_EQ(model.substr(model.size() - 83), "ATOM   1091  OXT GLU A 137       9.903  17.424   4.665  1.00 22.23"
                                               "           O\nEND\n");
    std::ofstream(folder / "1cbs_search_model.pdb", std::ios::binary) << model.substr(0, model.size() - 60);
    const auto run = run_program(KOVA_PROGRAM, folder, fs::path(EXAMPLE_JOBS) / "refine.com", folder / "job.log",
                                 folder / "job.err");
    const std::string log = file_text(folder / "job.log");
    EXPECT_FALSE(run.signalled);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(log.find(" ATMINP> *Fatal* Error reading input atomic coordinate file 1cbs_search_model.pdb\n"
                       " ATMINP> Record 1093: the record ends after column 23, before the end of its coordinates in "
                       "column 54; the file looks cut short: copy it or write it again\n PROGRAM ABORT\n"),
              std::string::npos)
        << log;
    if (!HasFailure()) fs::remove_all(folder);
}

std::string test_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, CutRecords, testing::ValuesIn(cases), test_name);

}  // namespace
