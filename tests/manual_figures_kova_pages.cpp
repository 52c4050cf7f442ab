// The manual's figure table: the rows of kova's pages, with the runs they name.
#include "manual_figures_table.hpp"

namespace manual_figures::table {

namespace {

// clang-format off
const std::vector<Sentence> sentences = {
};

const std::vector<Run> run_table = {
};
// clang-format on

}  // namespace

std::vector<Sentence> kova_page_sentences() { return sentences; }

std::vector<Run> kova_page_runs() { return run_table; }

}  // namespace manual_figures::table
