// The manual's worked examples of reading (manual_rule_examples_test.cpp): records read through
// their formats and the records a file's end cuts, kova's command lines, symmetry cards read and
// written, a cell against its group, powers and intensities beyond single precision, and the last
// line of a peak file.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "foundations/crystal/cell_fit.hpp"
#include "foundations/crystal/space_groups.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "foundations/reflections/intensity_limits.hpp"
#include "foundations/reflections/reflection_reader.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "kova/tests/command_session.hpp"
#include "manual_figures.hpp"
#include "manual_figures_table.hpp"
#include "manual_rule_examples.hpp"
#include "zu/searches/rotation_search.hpp"
#include "zu/tests/session.hpp"

namespace manual_rule_examples {

namespace {

using manual_figures::figure;

// Reflection files (files.md, messages.md).

/// What the reflection reader says of the first record of `contents` that does not read through
/// `format`; "(every record reads)" when all do.
std::string reflection_problem(const std::string& contents, const std::string& format) {
    // Each call gets its own folder and writes `contents` there as data.hkl, so no example sees
    // another's file. The stream is opened in binary so the bytes reach the reader unchanged,
    // including a last line without a line end.
    OwnFolder folder;
    const fs::path file = folder.path() / "data.hkl";
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader below opens it.
    std::ofstream(file, std::ios::binary) << contents;
    foundations::ReflectionFile reader(file.string(), format, false);
    // Both steps must succeed before records can be asked for; failing either gives a fixed text
    // that the examples' checks will not match.
    if (!reader.open() || !reader.start_pass()) return "(the file does not open)";
    foundations::Reflection reflection;
    // Readable records are skipped, so the result is either the end of the file or the problem of
    // the first record that fails. Only that first failure is ever reported.
    for (;;) {
        switch (reader.next(false, reflection)) {
            case foundations::ReflectionFile::Status::reflection:
                continue;
            case foundations::ReflectionFile::Status::end:
                return "(every record reads)";
            case foundations::ReflectionFile::Status::unreadable:
                return reader.problem();
        }
    }
}

// A complete record for (3I4, 2F8.2): three 4-column indices make 12 columns, then two 8-column
// values make 28, then the line end. The examples append a second record after it, so the record
// under test is always the file's last line.
constexpr const char* whole_record = "   6   0   0  175.60    4.43\n";

// Symmetry cards (kova.md, zu.md, files.md).

/// The twelfths of the translations a card is kept with, or nothing when the card is refused.
std::optional<foundations::Twelfths> card_translation(const std::string& card,
                                                      const foundations::SymmetryCardOptions& options) {
    // Whatever the card reader writes to its terminal is collected here and dropped. A refusal
    // reaches the caller only as a FatalError, which becomes nullopt.
    std::ostringstream terminal;
    try {
        return foundations::read_symmetry_card(card, options, terminal).translation;
    } catch (const foundations::FatalError&) {
        return std::nullopt;
    }
}

/// "x + 3/4" for 9 twelfths: a translation of the first row as the pages write it.
std::string as_fraction_of_edge(int twelfths) {
    // Only the first entry of the list is passed and used. For example, 9 twelfths becomes 0.75
    // before it is turned into a fraction.
    const std::vector<std::string> fractions =
        manual_figures::table::as_fractions({static_cast<double>(twelfths) / 12.0}, {});
    return "x + " + fractions.front();
}

/// The first row of the text an operator is written with, for an identity rotation and the
/// translation `twelfths` along a.
std::string written_first_row(int twelfths) {
    const foundations::IntegerMatrix3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The rotation is the identity, so the first row holds only x and the translation along a. The
    // row is the text before the first comma. If there were no comma, find would give npos and
    // substr would keep the whole text.
    const std::string text = foundations::operator_text(identity, {twelfths, 0, 0});
    return text.substr(0, text.find(','));
}

/// The cards the pages say end the run, each as the page writes it when it is refused.
std::string refused(const std::string& written, const std::string& card) {
    // Cards are read under zu's options. A card that is read makes the page's claim false, so it
    // comes back wrapped in a parenthesised marker instead of the page's own wording.
    return card_translation(card, foundations::zu_symmetry_cards) ? "(" + written + " is read)" : written;
}

// Cells (messages.md).

bool cell_fits_group(const foundations::CellValues& cell, const std::string& group) {
    // The table must be filled by inispg before any group is looked up in it.
    foundations::symspg table;
    foundations::inispg(table);
    int count = 0;
    std::array<foundations::IntegerMatrix3, foundations::max_symmetry_operators> rotations{};
    std::array<foundations::Twelfths, foundations::max_symmetry_operators> translations{};
    // load_table_group fills the count, rotations and translations through the bundle of
    // references. Only the count and the rotations are used for the fit; the translations are
    // filled but not checked.
    foundations::load_table_group(table, foundations::padded_group_name(group), 0,
                                  {count, rotations, translations});
    return foundations::cell_fits_operators(cell, count, rotations);
}

/// The cell kova keeps for crystal A from an ACEL line.
foundations::CellValues acel(const std::string& line) {
    // A fresh kova session per call means the ACEL line is the only command run. Entry 0 holds
    // crystal A's cell.
    kova::test_support::Session run;
    run.commands({line});
    return run.state.celdim.cell[0];
}

// The peak file of zu's FUNC RFPE (zu-rf-driven-search.md, messages.md).

/// The line naming the record of a peak file whose orientations end with `last` (no line end).
std::string peak_file_problem(const std::string& last) {
    // The file has three header lines and then the orientation under test, with no line end unless
    // `last` carries one. fatal_lines gathers the lines of the fatal message that read_peak_file
    // gives.
    zu::testing::Session run;
    std::istringstream file("EULE ZYZ\nSANG E\nSTOP\n" + last);
    const std::vector<std::string> lines =
        zu::testing::fatal_lines([&] { zu::read_peak_file(run.state, file); });
    for (const std::string& line : lines)
        if (line.find("Record") != std::string::npos) return line.substr(line.find("Record"));
    return "(no record named)";
}

}  // namespace

// Each entry pairs a name and a manual page with a lambda that builds its text by running the
// code. When an outcome differs from what the page says, the text carries a parenthesised marker
// such as "(read)" instead of the page's wording.
std::vector<Example> reading_examples() {
    return {
        // files.md: reflection files.
        {"ImpliedDecimals", "docs/files.md",
         [] {
             // The field has no decimal point, so the value depends on the format's decimal
             // places. The result is printed to 2 places.
             const auto fields = foundations::Format("(F8.2)").read_record("   12345", 1);
             return "`   12345` under `F8.2` reads " + figure(std::get<double>(fields[0]), 2);
         }},
        {"FormatWithoutParentheses", "docs/files.md",
         [] {
             kova::test_support::Session run;
             run.commands({"AFOR 3I4,2F8.2"});
             // Trailing blanks are stripped so the stored format can be compared exactly, showing
             // how the line without parentheses was kept.
             return "`AFOR 3I4,2F8.2` is `" + without_trailing_blanks(run.state.acryst.format) + "`";
         }},
        {"LastLineCutInsideANumber", "docs/files.md",
         [] {
             // The claim needs two checks to pass. The same record written whole, with a line end,
             // must read. The record cut inside its intensity must be refused as cut short.
             const bool whole = reflection_problem(std::string(whole_record) + "   2   1   9  136.67\n",
                                                   "(3I4, 2F8.2)") == "(every record reads)";
             const bool refused =
                 reflection_problem(std::string(whole_record) + "   2   1   9  136", "(3I4, 2F8.2)")
                     .find("cut short") != std::string::npos;
             // Only the ending of the text depends on the checks; the quoted cut line is always
             // printed.
             return std::string("reads (`   2   1   9  136` for `   2   1   9  136.67`), the file was ") +
                    (whole && refused ? "cut short" : "(read as whole)");
         }},
        {"LastLineCutInsideANumberMessage", "docs/messages.md",
         [] {
             const std::string problem =
                 reflection_problem(std::string(whole_record) + "   2   1   9  136", "(3I4, 2F8.2)");
             // The message is quoted starting at the part that names the F8.2 field and its
             // columns.
             return "stops inside a number (`" + from_text(problem, "F8.2, columns") + "`)";
         }},
        {"LastLineCutBeforeAField", "docs/files.md",
         [] {
             // This last line ends just after the F field, with no line end, so the sigma field is
             // missing entirely rather than cut.
             const std::string problem =
                 reflection_problem(std::string(whole_record) + "   2   1   9  136.67", "(3I4, 2F8.2)");
             return "(`   2   1   9  136.67` where the other records hold a sigma): `" +
                    from_text(problem, "F8.2, columns") + "`";
         }},
        {"LastLineCutAfterASign", "docs/messages.md",
         [] {
             // The cut falls right after the minus sign of the third index. The quote is taken
             // from the I4 field's description up to the words "cut short:".
             const std::string problem =
                 reflection_problem(std::string(whole_record) + "   4   0  -", "(3I4, 2F8.2)");
             return "(`" + through_text(from_text(problem, "I4, columns"), "cut short:") +
                    " ...` for a last line `   4   0  -` cut after the sign of an index)";
         }},
        {"SquareBeyondSinglePrecision", "docs/files.md",
         [] {
             char limit[16];
             // The square root of the largest float is printed in one-digit E form, giving about
             // 1.8E+19. Any intensity above it has a square that overflows single precision.
             std::snprintf(limit, sizeof limit, "%.1E", std::sqrt(static_cast<double>(FLT_MAX)));
             // `1.0E+30` is 7 characters, right-aligned in the 8-column F field. Its square,
             // 1.0E+60, is far beyond single precision.
             const std::string problem = reflection_problem(
                 std::string(whole_record) + "   1   0   0 1.0E+30    1.00\n", "(3I4, 2F8.2)");
             const bool refused = problem.find("its square is beyond single precision") != std::string::npos;
             return std::string("(above about ") + limit +
                    ", such as `1.0E+30`, which fits an `F8.2` field) is " +
                    (refused ? "refused the same way" : "(read)");
         }},
        {"PhaseLessColumns", "docs/tutorial.md",
         [] {
             // 3I4 covers columns 1 to 12 and F8.2 covers 13 to 20. 20X then skips 20 columns, so
             // the last F8.2 reads columns 41 to 48.
             const foundations::Format format("(3I4, F8.2, 20X, F8.2)");
             const auto places = format.find_field_places(5);
             if (!places) return std::string("(the format places no fields)");
             std::ifstream data(project_top() / "examples/data/model_p1box.hkl");
             std::string first;
             std::getline(data, first);
             const auto fields = format.read_record(first, 5);
             // Index 3 is the F field, after the three indices. position is counted from zero,
             // hence +1: position 12 prints as columns 13 to 20.
             const auto& f = (*places)[3];
             return "F from columns " + std::to_string(f.position + 1) + " to " +
                    std::to_string(f.position + f.width) + " and the sigma from blank columns (" +
                    figure(std::get<double>(fields[4]), 0) + ", so the";
         }},

        // kova.md: commands, symmetry cards.
        {"WordSeparators", "docs/kova.md",
         [] {
             // Each line is run in a separate session, so the two spellings cannot share state.
             const auto resolution = [](const std::string& line) {
                 kova::test_support::Session run;
                 run.commands({line});
                 return std::make_pair(run.state.acryst.dmax, run.state.acryst.dmin);
             };
             // 8 and 3.5 are exact in float, so == compares the stored limits exactly.
             const bool same = resolution("RESO 8,3.5") == resolution("RESO=8 3.5") &&
                               resolution("RESO 8,3.5") == std::make_pair(8.0f, 3.5f);
             return std::string("so `RESO 8,3.5` and `RESO=8 3.5` are ") +
                    (same ? "the same" : "(not the same)");
         }},
        {"FirstFourLetters", "docs/kova.md",
         [] {
             kova::test_support::Session run;
             run.commands({"RESOLUTION 8 3.5"});
             const bool reso = run.state.acryst.dmax == 8.0f && run.state.acryst.dmin == 3.5f;
             return std::string("`RESOLUTION 8 3.5` is ") + (reso ? "`RESO`" : "(not RESO)");
         }},
        {"TranslationsModuloOneEdge", "docs/kova.md",
         [] {
             // A refused card yields -1 for each axis instead of throwing, so the text still
             // prints and shows the failure.
             const auto t = card_translation("-X,Y-1/2,3/2-Z", foundations::kova_symmetry_cards)
                                .value_or(foundations::Twelfths{-1, -1, -1});
             return "so `Y-1/2` is kept as " + std::to_string(t[1]) + " twelfths and `3/2-Z` as " +
                    std::to_string(t[2]);
         }},
        {"LocalAxisFoldWords", "docs/kova.md",
         [] {
             // The fold is taken only when exactly one local axis was kept. Otherwise 0 is
             // returned, which is how the 720 case shows that no axis was kept.
             const auto axes = [](const std::string& line) {
                 kova::test_support::Session run;
                 run.commands({line});
                 return run.state.locaxs.naxis == 1 ? run.state.locaxs.axfold[0] : 0;
             };
             const std::string zero = axes("LOCS 0 0 1 0 V") == 2 ? "is a two-fold" : "(is no two-fold)";
             const std::string negative = axes("LOCS 0 0 1 -3 V") == 2 ? "is a two-fold" : "(is no two-fold)";
             const std::string turns = axes("LOCS 0 0 1 720 V") == 0 ? "(`LOCS 0 0 1 720 V`)" : "(720 kept)";
             return "so that `LOCS 0 0 1 0 V` " + zero + "|whole turns " + turns + "|(`LOCS 0 0 1 -3 V` " +
                    negative + " along z)";
         }},

        // zu.md and files.md: symmetry cards read and written.
        {"TwelfthsAsDigit", "docs/zu.md",
         [] {
             // A bare digit is read as twelfths. Its kept value is shown as a fraction of the a
             // edge.
             const auto t = card_translation("X+6,Y,Z", foundations::zu_symmetry_cards);
             return "(`X+6` is " + (t ? as_fraction_of_edge((*t)[0]) : std::string("(refused)")) + ")";
         }},
        {"SignBeforeATranslation", "docs/zu.md",
         [] {
             // Both cards must be read. The quarter's raw twelfths are printed beside its
             // fraction, so the value kept after the minus sign is visible.
             const auto quarter = card_translation("X-1/4,Y,Z", foundations::zu_symmetry_cards);
             const auto half = card_translation("X-1/2,Y,Z", foundations::zu_symmetry_cards);
             if (!quarter || !half) return std::string("(a card is refused)");
             return "`X-1/4` is " + as_fraction_of_edge((*quarter)[0]) + " (" +
                    std::to_string((*quarter)[0]) +
                    " twelfths), the same operator up to a lattice translation, and `X-1/2` is " +
                    as_fraction_of_edge((*half)[0]);
         }},
        {"TranslationsRefused", "docs/zu.md",
         [] {
             // Each card is refused only when its written form appears bare; a card that is read
             // shows up in parentheses.
             return "A bare number of two digits (" + refused("`X+12`", "X+12,Y,Z") +
                    "), a fraction that is not a whole number of twelfths (" + refused("`1/5`", "X+1/5,Y,Z") +
                    ", " + refused("`1/24`", "X+1/24,Y,Z") + "),|So does a decimal translation (" +
                    refused("`X+0.5`", "X+0.5,Y,Z") + ") or one with a zero (" +
                    refused("`X+1/10`", "X+1/10,Y,Z") + ")";
         }},
        {"OperatorsWrittenInZuMapFiles", "docs/zu.md",
         [] {
             // 4, 3 and 2 twelfths are checked as fractions, and 1 and 7 as digits. The 5, 6 and
             // 11 twelfths cases are shown as written rather than checked.
             const bool fractions = written_first_row(4) == "1/3+x" && written_first_row(3) == "1/4+x" &&
                                    written_first_row(2) == "1/6+x";
             const bool digits = written_first_row(1) == "1+x" && written_first_row(7) == "7+x";
             return std::string(fractions ? "halves, thirds, quarters and sixths as" : "(not all as)") +
                    " fractions (`" + written_first_row(6) + "`), " +
                    (digits ? "1, 5 and 7" : "(not 1 and 7)") + " twelfths as their digit (`" +
                    written_first_row(5) + "`) and 11 twelfths as `-1` (`" + written_first_row(11) + "`)";
         }},
        {"OperatorsWrittenInKovaMapFiles", "docs/files.md",
         [] {
             // These are the same checks as the zu example, so both pages describe one writer;
             // only the wording differs.
             const bool fractions = written_first_row(4) == "1/3+x" && written_first_row(3) == "1/4+x" &&
                                    written_first_row(2) == "1/6+x";
             const bool digits = written_first_row(1) == "1+x" && written_first_row(7) == "7+x";
             return std::string(fractions ? "halves, thirds, quarters and sixths as" : "(not all as)") +
                    " fractions, `" + written_first_row(6) + "`; " +
                    (digits ? "1, 5 and 7" : "(not 1 and 7)") + " twelfths as their digit, `" +
                    written_first_row(5) + "`; 11 twelfths as `" + written_first_row(11) + "`";
         }},

        // messages.md: a cell against its group; powers and intensities beyond single precision.
        {"CellFitsItsGroup", "docs/messages.md",
         [] {
             const bool edge = foundations::cell_edge_tolerance == 1.0e-4;
             // The two cells differ only in alpha, set just inside and just outside the angle
             // tolerance printed beside them.
             const std::string first =
                 cell_fits_group(acel("ACEL 62 62 130 90.009 90 90"), "P43212") ? "fits" : "(does not fit)";
             const std::string second =
                 cell_fits_group(acel("ACEL 62 62 130 90.011 90 90"), "P43212") ? "(fits)" : "does not";
             return std::string("equal edges agree to 1 part in ") + (edge ? "10000" : "(another)") +
                    " and each angle the group fixes is within " +
                    figure(foundations::cell_angle_tolerance, 2) +
                    " degree of its 90 or 120 (`ACEL 62 62 130 90.009 90 90` " + first +
                    " P43212, `90.011` " + second + ")";
         }},
        {"PowerNamedInEForm", "docs/messages.md",
         [] {
             kova::test_support::Session run;
             run.commands({"APOW 1E10"});
             // The stored power is formatted under the name APOW, the same way the message names
             // it.
             return "(`... with " + foundations::power_setting("APOW", run.state.acryst.power) +
                    "` for `APOW 1E10`)";
         }},
        {"IntensityHeldItsSquareNot", "docs/kova.md",
         [] {
             // 1.0E+18 squared is 1.0E+36, which is below the largest float of about 3.4E+38. Its
             // square, 1.0E+72, is not.
             const real f = 1.0e18f;
             const real intensity = f * f;
             foundations::IntensitySquares squares;
             squares.add(intensity, 2, f);
             std::string named = "(not named)";
             try {
                 // The overflow is expected to throw a FatalError. If it did not, or if no line
                 // held "holds F =", the text keeps "(not named)".
                 foundations::raise_intensity_overflow(
                     {"FOBSIN", true, "data.hkl", "", "", "ACUT", squares.first_too_large()});
             } catch (const foundations::FatalError& error) {
                 for (const std::string& line : error.lines())
                     if (line.find("holds F =") != std::string::npos) named = from_text(line, "holds F =");
             }
             char value[16];
             std::snprintf(value, sizeof value, "%.1E", static_cast<double>(intensity));
             // isfinite confirms that the float product itself did not overflow.
             const bool held = std::isfinite(intensity);
             return "(`... " + named + "`: an F of 1.0E+18 gives an intensity of " + value + ", which " +
                    (held ? "single precision holds" : "(overflows)") + ", but not its square)";
         }},

        // zu-rf-driven-search.md and messages.md: the peak file's last line cut short.
        {"PeakFileCutInsideTheThirdAngle", "docs/messages.md",
         [] { return "(`" + through_text(peak_file_problem("120.00  40.00 3"), "cut short") + "`)"; }},
        {"PeakFileCutInsideTheSecondAngle", "docs/messages.md",
         [] { return "(`" + through_text(peak_file_problem("10.00  40"), "cut short") + "`)"; }},
        // zu-rf-driven-search.md, messages.md and decisions.md: an angle beyond single precision.
        {"PeakFileAngleBeyondSinglePrecision", "docs/zu-rf-driven-search.md",
         [] {
             char largest[16];
             // FLT_MAX prints as about 3.4E+38, so the angle 1.0E+39 below cannot be held in
             // single precision.
             std::snprintf(largest, sizeof largest, "%.1E", static_cast<double>(FLT_MAX));
             // This line ends with a line end, so it is whole; the record is refused for its size,
             // not as cut.
             return "then `RFPKIN> " + peak_file_problem("1.0E+39 40.00 110.00\n") +
                    "`|too large for single precision (above about " + largest + ")";
         }},
        {"PeakFileAngleBeyondSinglePrecisionMessages", "docs/messages.md",
         [] {
             return "is a number beyond single precision: `" + peak_file_problem("1.0E+39 40.00 110.00\n") +
                    "`";
         }},
        {"PeakFileAngleBeyondSinglePrecisionDecisions", "docs/decisions.md",
         [] { return "(`" + peak_file_problem("1.0E+39 40.00 110.00\n") + "`)"; }},
        {"PeakFileExamples", "docs/zu-rf-driven-search.md",
         [] {
             // The two cuts fall in different places, one inside the third angle and one inside
             // the second. Each must give its own wording.
             const bool third = peak_file_problem("120.00  40.00 3").find("third angle") != std::string::npos;
             const bool second =
                 peak_file_problem("10.00  40").find("2 of the 3 angles") != std::string::npos;
             return std::string(third ? "been cut inside it" : "(read)") +
                    " (`120.00  40.00 3` for `120.00  40.00 300.00`)|" +
                    (second ? "an orientation cut inside its first or second angle" : "(read)") +
                    " (`10.00  40` for `10.00  40.00 110.00`)";
         }},

        // files.md: the widths of the fixed columns.
        {"AmplitudeFieldWidth", "docs/files.md",
         [] {
             const foundations::Format narrow("(F8.2)"), wide("(F10.2)");
             // F8.2 holds at most 99999.99 in 8 characters. 100000.00 needs 9 and fails, while
             // F10.2 holds it.
             const bool needs_wider = !narrow.find_unfit_value({99999.99}) &&
                                      narrow.find_unfit_value({100000.0}) &&
                                      !wide.find_unfit_value({100000.0});
             return std::string("(an F of ") + (needs_wider ? "100000" : "(another value)") +
                    " or more needs `%10.2f` and `F10.2`";
         }},

        // kova.md: numbers on a command line; zu.md and decisions.md: fractions of twelfths.
        {"NumbersOnACommandLine", "docs/kova.md",
         [] {
             std::string written;
             for (const std::string word : {"12", "-0.25", ".5", "1.5E-2"}) {
                 real value = 0;
                 try {
                     // A word that fails to read throws, and the -999 set below then never equals
                     // the float value std::stof gives for the same word.
                     foundations::rrread(word, static_cast<int>(word.size()), value);
                 } catch (const foundations::FatalError&) {
                     value = -999;
                 }
                 const bool read = value == std::stof(word);
                 written += (written.empty() ? "" : ", ") +
                            (read ? "`" + word + "`" : "(" + word + " does not read)");
             }
             return "Numbers may be written " + written + ";";
         }},
        {"FractionsOfTwelfths", "docs/zu.md",
         [] {
             std::string read;
             for (const auto& [fraction, twelfths] : std::vector<std::pair<std::string, int>>{
                      {"1/2", 6}, {"2/3", 8}, {"1/12", 1}, {"2/12", 2}, {"11/12", 11}}) {
                 const auto t = card_translation("X+" + fraction + ",Y,Z", foundations::zu_symmetry_cards);
                 read += (read.empty() ? "" : ", ") +
                         (t && (*t)[0] == twelfths ? "`" + fraction + "`" : "(" + fraction + " not read)");
             }
             return "a fraction of whole numbers that is a whole number of twelfths: " + read + ".";
         }},
        {"CardsReadLenientlyBefore", "docs/decisions.md",
         [] {
             // A copy of kova's options with strict translations turned off, so kova's own options
             // are not changed.
             foundations::SymmetryCardOptions lenient = foundations::kova_symmetry_cards;
             lenient.strict_translations = false;
             const auto twelfth = card_translation("X+1/12,Y,Z", lenient);
             const auto decimal = card_translation("X+0.5,Y,Z", lenient);
             // The same decimal card must be refused under kova's default options. Otherwise the
             // lenient readings prove nothing.
             const bool refused_now = !card_translation("X+0.5,Y,Z", foundations::kova_symmetry_cards);
             if (!twelfth || !decimal || !refused_now) return std::string("(no lenient reading)");
             return "earlier, `X+1/12` was read as " + std::to_string((*twelfth)[0]) +
                    " twelfths and `X+0.5` as " + std::to_string((*decimal)[0]) + ", without an error";
         }},
    };
}

}  // namespace manual_rule_examples
