// merido's jobs with CR LF line ends (files written on Windows), lone CR line ends (files of old
// Mac tools) and the three in turn, on standard input and in its command files: every merido
// example of the manual and every whole-session job of merido's own tests gives the same terminal
// log, errors and exit status as with LF line ends. A NUL byte in a command is shown as "^@", and
// a command file whose name holds one is not opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_runs.hpp"
#include "foundations/tests/support/line_ends.hpp"

namespace {

using test_support::with_line_ends;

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

struct Outcome {
    program_runs::Run run;
    std::string out;
    std::string error;
};

/// Runs `job` in the new folder `folder`, its commands and its command files with the line ends
/// `ending` (see with_line_ends) where asked.
Outcome run_job(const Job& job, const fs::path& folder, bool commands_ended, bool files_ended,
                const std::string& ending = "\r\n") {
    fs::create_directories(folder);
    for (const std::string& name : job.folders) fs::create_directory(folder / name);
    for (const auto& [name, content] : job.files)
        std::ofstream(folder / name, std::ios::binary)
            << (files_ended ? with_line_ends(content, ending) : content);
    std::ofstream(folder / "job.com", std::ios::binary)
        << (commands_ended ? with_line_ends(job.commands, ending) : job.commands);
    Outcome result;
    result.run = run_program(MERIDO_PROGRAM, folder, folder / "job.com", folder / "out.txt", folder / "error.txt");
    result.out = file_text(folder / "out.txt");
    result.error = file_text(folder / "error.txt");
    return result;
}

/// Every merido job: the manual's examples, the whole sessions and jobs of command files.
std::vector<Job> every_job() {
    std::vector<Job> jobs = manual_jobs();
    EXPECT_FALSE(jobs.empty()) << "no merido example found in " << MANUAL_PAGES;
    const std::vector<Job> sessions = session_jobs();
    EXPECT_FALSE(sessions.empty()) << "no merido session found in " << MERIDO_SESSIONS;
    jobs.insert(jobs.end(), sessions.begin(), sessions.end());
    // Commands typed with LF that open command files written with other line ends, and the reverse.
    jobs.push_back({"command files of other line ends",
                    "AM 74.9 77.5 183.7 E ZYZ 1\n@@ two.com\nPA\n@@ singular.com\nPM\n",
                    {{"two.com", "MA 1 P XZK 2\nMA 1 E ZXZ 3\n"}, {"singular.com", "MI 1 2 3 4 5 6 7 8 9 4\nIM 4\n"}},
                    {}});
    return jobs;
}

/// Each job with `ending` against the same job with LF, for every line, the commands alone and
/// the command files alone.
void expect_as_with_lf(const std::string& ending, const std::string& stem) {
    const std::vector<Job> jobs = every_job();
    int n = 0;
    for (const Job& job : jobs) {
        ++n;
        const Outcome lf = run_job(job, stem + "lf" + std::to_string(n), false, false);
        ASSERT_FALSE(lf.run.signalled) << job.label;
        const bool both[][2] = {{true, true}, {true, false}, {false, true}};
        for (const auto& [commands_ended, files_ended] : both) {
            if (job.files.empty() && !(commands_ended && files_ended)) continue;
            const std::string label = job.label + (commands_ended ? " [commands]" : "") +
                                      (files_ended && !job.files.empty() ? " [files]" : "");
            const fs::path folder =
                stem + std::to_string(n) + (commands_ended ? "c" : "") + (files_ended ? "f" : "");
            const Outcome other = run_job(job, folder, commands_ended, files_ended, ending);
            EXPECT_FALSE(other.run.signalled) << label;
            EXPECT_EQ(other.run.status, lf.run.status) << label << "\n" << other.out;
            EXPECT_EQ(other.out, lf.out) << label;
            EXPECT_EQ(other.error, lf.error) << label;
        }
    }
}

// Regression: the carriage return stayed on the last word of each line, so `AM ... ZYZ 1` warned
// about the number "1\r" and loaded register 11, `@@ file` opened no file, and `IM 1` of a
// singular matrix ended with status 0.
TEST(MeridoLineEnds, CrLfReadsAsLf) { expect_as_with_lf("\r\n", "crlf"); }

// Regression: a lone carriage return was no line end, so a job or command file of old Mac tools
// was one command line, cut at column 80.
TEST(MeridoLineEnds, LoneCrReadsAsLf) { expect_as_with_lf("\r", "cr"); }

TEST(MeridoLineEnds, MixedLineEndsReadAsLf) { expect_as_with_lf("", "mixed"); }

// Regression: a NUL byte of a command was copied into the terminal log, and `@@ two.com<NUL>x`
// read two.com.
TEST(MeridoLineEnds, NulBytesAreShownAndNameNoCommandFile) {
    using namespace std::string_literals;
    const Job job{"NUL bytes",
                  "AM 74.9 77.5 183.7 E ZYZ 1\n@@ two.com\0x\n@@ three.com\nPA\n"s,
                  {{"two.com", "MA 1 P XZK 2\n"}, {"three.com", "MA 1 E ZXZ 3\0\n"s}},
                  {}};
    const Outcome outcome = run_job(job, "nul", false, false);
    EXPECT_FALSE(outcome.run.signalled);
    EXPECT_EQ(outcome.out.find('\0'), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("MERIDO> *Warning* Command file two.com^@x cannot be opened; it is ignored"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(outcome.out.find("MA 1 P XZK 2"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find(" PARSER> MA 1 E ZXZ 3^@"), std::string::npos) << outcome.out;
}

}  // namespace
