// Tests of the reflection reader: a pass through a small file, the filter's order of tests, the
// counts and their lines, files of intensities, the problem line of a fatal end, awkward records
// and the lines of files as they end.
#include "foundations/reflections/reflection_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/reflections/tests/reflection_fixtures.hpp"

namespace foundations {
namespace {

using testing::lines_of;
using testing::ScratchFolder;

// 1/d**2 of (h, k, l) in a cubic cell of 8 Angstrom, exact in floats.
real cubic_s(const Hkl& hkl) {
    return static_cast<real>(hkl[0] * hkl[0] + hkl[1] * hkl[1] + hkl[2] * hkl[2]) / 64.0f;
}

/// Reads every reflection of one pass.
std::vector<Reflection> read_all(ReflectionFile& file, bool with_phase) {
    std::vector<Reflection> all;
    EXPECT_TRUE(read_pass(file, with_phase, [&](const Reflection& r) { all.push_back(r); }));
    return all;
}

TEST(ReflectionReader, CountsEachRejectionOfASmallFileAndListsThem) {
    ScratchFolder folder;
    // Resolution 6 to 2 Angstrom: s from 1/36 to 1/4, i.e. h*h + k*k + l*l from 1.78 to 16.
    const std::string name = folder.write("small.hkl", {
                                                           "   1   0   0   50.00    1.00",  // s too low
                                                           "   4   1   0   50.00    1.00",  // s too high
                                                           "   2   0   0    3.00    2.00",  // F/sigma 1.5 < 2
                                                           "   2   1   0    4.00    0.00",  // F < 5 (sigma 0)
                                                           "   2   1   1   90.00    1.00",  // F > 80
                                                           "   2   2   0   40.00    1.00",  // kept
                                                           "   0   0  -3   20.00    1.00",  // kept
                                                       });
    ReflectionFile file(name + "   ", "(3I4, 2F8.2)  ", false);
    ASSERT_TRUE(file.open());
    const ReflectionFilter filter = make_filter(6.0f, 2.0f, 2.0f, 5.0f, 80.0f);
    ReflectionCounts counts;
    std::vector<Hkl> kept;
    ASSERT_TRUE(read_pass(file, false, [&](const Reflection& r) {
        const Rejection why = filter.test(cubic_s(r.hkl), r.f, r.sigma);
        counts.count(why);
        if (why == Rejection::none) kept.push_back(r.hkl);
    }));
    EXPECT_EQ(counts.read, 7);
    EXPECT_EQ(counts.resolution, 2);
    EXPECT_EQ(counts.sigma, 1);
    EXPECT_EQ(counts.low, 1);
    EXPECT_EQ(counts.high, 1);
    EXPECT_EQ(counts.available, 2);
    EXPECT_EQ(kept, (std::vector<Hkl>{{2, 2, 0}, {0, 0, -3}}));

    std::ostringstream print;
    write_counts(print, counts, {6.0f, 2.0f, 2.0f, 5.0f, 80.0f});
    write_available(print, counts.available);
    EXPECT_EQ(lines_of(print.str()),
              (std::vector<std::string>{
                  "     After Reading Through the Reflection File --",
                  "",
                  "",
                  "                 7 reflections total were read in",
                  "                 2 reflections were rejected for being outside the resolution range  6.00 - 2.00 "
                  "Angstroms",
                  "                 1 reflections were rejected for F(input) <  2.00 * Sigma(input)",
                  "                 1 reflections were rejected for F(input) <     5.00",
                  "                 1 reflections were rejected for F(input) >    80.00",
                  "",
                  "                 2 reflections are available for calculation after all the above rejections",
              }));
    // Without an upper limit the F > fmax line is left out.
    std::ostringstream open_ended;
    write_counts(open_ended, counts, {6.0f, 2.0f, 2.0f, 5.0f, 0.0f});
    EXPECT_EQ(lines_of(open_ended.str()).size(), 7u);

    // A second pass reads the same reflections again.
    EXPECT_EQ(read_all(file, false).size(), 7u);
}

TEST(ReflectionReader, FilterTestsResolutionThenSigmaThenLowThenHigh) {
    const ReflectionFilter filter = make_filter(10.0f, 2.0f, 3.0f, 1.0f, 100.0f);  // s from 0.01 to 0.25
    struct Case {
        real s;
        real f;
        real sigma;
        Rejection expected;
    };
    const Case cases[] = {
        {0.005f, 0.5f, 1.0f, Rejection::resolution},  // fails every test: the first one counts
        {0.300f, 500.0f, 1.0f, Rejection::resolution},
        {0.100f, 0.5f, 1.0f, Rejection::sigma},  // below fmin too
        {0.100f, 0.5f, 0.0f, Rejection::low},    // no sigma: no F/sigma test
        {0.100f, 0.5f, -1.0f, Rejection::low},
        {0.100f, 200.0f, 1.0f, Rejection::high},
        {0.100f, 100.0f, 1.0f, Rejection::none},  // at the limits: kept
        {0.010f, 3.0f, 1.0f, Rejection::none},
        {0.250f, 1.0f, 0.0f, Rejection::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filter.test(c.s, c.f, c.sigma), c.expected) << c.s << ' ' << c.f << ' ' << c.sigma;
    }
    // No upper limit when fmax is 0.
    EXPECT_EQ(make_filter(10.0f, 2.0f, 3.0f, 1.0f, 0.0f).test(0.1f, 1.0e9f, 1.0f), Rejection::none);
}

TEST(ReflectionReader, FilesOfIntensitiesSkipTheirHeaderAndReadWithExponentOne) {
    const WorkingFormat intensities = working_format("H  ", 2.5f);
    EXPECT_TRUE(intensities.intensities);
    EXPECT_EQ(intensities.text, std::string(intensity_format));
    EXPECT_EQ(intensities.power, 1.0f);
    const WorkingFormat plain = working_format("(3I4, 3F8.2)", 2.5f);
    EXPECT_FALSE(plain.intensities);
    EXPECT_EQ(plain.text, "(3I4, 3F8.2)");
    EXPECT_EQ(plain.power, 2.5f);

    ScratchFolder folder;
    const std::string name = folder.write(
        "i.hkl", {"header one", "header two", "header three", "   1   2   3  100.00   10.00", "  -1   0   4   20."});
    ReflectionFile file(name, intensities.text, true);
    ASSERT_TRUE(file.open());
    const std::vector<Reflection> all = read_all(file, false);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].hkl, (Hkl{1, 2, 3}));
    EXPECT_EQ(all[0].f, 100.0f);
    EXPECT_EQ(all[0].sigma, 10.0f);
    EXPECT_EQ(all[1].hkl, (Hkl{-1, 0, 4}));
    EXPECT_EQ(all[1].f, 20.0f);

