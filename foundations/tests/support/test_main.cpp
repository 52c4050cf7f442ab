// The entry of every unit-test program: each test runs in a new folder of its own in the system's
// temporary folder, which is its working folder and is removed when the test ends. Tests that run
// side by side (ctest -j) never share a file, and short relative names fit every file-name field.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "foundations/tests/support/temporary_folder.hpp"

namespace {

class FolderPerTest : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo&) override {
        folder_.emplace(std::filesystem::temp_directory_path(), "test-");
        working_.emplace(folder_->path());
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        working_.reset();
        folder_.reset();
    }

  private:
    std::optional<foundations::testing::TemporaryFolder> folder_;
    std::optional<foundations::testing::WorkingFolder> working_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FolderPerTest);
    return RUN_ALL_TESTS();
}
