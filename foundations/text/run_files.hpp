// The files a run reads and writes, opened and closed so that a failure is never taken for data:
// an input that cannot be read (a folder, say) does not open, and an output is checked when it is
// flushed and closed, so that a write the system refused (a full disk) is always noticed.
#pragma once

#include <fstream>
#include <iosfwd>
#include <string>
#include <string_view>

namespace foundations {

/// Whether `name` can name a file: the system ends a name at its first NUL byte, so a name that
/// holds one would open another file than the one given. Every file a user names is opened only
/// after this check.
bool is_file_name(std::string_view name);

/// Opens `name` for reading and tries its first character: false when it is no file name, does
/// not open or does not read (a folder, a path through a regular file), so that such a name is
/// never read as an empty file. A file that opens is left at its start.
bool open_readable(std::ifstream& stream, const std::string& name);

/// Creates or replaces the file `name` and opens it for writing on `stream`: false (with the
/// stream failed) when it is no file name or does not open.
bool open_writable(std::ofstream& stream, const std::string& name);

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