    // A header cut short: the file holds no reflection.
    ReflectionFile short_file(folder.write("short.hkl", {"header one", "header two"}), intensities.text, true);
    ASSERT_TRUE(short_file.open());
    EXPECT_FALSE(short_file.start_pass());
    EXPECT_TRUE(read_all(short_file, false).empty());

    EXPECT_FALSE(ReflectionFile(folder.path().string() + "/missing.hkl", "(3I4, 2F8.2)", false).open());
}

TEST(ReflectionReader, PhasesAndTheProblemOfARecordThatDoesNotRead) {
    ScratchFolder folder;
    const std::string name =
        folder.write("p.hkl", {"   1   2   3   10.00    1.00   45.00", "   1   2   4   1x.00    1.00   45.00"});
    ReflectionFile file(name, "(3I4, 3F8.2)", false);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.start_pass());
    Reflection r;
    ASSERT_EQ(file.next(true, r), ReflectionFile::Status::reflection);
    EXPECT_EQ(r.phase, 45.0f);
    ASSERT_EQ(file.next(true, r), ReflectionFile::Status::unreadable);
    EXPECT_EQ(file.problem().rfind("Record 2, field 4 (F) of format (3I4, 3F8.2): ", 0), 0u) << file.problem();

    // The problem goes before the last line of the fatal message.
    static const Format problem_line("(' READER> ', a)");
    EXPECT_EQ(with_problem("\n FATAL\n ABORT", problem_line, "what"),
              (std::vector<std::string>{"", " FATAL", " READER> what", " ABORT"}));
    EXPECT_EQ(with_problem("\n FATAL\n ABORT", problem_line, ""),
              (std::vector<std::string>{"", " FATAL", " ABORT"}));
}

