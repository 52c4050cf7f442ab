// A PostScript file that cannot grow without bound: once the bytes written reach its cap it takes
// no more and reports failure, so a page writer fed a runaway grid or level set stops with a
// message instead of filling the disk.
#pragma once

#include <cstdint>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

namespace foundations {

/// Largest plot file the programs write (512 MiB); far above any real plot.
inline constexpr std::uintmax_t plot_file_cap = std::uintmax_t{512} << 20;

/// An output stream on a file, created or replaced, that fails once `cap` bytes are written.
class PlotFile : public std::ostream {
public:
    explicit PlotFile(std::uintmax_t cap = plot_file_cap);
    PlotFile(const PlotFile&) = delete;
    PlotFile& operator=(const PlotFile&) = delete;
    ~PlotFile() override;

    /// Creates or replaces the file; false when it cannot be opened.
    bool open(const std::string& name);
    /// Flushes and closes; false when a write failed or the cap was reached.
    bool close();
    /// True when a write failed or the cap was reached.
    bool failed() const { return fail(); }
    std::uintmax_t written() const { return buffer_.written; }

private:
    struct Buffer : std::streambuf {
        std::filebuf file;
        std::uintmax_t written = 0;
        std::uintmax_t cap = 0;
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override { return file.pubsync(); }
    };
    Buffer buffer_;
};

}  // namespace foundations
