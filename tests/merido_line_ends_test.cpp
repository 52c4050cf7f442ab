// merido's jobs with CR LF line ends (files written on Windows), on standard input and in its
// command files: every merido example of the manual and every whole-session job of merido's own
// tests gives the same terminal log, errors and exit status as with LF line ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_runs.hpp"

namespace {

namespace fs = std::filesystem;
using program_runs::file_text;
using program_runs::replace_all;
using program_runs::run_program;

/// A merido job: its commands and the command files it reads, by name.
struct Job {
    std::string label;
    std::string commands;
    std::vector<std::pair<std::string, std::string>> files;  // name in the run folder, content
    std::vector<std::string> folders;                         // folders the job names
};

/// The ```merido blocks of the manual's pages, each labelled PAGE:LINE of its opening fence.
std::vector<Job> manual_jobs() {
    std::vector<Job> jobs;
    for (const auto& entry : fs::directory_iterator(MANUAL_PAGES)) {
        if (entry.path().extension() != ".md") continue;
        std::ifstream page(entry.path());
        std::string line;
        int number = 0;
        Job* open = nullptr;
        while (std::getline(page, line)) {
            ++number;
            if (open != nullptr) {
                if (line.starts_with("```")) {
                    open = nullptr;
                } else {
                    open->commands += line + "\n";
                }
            } else if (line == "```merido") {
                jobs.push_back({entry.path().filename().string() + ":" + std::to_string(number), "", {}, {}});
                open = &jobs.back();
            }
        }
    }
    return jobs;
}

/// The whole-session jobs of merido's tests: NAME.com with the files of NAME.inputs/.
std::vector<Job> session_jobs() {
    std::vector<Job> jobs;
    for (const auto& entry : fs::directory_iterator(MERIDO_SESSIONS)) {
        if (entry.path().extension() != ".com") continue;
        Job job{entry.path().filename().string(), file_text(entry.path()), {}, {}};
        fs::path inputs = entry.path();
        inputs.replace_extension(".inputs");
        if (fs::is_directory(inputs)) {
            for (const auto& input : fs::directory_iterator(inputs)) {
                const std::string name = input.path().filename().string();
                if (input.is_directory()) {
                    job.folders.push_back(name);
                } else {
                    job.files.emplace_back(name, file_text(input.path()));
                }
            }
        }
        jobs.push_back(job);
    }
    return jobs;
}

std::string with_crlf(std::string text) {
    replace_all(text, "\n", "\r\n");
    return text;
}

struct Outcome {
    program_runs::Run run;
    std::string out;
    std::string error;
};

/// Runs `job` in the new folder `folder`, its commands and its command files with CR LF line ends
/// where asked.
Outcome run_job(const Job& job, const fs::path& folder, bool commands_crlf, bool files_crlf) {
    fs::create_directories(folder);
    for (const std::string& name : job.folders) fs::create_directory(folder / name);
    for (const auto& [name, content] : job.files)
        std::ofstream(folder / name, std::ios::binary) << (files_crlf ? with_crlf(content) : content);
    std::ofstream(folder / "job.com", std::ios::binary) << (commands_crlf ? with_crlf(job.commands) : job.commands);
    Outcome result;
    result.run = run_program(MERIDO_PROGRAM, folder, folder / "job.com", folder / "out.txt", folder / "error.txt");
    result.out = file_text(folder / "out.txt");
    result.error = file_text(folder / "error.txt");
    return result;
}

// Regression: the carriage return stayed on the last word of each line, so `AM ... ZYZ 1` warned
// about the number "1\r" and loaded register 11, `@@ file` opened no file, and `IM 1` of a
// singular matrix ended with status 0.
TEST(MeridoLineEnds, CrLfReadsAsLf) {
    std::vector<Job> jobs = manual_jobs();
    ASSERT_FALSE(jobs.empty()) << "no merido example found in " << MANUAL_PAGES;
    const std::vector<Job> sessions = session_jobs();
    ASSERT_FALSE(sessions.empty()) << "no merido session found in " << MERIDO_SESSIONS;
    jobs.insert(jobs.end(), sessions.begin(), sessions.end());
    // Commands typed with LF that open command files written with CR LF, and the reverse.
    jobs.push_back({"command files of CR LF",
                    "AM 74.9 77.5 183.7 E ZYZ 1\n@@ two.com\nPA\n@@ singular.com\nPM\n",
                    {{"two.com", "MA 1 P XZK 2\nMA 1 E ZXZ 3\n"}, {"singular.com", "MI 1 2 3 4 5 6 7 8 9 4\nIM 4\n"}},
                    {}});

    int n = 0;
    for (const Job& job : jobs) {
        ++n;
        const Outcome lf = run_job(job, "lf" + std::to_string(n), false, false);
        ASSERT_FALSE(lf.run.signalled) << job.label;
        // Every line, then the commands alone, then the command files alone with CR LF.
        const bool both[][2] = {{true, true}, {true, false}, {false, true}};
        for (const auto& [commands_crlf, files_crlf] : both) {
            if (job.files.empty() && !(commands_crlf && files_crlf)) continue;
            const std::string label = job.label + (commands_crlf ? " [commands CR LF]" : "") +
                                      (files_crlf && !job.files.empty() ? " [files CR LF]" : "");
            const fs::path folder = "crlf" + std::to_string(n) + (commands_crlf ? "c" : "") + (files_crlf ? "f" : "");
            const Outcome crlf = run_job(job, folder, commands_crlf, files_crlf);
            EXPECT_FALSE(crlf.run.signalled) << label;
            EXPECT_EQ(crlf.run.status, lf.run.status) << label << "\n" << crlf.out;
            EXPECT_EQ(crlf.out, lf.out) << label;
            EXPECT_EQ(crlf.error, lf.error) << label;
        }
    }
}

}  // namespace