// A record after a good one, read by the reader as the format reads it alone: the same values,
// or the problem naming the record, the field and what the format says of it.
TEST(ReflectionReader, AwkwardRecordsReadAsTheFormatReadsThem) {
    struct Reading {
        const char* format;
        bool with_phase;
    };
    const std::vector<Reading> readings{{"(3I4, 2F8.2)", false},
                                        {"(3I4, F8.2, 20X, F8.2)", false},
                                        {"(3I4, 3F8.2)", true},
                                        {"(BZ, 3I4, 3F8.0)", true},
                                        {"(T5, I4, TL8, I4, T9, I4, 2F8.2)", false},
                                        {"(3I4, F8.2, E10.3)", false}};
    const std::vector<std::string> records{
        "  12  -3   7  123.45    5.67   90.00",
        "   1   2   3   12345     100",           // F without a point
        "   1   2   3",                           // short: F and sig past its end
        "",                                       // an empty line: no reflection
        "   1   2   3   -0.00   +0.00  -45.",     // signed zeros
        "   1   2   3       -   1.00",            // a sign alone
        "   1   2   3  1.5E+2   1.5+02  1.5D2",    // exponents
        "   1   2   3   1 2.5  1  2  ",            // blanks within fields
        "   1   2   3  12x.45    1.00",            // a letter
        "   1   2   3  1.0E99    1.00    1.00",    // beyond single precision
        "   1   2   3 1.0E-99 1.0E-50 1.0E-45",    // below it
        "9999   2   3    1.00    1.00",            // an index of four digits
        "  1-   2   3    1.00    1.00",            // a sign after the digits
        "   1   2   3    1.00    1.00\r",          // a carriage return ends the line
        "   1   2   3\t   1.00    1.00",           // a tab
        "   1   2   3    1.00    1.00    1.00    1.00    1.00    1.00",
    };
    const std::string good = "   4   5   6    7.00    8.00    9.00    1.00    2.00";
    const std::array<std::string, 6> names{"h", "k", "l", "F", "sig", "phi"};
    ScratchFolder folder;
    for (const Reading& reading : readings) {
        const Format format(reading.format);
        const std::size_t count = reading.with_phase ? 6 : 5;
        for (const std::string& record : records) {
            SCOPED_TRACE(std::string(reading.format) + " |" + record + "|");
            ReflectionFile file(folder.write("awkward.hkl", {good, record}), reading.format, false);
            ASSERT_TRUE(file.open());
            ASSERT_TRUE(file.start_pass());
            Reflection r;
            ASSERT_EQ(file.next(reading.with_phase, r), ReflectionFile::Status::reflection);
            std::string line = record;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<FormatField> fields;
            const FormatReadStatus status = format.try_read_record(line, count, fields);
            const auto status_of_next = file.next(reading.with_phase, r);
            if (is_blank_record(line)) {
                EXPECT_EQ(status_of_next, ReflectionFile::Status::end);
                continue;
            }
            if (status.is_error()) {
                ASSERT_EQ(status_of_next, ReflectionFile::Status::unreadable);
                EXPECT_EQ(file.problem(), "Record 2, field " + std::to_string(status.field) + " (" +
                                              names[status.field - 1] +
                                              ") of format " + reading.format + ": " + status.detail);
                continue;
            }
            ASSERT_TRUE(status.is_read());
            std::array<real, 3> values{};
            for (std::size_t i = 3; i < count; ++i) values[i - 3] = static_cast<real>(std::get<double>(fields[i]));
            const auto beyond = std::find_if(values.begin(), values.end(), [](real v) { return !std::isfinite(v); });
            if (beyond != values.end()) {
                ASSERT_EQ(status_of_next, ReflectionFile::Status::unreadable);
                EXPECT_EQ(file.problem(), "Record 2, field " + std::to_string(beyond - values.begin() + 4) + " (" +
                                              names[static_cast<std::size_t>(beyond - values.begin()) + 3] +
                                              ") of format " + reading.format +
                                              ": the value is beyond single precision");
                continue;
            }
            // A phase is an angle: 1.5D2 read with BZ is 1.5E+20 degrees.
            if (reading.with_phase && !(std::fabs(values[2]) <= 100000.0f)) {
                ASSERT_EQ(status_of_next, ReflectionFile::Status::unreadable);
                EXPECT_EQ(file.problem(), "Record 2, field 6 (phi) of format " + std::string(reading.format) +
                                              ": the phase is larger than any angle a file holds (larger than "
                                              "100000 degrees)");
                continue;
            }
            ASSERT_EQ(status_of_next, ReflectionFile::Status::reflection) << file.problem();
            for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r.hkl[i], std::get<long long>(fields[i]));
            EXPECT_EQ(r.f, values[0]);
            EXPECT_EQ(std::signbit(r.f), std::signbit(values[0]));
            EXPECT_EQ(r.sigma, values[1]);
            EXPECT_EQ(r.phase, values[2]);
            EXPECT_EQ(file.next(reading.with_phase, r), ReflectionFile::Status::end);
        }
    }
}

