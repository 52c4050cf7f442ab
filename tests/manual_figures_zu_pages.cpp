// The manual's figure table: the rows of zu's and merido's pages and the reference pages, with the runs they name.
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

std::vector<Sentence> zu_page_sentences() { return sentences; }

std::vector<Run> zu_page_runs() { return run_table; }

}  // namespace manual_figures::table
