// The refined-model file of P1PC and GLTF (COOR OU, "rigid.pdb"): checked at the start of the
// task but made only when its first model is written, so that a task that writes no model (each
// left out for a number too wide for its field, or no locked TF peak for any orientation) makes no
// file and leaves one already there as it was.
#pragma once

#include <fstream>
#include <ostream>
#include <string>

#include "foundations/text/format.hpp"
#include "kova/model/atomic_model.hpp"

namespace kova {

/// The formats a task's refined-model file is announced and refused with, each taking the file's
/// name as its one value.
struct RefinedModelFileFormats {
    const foundations::Format& written;       ///< the announcement, at the first model written
    const foundations::Format& cannot_open;   ///< the fatal end when the file cannot be made
    const foundations::Format& cannot_write;  ///< the fatal end when a write did not reach it
};

class RefinedModelFile {
  public:
    /// The file `name` of the task `routine` ("P1POPC", "PCGLTF"), whose models come from the
    /// model file `model_file`; the formats show it as `listed_name` (P1PC's lines show the whole
    /// 72-column field). Ends the run (formats.cannot_open) when `name` cannot be written; the
    /// check changes no file that is there.
    RefinedModelFile(std::ostream& terminal, std::string routine, std::string name, std::string listed_name,
                     std::string model_file, const RefinedModelFileFormats& formats);
    RefinedModelFile(const RefinedModelFile&) = delete;
    RefinedModelFile& operator=(const RefinedModelFile&) = delete;
    /// Takes away the file the check made when no model was written (a fatal end before any).
    ~RefinedModelFile();

    /// Writes the records of one model, made whole before: the first one makes (or replaces) the
    /// file and announces it. Each model reaches the file whole, so a later fatal end leaves the
    /// models already written complete.
    void write(const std::string& records);
    /// Keeps the records of an orientation that gave no model (GLTF's "no peaks found" block):
    /// they reach the file, in their place, before the next model written; a task that writes no
    /// model writes none of them.
    void hold(const std::string& records);
    /// The model for RF peak `peak` is left out: `unfit` is a number of it too wide for its field.
    void leave_out(int peak, const UnfitAtomValue& unfit);
    /// Closes the file (a write that did not reach it ends the run) and, when models were left
    /// out or orientations gave none, says what the file holds: some of the models, or nothing,
    /// the file then left as it was or not made.
    void close();

  private:
    void take_away_unwritten();

    std::ostream& terminal_;
    std::string routine_;
    std::string name_;
    std::string listed_name_;
    std::string model_file_;
    RefinedModelFileFormats formats_;
    std::ofstream file_;
    bool was_there_ = true;  ///< a file of that name was there before the task (false: the check made it)
    int written_ = 0;
    int left_out_ = 0;
    int held_ = 0;         ///< orientations that gave no model
    std::string pending_;  ///< their records, not yet written
};

}  // namespace kova
