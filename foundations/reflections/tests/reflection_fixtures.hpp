// Shared set-up of the reflection tests: crystals with completed cells and symmetry, scratch
// files, and the fatal-message lines of a call.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/crystal/cell.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/crystal/space_groups.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "foundations/tests/support/temporary_folder.hpp"

namespace foundations::testing {

/// The committed test data folder.
inline std::filesystem::path test_data(std::string_view name) {
    return std::filesystem::path(FOUNDATIONS_TEST_DATA) / name;
}

/// Completes the cell of one crystal.
inline void set_cell(celdim& cells, int crystal, const CellValues& cell) {
    cells.cell[static_cast<std::size_t>(crystal - 1)] = cell;
    std::ostringstream print;
    gtcell(crystal, cells, print, "TITLE");
}

/// Sets one crystal's operators up from a space-group name or number, identity first.
inline void set_group(spgcym& symmetry, int crystal, std::string_view group) {
    auto table = std::make_unique<symspg>();
    inispg(*table);
    if (!symnam(group, crystal, symmetry)) ADD_FAILURE() << "no space group " << group;
    std::ostringstream print;
    std::ostringstream terminal;
    spgsym(crystal, *table, symmetry, print, terminal);
}

/// A scratch folder of its own inside the test's working folder, removed at the end; its files are
/// named relative to the working folder, so that they fit the 72-column file-name fields.
class ScratchFolder {
  public:
    /// Writes a file of the given records (one per line) and returns its name.
    std::string write(std::string_view name, const std::vector<std::string>& records) const {
        std::string text;
        for (const auto& record : records) text.append(record).append("\n");
        return folder_.write(name, text);
    }
    /// Copies a file of the test data folder into the scratch folder and returns its new name.
    std::string copy(std::string_view name) const {
        std::filesystem::copy_file(test_data(name), folder_.path() / name);
        return folder_.file(name);
    }
    std::filesystem::path path() const { return folder_.path(); }

  private:
    TemporaryFolder folder_{{}, "rf"};
};

/// The lines of the fatal error a call raises (and a test failure when it raises none).
template <class Call>
std::vector<std::string> fatal_lines(Call&& call) {
    try {
        call();
    } catch (const FatalError& error) {
        EXPECT_EQ(error.kind(), FatalKind::terminate);
        return error.lines();
    }
    ADD_FAILURE() << "no fatal error";
    return {};
}

/// The lines of a listing.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// Whether `text` holds `line` as one of its lines.
inline bool has_line(const std::string& text, const std::string& line) {
    for (const auto& l : lines_of(text))
        if (l == line) return true;
    return false;
}

}  // namespace foundations::testing
