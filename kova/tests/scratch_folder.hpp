// A folder of its own for one test, made the working folder while the test runs: for the files
// kova writes and reads under fixed names.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace kova::test_support {

/// Made with mkdtemp and entered; the previous working folder comes back and the folder is
/// removed at the end.
struct ScratchFolder {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path path;
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kova_test_XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        std::filesystem::current_path(path);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

}  // namespace kova::test_support
