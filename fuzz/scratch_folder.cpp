// The scratch folder of the fuzz harnesses and the file-name check of their inputs.
#include "fuzz/scratch_folder.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <stdexcept>

namespace fuzz {

namespace {

namespace fs = std::filesystem;

/// The scratch folder, the contents of its data files and the folder the fuzzer started in.
///
/// Every file the folder is left with, and the folder itself, carry one modification time
/// (`untouched`) far in the past. Writing a file, or adding, removing or renaming one in the
/// folder, sets the time of that file or of the folder to now, so that comparing times tells
/// whether an input changed anything without listing the folder or reading its files.
struct Scratch {
    fs::path folder;
    fs::path fuzzer_folder;
    std::map<std::string, std::string> files;
    std::vector<fs::path> data_paths;
    std::vector<fs::path> output_paths;
    fs::file_time_type untouched;
};

Scratch& scratch() {
    static Scratch instance;
    return instance;
}

std::string contents_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Unbuffered: the contents go out in one write, and no buffer is allocated for them.
void write_file(const fs::path& file, std::string_view contents) {
    std::ofstream out;
    out.rdbuf()->pubsetbuf(nullptr, 0);
    out.open(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

/// Whether `path` is still as the folder was left: its modification time is the untouched one.
bool is_untouched(const fs::path& path) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(path, error);
    return !error && time == scratch().untouched;
}

void mark_untouched(const fs::path& path) {
    std::error_code ignored;
    fs::last_write_time(path, scratch().untouched, ignored);
}

/// Whether the data file `name` (its contents `contents`) is still as written.
bool data_file_is_intact(const fs::directory_entry& entry, const std::string& contents) {
    std::error_code error;
    if (!entry.is_regular_file(error) || entry.file_size(error) != contents.size()) return false;
    return is_untouched(entry.path()) || contents_of(entry.path()) == contents;
}

bool is_output_file(const fs::path& path) {
    const auto& outputs = scratch().output_paths;
    return std::find(outputs.begin(), outputs.end(), path) != outputs.end();
}

/// Empties the output file `path` (made afresh when it is no longer a plain file).
void empty_output_file(const fs::path& path) {
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        fs::resize_file(path, 0, error);
    } else {
        fs::remove_all(path, error);
        write_file(path, {});
    }
    mark_untouched(path);
}

/// Puts the folder back: every file but the data files, the output files and `input_file`
/// removed, the data files written again where they changed, the output files emptied, and
/// every time marked untouched.
void restore_folder(const std::string& input_file) {
    Scratch& s = scratch();
    std::error_code error;
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(s.folder, error)) {
        const std::string name = entry.path().filename().string();
        const auto data = s.files.find(name);
        if (is_output_file(entry.path())) continue;
        if (data != s.files.end() ? !data_file_is_intact(entry, data->second)
                                  : name != input_file || !entry.is_regular_file(error)) {
            written.push_back(entry.path());
        }
    }
    for (const fs::path& file : written) {
        fs::remove_all(file, error);
        const auto data = s.files.find(file.filename().string());
        if (data != s.files.end()) {
            write_file(file, data->second);
            mark_untouched(file);
        }
    }
    for (const fs::path& output : s.output_paths) empty_output_file(output);
    mark_untouched(s.folder);
}

/// Where the scratch folder goes: the folder TMPDIR names when it is set, else the shared-memory
/// file system when the machine has one (every input writes and removes files there, and on a
/// disk file system the journal then costs more than the run), else the system temporary folder.
fs::path scratch_base() {
    if (std::getenv("TMPDIR") == nullptr) {
        const fs::path memory("/dev/shm");
        std::error_code error;
        if (fs::is_directory(memory, error)) {
            const fs::path probe = memory / ("kova-fuzz-probe-" + std::to_string(std::random_device()()));
            if (fs::create_directory(probe, error)) {
                fs::remove(probe, error);
                return memory;
            }
        }
    }
    return fs::temp_directory_path();
}

void remove_scratch_folder() {
    std::error_code ignored;
    if (!scratch().folder.empty()) fs::remove_all(scratch().folder, ignored);
}

void make_scratch_folder(const std::vector<std::string>& data_files,
                         const std::vector<std::string>& output_files) {
    Scratch& s = scratch();
    s.fuzzer_folder = fs::current_path();
    std::random_device random;
    const fs::path base = scratch_base();
    do {
        s.folder = base / ("kova-fuzz-" + std::to_string(random()));
    } while (!fs::create_directory(s.folder));
    s.untouched = fs::last_write_time(s.folder) - std::chrono::hours(24 * 365 * 10);
    for (const std::string& name : data_files) {
        const std::string contents = contents_of(fs::path(FUZZ_DATA_FOLDER) / name);
        if (contents.empty()) throw std::runtime_error("fuzz data file missing or empty: " + name);
        s.files[name] = contents;
        s.data_paths.push_back(s.folder / name);
        write_file(s.data_paths.back(), contents);
        mark_untouched(s.data_paths.back());
    }
    for (const std::string& name : output_files) {
        s.output_paths.push_back(s.folder / name);
        write_file(s.output_paths.back(), {});
        mark_untouched(s.output_paths.back());
    }
    mark_untouched(s.folder);
    std::atexit(remove_scratch_folder);
    // One thread: an input's run is then the same every time.
    setenv("KOVA_THREADS", "1", 1);
    setenv("ZU_THREADS", "1", 1);
}

}  // namespace

InScratchFolder::InScratchFolder() {
    fs::current_path(scratch().folder);
}

InScratchFolder::InScratchFolder(std::string_view input_file, std::string_view contents) : input_file_(input_file) {
    fs::current_path(scratch().folder);
    write_file(scratch().folder / input_file_, contents);
}

InScratchFolder::~InScratchFolder() {
    Scratch& s = scratch();
    std::error_code error;
    // A file added, removed or renamed changes the folder's time; a data file written, its own.
    bool unchanged = is_untouched(s.folder);
    for (const fs::path& data : s.data_paths) unchanged = unchanged && is_untouched(data);
    if (!unchanged) {
        fs::current_path(s.folder, error);
        restore_folder(input_file_);
    } else {
        for (const fs::path& output : s.output_paths) {
            if (!is_untouched(output)) empty_output_file(output);
        }
    }
    fs::current_path(s.fuzzer_folder, error);
}

bool stays_in_working_folder(std::string_view text) {
    if (text.find("..") != std::string_view::npos) return false;
    static constexpr std::string_view may_precede_a_slash = "()+-.*'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '/') continue;
        if (i == 0) return false;
        const char before = text[i - 1];
        const bool letter_or_digit =
            (before >= 'A' && before <= 'Z') || (before >= 'a' && before <= 'z') || (before >= '0' && before <= '9');
        if (!letter_or_digit && may_precede_a_slash.find(before) == std::string_view::npos) return false;
    }
    return true;
}

int run_command_stream(const std::uint8_t* data, std::size_t size, const std::function<void(std::istream&)>& run) {
    const std::string text(as_text(data, size));
    if (!stays_in_working_folder(text)) return -1;
    const InScratchFolder scratch;
    std::istringstream input(text);
    run(input);
    return 0;
}

}  // namespace fuzz

// Every harness that runs its inputs in the scratch folder links this file; libFuzzer calls this
// once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_scratch_folder(fuzz::scratch_data_files, fuzz::scratch_output_files);
    return 0;
}
