// The scratch folder of the fuzz harnesses and the file-name check of their inputs.
#include "fuzz/scratch_folder.hpp"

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

/// The scratch folder and the contents of its data files.
struct Scratch {
    fs::path folder;
    std::map<std::string, std::string> files;
};

Scratch& scratch() {
    static Scratch instance;
    return instance;
}

std::string contents_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& file, const std::string& contents) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << contents;
}

void remove_scratch_folder() {
    std::error_code ignored;
    if (!scratch().folder.empty()) fs::remove_all(scratch().folder, ignored);
}

}  // namespace

void make_scratch_folder(const std::vector<std::string>& data_files) {
    Scratch& s = scratch();
    std::random_device random;
    do {
        s.folder = fs::temp_directory_path() / ("kova-fuzz-" + std::to_string(random()));
    } while (!fs::create_directory(s.folder));
    for (const std::string& name : data_files) {
        const std::string contents = contents_of(fs::path(FUZZ_DATA_FOLDER) / name);
        if (contents.empty()) throw std::runtime_error("fuzz data file missing or empty: " + name);
        s.files[name] = contents;
        write_file(s.folder / name, contents);
    }
    std::atexit(remove_scratch_folder);
    // One thread: an input's run is then the same every time.
    setenv("KOVA_THREADS", "1", 1);
    setenv("ZU_THREADS", "1", 1);
}

InScratchFolder::InScratchFolder() : previous_(fs::current_path().string()) {
    fs::current_path(scratch().folder);
}

InScratchFolder::~InScratchFolder() {
    Scratch& s = scratch();
    std::error_code error;
    fs::current_path(s.folder, error);
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(s.folder, error)) {
        const std::string name = entry.path().filename().string();
        const auto data = s.files.find(name);
        if (data == s.files.end() || !entry.is_regular_file(error) ||
            entry.file_size(error) != data->second.size() || contents_of(entry.path()) != data->second) {
            written.push_back(entry.path());
        }
    }
    for (const fs::path& file : written) {
        fs::remove_all(file, error);
        const auto data = s.files.find(file.filename().string());
        if (data != s.files.end()) write_file(file, data->second);
    }
    fs::current_path(previous_, error);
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
