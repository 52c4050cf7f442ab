// What every fuzz harness shares: the scratch folder each input runs in (made once, before the
// first input), its data files put back after every input, and the check that keeps the file
// names of a fuzzed input inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// The files of the harness data folder that the scratch folder holds, defined by each harness
/// that runs its inputs in one. The support's LLVMFuzzerInitialize makes the folder, a fresh one
/// in the system temporary folder (removed at exit), copies these files into it and runs the
/// searches on one thread.
extern const std::vector<std::string> scratch_data_files;

/// The files the harness's runs write in the scratch folder under fixed names (their print and
/// plot files), defined by each harness beside scratch_data_files. Each stands in the folder,
/// empty, before every input: a run that writes one replaces its contents in place, and the
/// folder is put back by emptying it again, without listing the folder.
extern const std::vector<std::string> scratch_output_files;

/// While it lives, the scratch folder is the working folder. At its end the folder is put back
/// as it was made (files the input wrote removed, data files it overwrote written again, output
/// files emptied), so that every input meets the same folder, and the working folder is the
/// fuzzer's again (its corpus and artifact paths may be relative).
///
/// Given an input file, it writes it into the folder first; that one file is left in place at
/// the end (the next input overwrites it), so that a run which writes nothing else finds the
/// folder unchanged and costs no more than a few status calls to check.
class InScratchFolder {
  public:
    InScratchFolder();
    /// Also writes `contents` to the file `input_file` of the folder.
    InScratchFolder(std::string_view input_file, std::string_view contents);
    ~InScratchFolder();
    InScratchFolder(const InScratchFolder&) = delete;
    InScratchFolder& operator=(const InScratchFolder&) = delete;

  private:
    std::string input_file_;
};

/// Whether every file name the text can give stays inside the working folder: no "..", and no
/// '/' that could begin a word (a '/' must follow a letter, a digit or one of "()+-.*'"), so
/// that no name is absolute. Inputs that fail are not run.
bool stays_in_working_folder(std::string_view text);

/// Runs a program on the command stream `data` in the scratch folder, as its main runs standard
/// input. Returns -1 (the input is not run and not kept) when the stream could name a file
/// outside the working folder, else 0.
int run_command_stream(const std::uint8_t* data, std::size_t size, const std::function<void(std::istream&)>& run);

/// The input as text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