// Files far larger than the reader's block, with lines of every ending: each record is read once
// and in order, pass after pass, whatever block it falls in. Regression: a lone carriage return
// (files of old Mac tools) was no line end, so such a file read as one reflection.
TEST(ReflectionReader, LinesOfLargeFilesReadInOrderPassAfterPass) {
    struct Layout {
        const char* name;
        const char* ending;         // of every line; nothing: "\n", "\r" and "\r\n" in turn
        bool last_newline;          // the last line ends with the ending
        std::size_t long_line = 0;  // the record of this number (1-based) is padded to 70000 columns
        bool end_at_block_edge = false;  // record 1 is padded so that its line end starts at the
                                         // last byte of the reader's first block (64 KiB)
    };
    const std::vector<Layout> layouts{{"lf.hkl", "\n", true},
                                      {"crlf.hkl", "\r\n", true},
                                      {"cr.hkl", "\r", true},
                                      {"mixed.hkl", nullptr, true},
                                      {"open.hkl", "\n", false},
                                      {"open_crlf.hkl", "\r\n", false},
                                      {"open_cr.hkl", "\r", false},
                                      {"long.hkl", "\n", true, 2000},
                                      {"long_last.hkl", "\n", false, 12000},
                                      {"long_cr.hkl", "\r", true, 2000},
                                      {"crlf_across_blocks.hkl", "\r\n", true, 0, true},
                                      {"cr_across_blocks.hkl", "\r", true, 0, true},
                                      {"lf_across_blocks.hkl", "\n", true, 0, true}};
    constexpr std::array<const char*, 3> mixed_endings{"\n", "\r", "\r\n"};
    constexpr int reflections = 12000;
    const auto record_of = [](int i) {
        std::array<char, 64> text{};
        std::snprintf(text.data(), text.size(), "%4d%4d%4d%8.2f%8.2f", i % 50 - 25, -(i % 7), i / 100,
                      0.01 * i + 0.5, 0.001 * (i % 997));
        return std::string(text.data());
    };
    ScratchFolder folder;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::string text;
        for (int i = 1; i <= reflections; ++i) {
            text += record_of(i);
            if (static_cast<std::size_t>(i) == layout.long_line) text.append(70000, ' ');
            if (i == 1 && layout.end_at_block_edge) text.resize((1 << 16) - 1, ' ');
            if (i < reflections || layout.last_newline) {
                const auto turn = static_cast<std::size_t>(i) % mixed_endings.size();
                text += layout.ending != nullptr ? layout.ending : mixed_endings[turn];
            }
        }
        std::ofstream(folder.path() / layout.name, std::ios::binary) << text;
        ReflectionFile file((folder.path() / layout.name).string(), "(3I4, 2F8.2)", false);
        ASSERT_TRUE(file.open());
        for (int pass = 0; pass < 2; ++pass) {
            int i = 0;
            bool all_match = true;
            ASSERT_TRUE(read_pass(file, false, [&](const Reflection& r) {
                ++i;
                const std::string record = record_of(i);
                const Hkl hkl{std::atoi(record.substr(0, 4).c_str()), std::atoi(record.substr(4, 4).c_str()),
                              std::atoi(record.substr(8, 4).c_str())};
                const real f = static_cast<real>(std::strtod(record.substr(12, 8).c_str(), nullptr));
                const real sigma = static_cast<real>(std::strtod(record.substr(20, 8).c_str(), nullptr));
                if (all_match && (r.hkl != hkl || r.f != f || r.sigma != sigma)) {
                    ADD_FAILURE() << "record " << i << " |" << record << "| reads " << r.hkl[0] << " " << r.hkl[1]
                                  << " " << r.hkl[2] << " " << r.f << " " << r.sigma;
                    all_match = false;
                }
            }));
            EXPECT_EQ(i, reflections);
        }
    }
}

