// The manual's worked examples of its rules (manual_rule_examples_test.cpp): the row of the table
// and the helpers the rows of its two files share.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundations/numerics/constants.hpp"

namespace manual_rule_examples {

namespace fs = std::filesystem;
using foundations::real;

/// The top of the project, where the pages are.
const fs::path& project_top();

/// A worked example of a page: the page (a path from the top of the project) and its words as
/// the routine's results make them; a row may give several phrases of one paragraph, parted by
/// '|'.
struct Example {
    const char* name;
    const char* page;
    std::function<std::string()> words;
};

/// A folder of the caller's own, removed at its end.
class OwnFolder {
  public:
    OwnFolder();
    ~OwnFolder();
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

/// `text` from the first `from` on (the whole text when it holds none).
std::string from_text(const std::string& text, const std::string& from);

/// `text` up to and with the first `to` (the whole text when it holds none).
std::string through_text(const std::string& text, const std::string& to);

std::string without_trailing_blanks(std::string text);

/// The line of `log` holding `start`, without its leading blanks; "(no line ...)" when none does.
std::string line_with(const std::string& log, const std::string& start);

/// What a program run on small jobs left: the terminal log and the status of its last job, and the
/// files it was asked for.
struct ProgramRun {
    std::string log;
    int status;
    std::map<std::string, std::string> files;
};

/// `program` run on `jobs`, one after another, in a folder holding `data` (files of
/// examples/data), and the files `kept` they wrote. For the rows whose routine is no function of
/// its own.
ProgramRun run_program(const char* program, const std::vector<std::string>& jobs,
                       const std::vector<std::string>& data, const std::vector<std::string>& kept = {});

/// A shipped job's text (a path from the top of the project).
std::string shipped_job(const std::string& path);

/// The examples of reading: formats and fixed columns, command lines, symmetry cards, cells,
/// powers and peak files (manual_rule_examples_reading.cpp).
std::vector<Example> reading_examples();

/// The examples of maps and models: contour levels, thread rounds, grids, map files, atomic
/// models, rotations, the calculator and the rules shown by runs
/// (manual_rule_examples_maps_models.cpp).
std::vector<Example> map_and_model_examples();

}  // namespace manual_rule_examples
