// The worked examples of the manual's rules against the routines that apply them: each row builds
// a page's words from the example's input and what the routine the page describes makes of it
// (a record read through a format, a symmetry card, a cell against its group, a set of contour
// levels, a thread count, ...), and the page must say exactly that. A digit changed in the
// page's example, or a routine that comes to another result, fails its row. Where no routine is
// reachable as a function, the row runs the program on a small job. The rows are in
// manual_rule_examples_reading.cpp and manual_rule_examples_maps_models.cpp.
#include "manual_rule_examples.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "manual_figures.hpp"

namespace manual_rule_examples {

const fs::path& project_top() {
    static const fs::path top = PROJECT_TOP;
    return top;
}

OwnFolder::OwnFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("manual-rule-examples-" + std::to_string(random()));
    fs::create_directories(path_);
}

OwnFolder::~OwnFolder() {
    fs::remove_all(path_);
}

std::string from_text(const std::string& text, const std::string& from) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.substr(at);
}

std::string through_text(const std::string& text, const std::string& to) {
    const std::size_t at = text.find(to);
    return at == std::string::npos ? text : text.substr(0, at + to.size());
}

std::string without_trailing_blanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string line_with(const std::string& log, const std::string& start) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(start) != std::string::npos) return line.substr(line.find_first_not_of(' '));
    return "(no line holding " + start + ")";
}

ProgramRun run_program(const char* program, const std::vector<std::string>& jobs,
                       const std::vector<std::string>& data, const std::vector<std::string>& kept) {
    OwnFolder folder;
    for (const std::string& file : data)
        fs::copy_file(project_top() / "examples/data" / file, folder.path() / file);
    const auto contents = [&folder](const std::string& name) {
        std::ifstream in(folder.path() / name);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    ProgramRun run{"", 0, {}};
    for (const std::string& job : jobs) {
        std::ofstream(folder.path() / "job.com") << job;
        const std::string command =
            "cd '" + folder.path().string() + "' && '" + program + "' < job.com > terminal.log 2>&1";
        const int raw = std::system(command.c_str());
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.log = contents("terminal.log");
    }
    for (const std::string& name : kept) run.files[name] = contents(name);
    return run;
}

std::string shipped_job(const std::string& path) {
    std::ifstream in(project_top() / path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace manual_rule_examples

namespace {

using manual_rule_examples::Example;

/// `text` with each run of white space made one blank, as manual_figures::page_text reads a page.
std::string one_blank_between_words(const std::string& text) {
    std::istringstream in(text);
    std::string words;
    for (std::string word; in >> word;) words += (words.empty() ? "" : " ") + word;
    const bool opens = !text.empty() && std::isspace(static_cast<unsigned char>(text.front()));
    const bool closes = !text.empty() && std::isspace(static_cast<unsigned char>(text.back()));
    return (opens ? " " : "") + words + (closes ? " " : "");
}

std::vector<Example> all_examples() {
    std::vector<Example> examples = manual_rule_examples::reading_examples();
    for (Example& example : manual_rule_examples::map_and_model_examples())
        examples.push_back(std::move(example));
    return examples;
}

class ManualRuleExamples : public ::testing::TestWithParam<Example> {};

TEST_P(ManualRuleExamples, PageSaysWhatTheRoutineGives) {
    const Example& example = GetParam();
    const std::string words = example.words();
    for (std::size_t start = 0;;) {
        const std::size_t bar = words.find('|', start);
        const std::string phrase = one_blank_between_words(words.substr(start, bar - start));
        EXPECT_TRUE(manual_figures::page_says(manual_rule_examples::project_top() / example.page, phrase));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualRuleExamples, ::testing::ValuesIn(all_examples()),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