// An amplitude or sigma is squared into an intensity in single precision: one whose square is
// beyond it (1.0E+30 fits an F8.2 field) is the reading error, through the field-by-field path
// and through the format's own (a second record for F and sig); a phase must be an angle.
TEST(ReflectionReader, AmplitudesAndSigmasWhoseSquareIsBeyondSinglePrecisionAreRefused) {
    struct Case {
        std::array<const char*, 3> values;  // F, sig and phi, each right-justified in an F8.2 field
        const char* problem;                // the end of the problem; empty: the reflection reads
        real f;
    };
    const Case cases[] = {
        {{"1.0E+30", "1.00", "10.00"}, "field 4 (F) of format {}: its square is beyond single precision", 0},
        {{"-1.0E+30", "1.00", "10.00"}, "field 4 (F) of format {}: its square is beyond single precision", 0},
        {{"10.00", "1.0E+30", "10.00"}, "field 5 (sig) of format {}: its square is beyond single precision", 0},
        {{"1.90E+19", "1.00", "10.00"}, "field 4 (F) of format {}: its square is beyond single precision", 0},
        {{"1.0E+39", "1.00", "10.00"}, "field 4 (F) of format {}: the value is beyond single precision", 0},
        {{"1.80E+19", "1.00", "10.00"}, "", 1.80e19f},  // 3.24E+38, below the largest float 3.40E+38
        // A phase is not squared, but one beyond a turn or two of zero is no angle a file holds
        // (1.0E+30 once read without a word): up to 100000 degrees it reads.
        {{"10.00", "1.00", "1.0E+30"},
         "field 6 (phi) of format {}: the phase is larger than any angle a file holds (larger than 100000 degrees)", 0},
        {{"10.00", "1.00", "1.01E+05"},
         "field 6 (phi) of format {}: the phase is larger than any angle a file holds (larger than 100000 degrees)", 0},
        {{"10.00", "1.00", "-1.0E+05"}, "", 10.0f},
        {{"10.00", "1.00", "1.0E+39"}, "field 6 (phi) of format {}: the value is beyond single precision", 0},
    };
    const auto fields_of = [](const std::array<const char*, 3>& values) {
        std::string text;
        for (const char* value : values) text += std::string(8 - std::string(value).size(), ' ') + value;
        return text;
    };
    struct Layout {
        const char* format;
        bool split;  // indices and values on records of their own
    };
    const Layout layouts[] = {{"(3I4, 3F8.2)", false}, {"(3I4, /, 3F8.2)", true}};
    ScratchFolder folder;
    for (const Layout& layout : layouts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layout.format) + " " + fields_of(c.values));
            std::vector<std::string> lines{"   1   2   3"};
            if (!layout.split) lines.back() += "   10.00    1.00   10.00";
            if (layout.split) lines.push_back("   10.00    1.00   10.00");
            const std::string record = std::string(layout.split ? "" : "   4   5   6") + fields_of(c.values);
            if (layout.split) lines.push_back("   4   5   6");
            lines.push_back(record);
            ReflectionFile file(folder.write("large.hkl", lines), layout.format, false);
            ASSERT_TRUE(file.open());
            ASSERT_TRUE(file.start_pass());
            Reflection r;
            ASSERT_EQ(file.next(true, r), ReflectionFile::Status::reflection);
            const std::string problem = c.problem;
            if (problem.empty()) {
                ASSERT_EQ(file.next(true, r), ReflectionFile::Status::reflection) << file.problem();
                EXPECT_EQ(r.f, c.f);
                continue;
            }
            ASSERT_EQ(file.next(true, r), ReflectionFile::Status::unreadable);
            std::string expected = std::string("Record ") + (layout.split ? "3, " : "2, ") + problem;
            expected.replace(expected.find("{}"), 2, layout.format);
            EXPECT_EQ(file.problem(), expected);
        }
    }
}

