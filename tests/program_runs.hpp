// Running a built program as a whole: its command file on standard input, its terminal log and
// its errors in files of the run folder, and how the process ended.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace program_runs {

/// The whole content of a file, or an empty text when it cannot be read.
std::string file_text(const std::filesystem::path& path);

/// Every occurrence of `what` in `text` replaced by `by`.
void replace_all(std::string& text, std::string_view what, std::string_view by);

/// How a program run ended: by a signal, or with an exit status.
struct Run {
    bool signalled = false;
    int signal = 0;
    int status = -1;
};

/// Runs `program` in `folder` with standard input from `input`, output and errors to files.
Run run_program(const char* program, const std::filesystem::path& folder, const std::filesystem::path& input,
                const std::filesystem::path& output, const std::filesystem::path& errors);

}  // namespace program_runs
