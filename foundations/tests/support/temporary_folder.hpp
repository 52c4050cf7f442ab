// Folders of the tests' own: a new folder of unique name, removed with what it holds at the end,
// and a working folder kept for a scope. Tests name their files relative to the working folder,
// so that no name depends on where the project or the system's temporary folder lies.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace foundations::testing {

/// A new folder inside `parent` (the working folder when empty), its name `stem` followed by six
/// characters that make it unique (mkdtemp), removed with its contents when the object ends.
class TemporaryFolder {
  public:
    explicit TemporaryFolder(const std::filesystem::path& parent = {}, std::string_view stem = "t") {
        std::string pattern = (parent / (std::string(stem) + "XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder from " + pattern);
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// The name of file `name` in the folder.
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    /// Writes `content` to file `name` in the folder and returns the file's name.
    std::string write(std::string_view name, std::string_view content) const {
        std::ofstream(path_ / name) << content;
        return file(name);
    }

  private:
    std::filesystem::path path_;
};

/// Makes `folder` the working folder while the object lives; the previous one comes back at its end.
class WorkingFolder {
  public:
    explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

  private:
    std::filesystem::path previous_;
};

}  // namespace foundations::testing