// A reflection over two lines (a '/' in the format) across the reader's blocks, and a file that
// ends within one.
TEST(ReflectionReader, ReflectionsOverTwoLinesAndAFileEndingWithinOne) {
    constexpr int reflections = 9000;
    std::vector<std::string> lines;
    for (int i = 1; i <= reflections; ++i) {
        lines.push_back(std::string(4 - std::to_string(i % 1000).size(), ' ') + std::to_string(i % 1000) +
                        "   0   1");
        lines.push_back("   " + std::to_string(i % 10) + ".25    1.00");
    }
    lines.push_back("   7   8   9");
    ScratchFolder folder;
    ReflectionFile file(folder.write("two.hkl", lines), "(3I4, /, 2F8.2)", false);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.start_pass());
    Reflection r;
    for (int i = 1; i <= reflections; ++i) {
        ASSERT_EQ(file.next(false, r), ReflectionFile::Status::reflection) << i;
        ASSERT_EQ(r.hkl, (Hkl{i % 1000, 0, 1})) << i;
        ASSERT_EQ(r.f, static_cast<real>(i % 10) + 0.25f) << i;
    }
    ASSERT_EQ(file.next(false, r), ReflectionFile::Status::unreadable);
    EXPECT_EQ(file.problem(), "Record 18002, field 4 (F) of format (3I4, /, 2F8.2): the file ends before it; the file looks cut short: "
              "copy it or write it again");
}

