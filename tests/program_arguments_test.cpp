// The built programs run with each kind of command line: no argument runs the program on standard
// input as before; -h and --help write the usage text on standard output, status 0; anything else
// writes it on standard error, status 2, and reads no command.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string file_text(const char* name) {
    std::ifstream in(name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string error;
};

/// Runs `program` with `arguments` (shell words) in the working folder, standard input from a file
/// that holds `input`.
Outcome run(const std::string& program, const std::string& arguments, const std::string& input) {
    std::ofstream("input.txt") << input;
    const std::string command = "'" + program + "' " + arguments + " < input.txt > out.txt 2> error.txt";
    const int raw = std::system(command.c_str());
    Outcome result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = file_text("out.txt");
    result.error = file_text("error.txt");
    return result;
}

TEST(ProgramArguments, UsageTable) {
    struct Program {
        std::string name;
        std::string path;
        std::string input;  // a short job: its first echo shows that the commands were read
        std::string echo;   // what the log holds when the job ran
        int status;         // the job's status when run without arguments
    };
    const Program programs[] = {
        {"kova", KOVA_PROGRAM, "TITL usage check\nSTOP\n", " PARSER> TITL usage check", 1},
        {"zu", ZU_PROGRAM, "TITL usage check\nSTOP\n", " PARSER> TITL usage check", 0},
        {"merido", MERIDO_PROGRAM, "AI 1 2 3\nEN\n", " INTPRT> Input angle loaded into #11", 0},
    };
    struct Case {
        std::string arguments;
        int status;  // -1: the program's own status for the job
        bool usage_on_out;
        bool usage_on_error;
    };
    const Case cases[] = {
        {"", -1, false, false},      {"-h", 0, true, false},         {"--help", 0, true, false},
        {"job.com", 2, false, true}, {"-h job.com", 2, false, true},
    };
    for (const Program& p : programs) {
        const std::string usage_start = "Usage: " + p.name;
        for (const Case& c : cases) {
            const std::string label = p.name + " [" + c.arguments + "]";
            const Outcome r = run(p.path, c.arguments, p.input);
            EXPECT_EQ(r.status, c.status < 0 ? p.status : c.status) << label;
            if (c.usage_on_out) {
                EXPECT_EQ(r.out.rfind(usage_start, 0), 0u) << label << "\n" << r.out;
                EXPECT_NE(r.out.find("docs/" + p.name + ".md"), std::string::npos) << label;
            }
            if (c.usage_on_error) {
                EXPECT_EQ(r.error.rfind(usage_start, 0), 0u) << label << "\n" << r.error;
                EXPECT_EQ(r.out, "") << label;
            } else {
                EXPECT_EQ(r.error, "") << label;
            }
            // The job's commands are read only when the program runs.
            EXPECT_EQ(r.out.find(p.echo) != std::string::npos, c.arguments.empty()) << label << "\n" << r.out;
        }
    }
}

}  // namespace
