// Scratch folders of the benchmarks: a folder of its own under the system's temporary folder
// holding copies of data files, the working folder while it lives, and the orientation lists the
// rotation-driven searches read.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "foundations/tests/support/temporary_folder.hpp"

namespace bench_support {

/// A data file and the name its copy takes in a scratch folder.
struct DataFile {
    std::filesystem::path source;
    std::string name;
};

/// The files `names` of the data folder `data`, each copied under its own name.
inline std::vector<DataFile> data_files(const std::filesystem::path& data, std::initializer_list<const char*> names) {
    std::vector<DataFile> files;
    for (const char* name : names) files.push_back({data / name, name});
    return files;
}

#if defined(KOVA_TEST_DATA)
/// kova's benchmarks: the 1CBS model's calculated data in a P1 box and the real 1CBS data, copied
/// under the names `model` and `data`.
inline std::vector<DataFile> one_cbs_files(const std::string& model, const std::string& data) {
    return {{std::filesystem::path(KOVA_TEST_DATA) / "1cbs_model_p1box.hkl", model},
            {std::filesystem::path(FOUNDATIONS_TEST_DATA) / "1cbs_fobs.hkl", data}};
}
#endif

/// A new folder under the system's temporary folder holding copies of `files`, removed with its
/// contents at its end; the working folder while it lives unless `enter` is false.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::vector<DataFile>& files = {}, bool enter = true)
        : folder_(std::filesystem::temp_directory_path(), "bench-") {
        for (const DataFile& file : files) std::filesystem::copy_file(file.source, folder_.path() / file.name);
        if (enter) working_.emplace(folder_.path());
    }

    const std::filesystem::path& path() const { return folder_.path(); }
    /// The full name of file `name` in the folder.
    std::string file(const std::string& name) const { return folder_.file(name); }

  private:
    foundations::testing::TemporaryFolder folder_;  // ends after the working folder is given back
    std::optional<foundations::testing::WorkingFolder> working_;
};

/// Writes the orientation list `name` of `count` ZYZ Euler angles: `first`, then a spread of
/// orientations stepped 37, 23 and 71 degrees apart.
inline void write_orientation_list(const std::string& name, const std::string& first, int count) {
    std::ofstream peaks(name);
    peaks << "EULER ZYZ\nSTOP\n" << first << "\n";
    for (int i = 1; i < count; ++i) peaks << (37 * i) % 360 << " " << (23 * i) % 180 << " " << (71 * i) % 360 << "\n";
}

}  // namespace bench_support
