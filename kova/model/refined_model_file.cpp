// The refined-model file of P1PC and GLTF, made at its first model written; a task that writes no
// model makes none and leaves one already there as it was, as zu's COOR OU does.
#include "kova/model/refined_model_file.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "foundations/text/fatal.hpp"
#include "foundations/text/run_files.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

RefinedModelFile::RefinedModelFile(std::ostream& terminal, std::string routine, std::string name,
                                   std::string listed_name, std::string model_file,
                                   const RefinedModelFileFormats& formats)
    : terminal_(terminal),
      routine_(std::move(routine)),
      name_(std::move(name)),
      listed_name_(std::move(listed_name)),
      model_file_(std::move(model_file)),
      formats_(formats) {
    // The file is opened to append, which changes nothing that is there, so that a name that
    // cannot be written ends the run before any peak is refined.
    std::error_code error;
    was_there_ = std::filesystem::exists(std::filesystem::symlink_status(name_, error));
    std::ofstream probe;
    if (foundations::is_file_name(name_)) probe.open(name_, std::ios::out | std::ios::app);
    if (!probe) {
        foundations::raise_fatal(FatalKind::terminate,
                                 foundations::split_lines(formats_.cannot_open.render({listed_name_})));
    }
    probe.close();
}

RefinedModelFile::~RefinedModelFile() {
    take_away_unwritten();
}

void RefinedModelFile::take_away_unwritten() {
    if (written_ > 0 || was_there_) return;
    std::error_code error;
    std::filesystem::remove(name_, error);
    was_there_ = true;  // nothing more to take away
}

void RefinedModelFile::write(const std::string& records) {
    if (written_ == 0) {
        if (!foundations::open_writable(file_, name_)) {
            foundations::raise_fatal(FatalKind::terminate,
                                     foundations::split_lines(formats_.cannot_open.render({listed_name_})));
        }
        formats_.written.write(terminal_, {listed_name_});
    }
    ++written_;
    file_ << pending_ << records;
    pending_.clear();
    file_.flush();
}

void RefinedModelFile::hold(const std::string& records) {
    ++held_;
    if (written_ == 0) {
        pending_ += records;
        return;
    }
    file_ << records;
    file_.flush();
}

void RefinedModelFile::leave_out(int peak, const UnfitAtomValue& unfit) {
    ++left_out_;
    warn_unfit_model(terminal_, routine_, peak, unfit, name_);
    static const Format mend(
        "(1x, a, '> The model file ', a, ' places this atom far from the rest of the model: ', "
        "'mend the model file')");
    mend.write(terminal_, {routine_, model_file_});
}

void RefinedModelFile::close() {
    if (!foundations::close_written(file_)) {
        foundations::raise_fatal(FatalKind::terminate,
                                 foundations::split_lines(formats_.cannot_write.render({listed_name_})));
    }
    if (written_ == 0 && (left_out_ > 0 || held_ > 0)) {
        static const Format none("(1x, a, '> *Warning* No model is written: file ', a, ' is ', a)");
        none.write(terminal_, {routine_, name_, was_there_ ? "left as it was" : "not made"});
        take_away_unwritten();
    } else if (left_out_ > 0) {
        static const Format some(
            "(1x, a, '> *Warning* ', a, ' of ', a, ' models are written to file ', a, "
            "'; the others are left out')");
        some.write(terminal_,
                   {routine_, std::to_string(written_), std::to_string(written_ + left_out_), name_});
    }
}

}  // namespace kova
