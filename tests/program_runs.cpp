// Running a built program as a whole, for the tests over the programs.
#include "program_runs.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace program_runs {

// Binary mode keeps the bytes as stored. If the file cannot be opened, the iterator starts at
// end-of-stream and the result is an empty text.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void replace_all(std::string& text, std::string_view what, std::string_view by) {
    // The next search starts just past the inserted text, so a replacement that contains `what` is
    // not scanned again. Replacing "a" by "aa" in "a" gives "aa" and stops.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
}

Run run_program(const char* program, const std::filesystem::path& folder, const std::filesystem::path& input,
                const std::filesystem::path& output, const std::filesystem::path& errors) {
    // The child (pid 0) sets up its standard streams and replaces itself with `program`. The
    // parent only waits for it.
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit status 126 means a file could not be opened or the folder could not be entered. The
        // files are opened before chdir, so relative paths resolve against the caller's working
        // directory.
        if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The program gets only its own path as argv[0] and the caller's environment. Status 127
        // is reached only when exec fails.
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    Run result;
    int raw = 0;
    // A failed fork or wait leaves the default Run: not signalled, status -1.
    if (pid < 0 || waitpid(pid, &raw, 0) != pid) return result;
    if (WIFSIGNALED(raw)) {
        result.signalled = true;
        result.signal = WTERMSIG(raw);
    } else if (WIFEXITED(raw)) {
        result.status = WEXITSTATUS(raw);
    }
    return result;
}

}  // namespace program_runs
