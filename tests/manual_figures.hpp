// The figures the manual's prose gives of runs and of the scripts that made the example crystals,
// tied to where they come from: one table of sentences (manual_figures_*_pages.cpp and
// manual_figures_examples.cpp, fields in manual_figures_table.hpp), each with its page,
// its words with {} for each figure, and for each figure the file, line and number it comes from.
// A test that has made a run checks every sentence of it: each figure formatted as the page writes
// it, the sentence must stand on its page, so that a figure changed on either side fails.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace manual_figures {

/// A page's text with every run of white space made one space, so that a phrase reads the same
/// wherever the page breaks its lines.
std::string page_text(const std::filesystem::path& page);

/// How a page writes a figure: `decimals` digits after the point when 0 or more, or one of the
/// forms below.
constexpr int spelled = -1;            // a whole number as a word: "three"
constexpr int spelled_capital = -2;    // the same at the start of a sentence: "Three"
constexpr int grouped_thousands = -3;  // a whole number with commas between thousands: "1,368"

/// A measured figure as a page writes it (see the forms above).
std::string figure(double value, int decimals);

/// Whether the page holds the phrase (its figures formatted from what the test measured).
::testing::AssertionResult page_says(const std::filesystem::path& page, const std::string& phrase);

/// The numbers of a line: integers and decimals with their signs, in order.
std::vector<double> numbers_of(const std::string& line);

/// One job of a run: the program and its commands, a shipped job (a path from the top of the
/// project) or the command block of a page that holds the given line ("docs/PAGE.md|LINE"). Its
/// standard output goes to `log` in the run folder.
struct Step {
    const char* program;  // "kova", "zu" or "merido"
    const char* job;
    const char* log;
    int status = 0;
};

/// The jobs of one run, made one after another in one folder holding the files of examples/data.
/// `made_by` names the test that makes the run and checks its sentences: the table test itself
/// (empty), or a placement test that makes the same jobs for its own measures.
struct Run {
    const char* name;
    std::vector<Step> steps;
    const char* made_by = "";
};

/// The runs the sentences name.
const std::vector<Run>& runs();

/// Makes the run's steps in `folder`; each returns its status (-2 for a page block not found).
/// `merido` is needed only for a run with a step of merido's.
void make_run(const Run& run, const std::filesystem::path& folder, const char* kova, const char* zu,
              const char* merido = nullptr);

/// Checks every sentence of the run named `run` against the files of `folder`, where it was made;
/// returns how many it checked.
int check_sentences(const std::string& run, const std::filesystem::path& folder);

/// The words of every sentence whose run is not in runs() (so that no test would check it).
std::vector<std::string> sentences_without_run();

/// How many sentences the table ties, and how many figures.
std::pair<int, int> table_size();

}  // namespace manual_figures