// A file whose writing stopped inside its last line: a number the last line stops inside is the
// reading error, whether the reflection is read field by field or through the format over two
// records; a last line that stops at a field boundary, or has its line end, reads as before.
TEST(ReflectionReader, ALastLineWithoutItsEndThatStopsInsideANumberIsRefused) {
    struct Case {
        const char* format;
        const char* text;     // the whole file, as written
        const char* problem;  // empty: the file reads
    };
    const std::string advice = "; the file looks cut short: copy it or write it again";
    // Stopping at a field boundary, the last line may be a whole record lacking only its line end.
    const std::string boundary_advice =
        "; the file may have been cut short: end its last line if the file is whole; copy it or write it again if it "
        "was cut";
    const Case cases[] = {
        // A field the cut leaves unreadable, an index after its sign. Regression: no word of a cut.
        {"(3I4, 3F8.2)", "   1   2   3  136.67    7.83\n   4   0  -",
         "Record 2, field 3 (l) of format (3I4, 3F8.2): I4, columns 9-12, \"  -\" does not read as an integer; the file "
         "ends after column 11, inside the field"},
        {"(3I4, 3F8.2)", "   1   2   3  136.67    7.83\n   2   1   9  136",
         "Record 2, field 4 (F) of format (3I4, 3F8.2): F8.2, columns 13-20: the file ends after column 17, inside the "
         "field"},
        {"(3I4, 3F8.2)", "   1   2   3  136.67    7.83\n   2   1   9  136\n", ""},
        {"(3I4, 3F8.2)", "   1   2   3  136.67    7.83\n   2   1   9  136\r", ""},
        // At the end of F, where the reflection before holds a sigma: the sigma was cut off.
        {"(3I4, 3F8.2)", "   1   2   3  136.67    7.83\n   2   1   9  136.67",
         "Record 2, field 5 (sig) of format (3I4, 3F8.2): F8.2, columns 21-28: the file ends after column 20, before "
         "the field, which the records before it hold"},
        // ... where it holds none: a whole short record, read with sigma 0.
        {"(3I4, 3F8.2)", "   1   2   3  136.67\n   2   1   9  136.67", ""},
        {"(3I4, 3F8.2)", "   1   2   3  136.67        \n   2   1   9  136.67", ""},
        {"(3I4, /, 2F8.2)", "   1   2   3\n  136.67    7.83\n   2   1   9\n  136.67    7",
         "Record 4, field 5 (sig) of format (3I4, /, 2F8.2): F8.2, columns 9-16: the file ends after column 13, inside "
         "the field"},
        {"(3I4, /, 2F8.2)", "   1   2   3\n  136.67    7.83\n   2   1   9\n  136.67",
         "Record 4, field 5 (sig) of format (3I4, /, 2F8.2): F8.2, columns 9-16: the file ends after column 8, before "
         "the field, which the records before it hold"},
        {"(3I4, /, 2F8.2)", "   1   2   3\n  136.67\n   2   1   9\n  136.67", ""},
        // Skipped columns hold no number: the last line stops in them short of the sigma the
        // reflection before holds, or where the reflection before stops too.
        {"(3I4, F8.2, 4X, F8.2)", "   1   2   3  136.67    7.83\n   2   1   9  136.67  ",
         "Record 2, field 5 (sig) of format (3I4, F8.2, 4X, F8.2): F8.2, columns 25-32: the file ends after column "
         "22, before the field, which the records before it hold"},
        {"(3I4, F8.2, 4X, F8.2)", "   1   2   3  136.67  \n   2   1   9  136.67  ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScratchFolder folder;
        const std::string path = (folder.path() / "cut.hkl").string();
        std::ofstream(path, std::ios::binary) << c.text;
        ReflectionFile file(path, c.format, false);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.start_pass());
        Reflection r;
        ASSERT_EQ(file.next(false, r), ReflectionFile::Status::reflection) << file.problem();
        const auto second = file.next(false, r);
        if (std::string(c.problem).empty()) {
            ASSERT_EQ(second, ReflectionFile::Status::reflection) << file.problem();
            EXPECT_EQ(file.next(false, r), ReflectionFile::Status::end);
        } else {
            ASSERT_EQ(second, ReflectionFile::Status::unreadable);
            const std::string problem = c.problem;
            EXPECT_EQ(file.problem(),
                      problem + (problem.ends_with("which the records before it hold") ? boundary_advice : advice));
        }
    }
}

TEST(ReflectionReader, IndexBoxWidensToEveryIndex) {
    std::array<std::array<int, 3>, 2> box{{{9999, 9999, 9999}, {-999, -999, -999}}};
    widen(box, {3, -2, 5});
    widen(box, {-1, 4, 0});
    EXPECT_EQ(box[0], (std::array<int, 3>{-1, -2, 0}));
    EXPECT_EQ(box[1], (std::array<int, 3>{3, 4, 5}));
}

}  // namespace
}  // namespace foundations
