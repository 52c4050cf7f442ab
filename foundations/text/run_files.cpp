// Opening inputs that can be read and closing outputs whose every write reached the system.
#include "foundations/text/run_files.hpp"

#include <ostream>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

// A name with a NUL byte anywhere is refused.
bool is_file_name(std::string_view name) { return name.find('\0') == std::string_view::npos; }

bool open_readable(std::ifstream& stream, const std::string& name) {
    if (!is_file_name(name)) {
        // The failbit is set so that a caller testing the stream sees it failed, just as if
        // opening had failed.
        stream.setstate(std::ios::failbit);
        return false;
    }
    stream.open(name);
    if (!stream) return false;
    // A folder opens but its first read fails; an empty file only reaches its end.
    stream.peek();
    // A folder sets badbit on the first read. An empty file sets only eofbit, which does not count
    // as a failure here.
    if (stream.bad()) {
        stream.close();
        stream.setstate(std::ios::failbit);
        return false;
    }
    // Clearing the flags removes the end-of-file left by peeking at an empty file, so the stream
    // starts in a good state.
    stream.clear();
    return true;
}

bool open_writable(std::ofstream& stream, const std::string& name) {
    if (!is_file_name(name)) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    // trunc discards any earlier contents of an existing file.
    stream.open(name, std::ios::out | std::ios::trunc);
    return static_cast<bool>(stream);
}

bool is_written(std::ostream& file) {
    // Flushing pushes buffered writes to the system, so a refused write sets failbit now rather
    // than going unseen.
    file.flush();
    return !file.fail();
}

bool close_written(std::ofstream& file) {
    if (!file.is_open()) return true;
    const bool written = is_written(file);
    file.close();
    // Closing flushes once more and can fail too, so both results count.
    return written && !file.fail();
}

void raise_write_error(std::string_view routine, const std::string& name) {
    static const Format message("(/, 1x, a6, '> *Fatal* ', 'Error writing file ', a, /, ' PROGRAM ABORT')");
    raise_fatal(FatalKind::terminate, split_lines(message.render({std::string(routine), name})));
}

void close_written_or_raise(std::ofstream& file, std::string_view routine, const std::string& name) {
    // The stream is closed whether or not the raise follows.
    if (!close_written(file)) raise_write_error(routine, name);
}

}  // namespace foundations
