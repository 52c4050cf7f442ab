// The files a run reads and writes, opened and closed so that a failure is never taken for data:
// an input that cannot be read (a folder, say) does not open, and an output is checked when it is
// flushed and closed, so that a write the system refused (a full disk) is always noticed.
#pragma once

#include <fstream>
#include <iosfwd>
#include <string>
#include <string_view>

namespace foundations {

/// Opens `name` for reading and tries its first character: false when it does not open or does
/// not read (a folder, a path through a regular file), so that such a name is never read as an
/// empty file. A file that opens is left at its start.
bool open_readable(std::ifstream& stream, const std::string& name);

/// Flushes `file`; true when every write to it so far has reached the system.
bool is_written(std::ostream& file);

/// Flushes and closes `file` (closed in every case); true when every write to it reached the
/// system. A file that is not open has nothing to lose and closes as written.
bool close_written(std::ofstream& file);

/// The termination routine's fatal end for an output the system did not take, "(/, 1x, a6,
/// '> *Fatal* ', 'Error writing file ', a, /, ' PROGRAM ABORT')", with the routine's name (up to
/// six characters) and the file's.
[[noreturn]] void raise_write_error(std::string_view routine, const std::string& name);

/// close_written, ending the run with raise_write_error when a write failed.
void close_written_or_raise(std::ofstream& file, std::string_view routine, const std::string& name);

}  // namespace foundations
