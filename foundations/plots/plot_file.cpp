// The capped plot file.
#include "foundations/plots/plot_file.hpp"

#include <algorithm>

#include "foundations/text/run_files.hpp"

namespace foundations {

// The buffer is installed after construction and the stream is marked bad, so any write before
// open() fails.
PlotFile::PlotFile(std::uintmax_t cap) : std::ostream(nullptr) {
    buffer_.cap = cap;
    rdbuf(&buffer_);
    setstate(std::ios::badbit);  // until opened
}

PlotFile::~PlotFile() { buffer_.file.close(); }

// The byte count is reset, so the cap applies to each file opened. clear() lifts the bad state set
// by the constructor or by an earlier failure.
bool PlotFile::open(const std::string& name) {
    buffer_.file.close();
    buffer_.written = 0;
    if (!is_file_name(name) || buffer_.file.open(name, std::ios::out | std::ios::trunc) == nullptr) {
        setstate(std::ios::badbit);
        return false;
    }
    clear();
    return true;
}

bool PlotFile::close() {
    if (!buffer_.file.is_open()) return false;
    // The stream state is taken before closing, and a close that itself fails is also reported as
    // false.
    const bool good = is_written(*this);
    if (buffer_.file.close() == nullptr) {
        setstate(std::ios::badbit);
        return false;
    }
    return good;
}

PlotFile::Buffer::int_type PlotFile::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    // At the cap the character is refused and EOF is returned, which makes the stream bad. Only
    // characters the file accepted are counted.
    if (written >= cap) return traits_type::eof();
    const int_type result = file.sputc(traits_type::to_char_type(c));
    if (!traits_type::eq_int_type(result, traits_type::eof())) ++written;
    return result;
}

std::streamsize PlotFile::Buffer::xsputn(const char* s, std::streamsize n) {
    // min(cap, written) keeps the subtraction from wrapping. For example, cap 10, written 8 and n
    // 5 give room 2, so 2 bytes are written. A short count marks the stream bad.
    const auto room = static_cast<std::streamsize>(std::min<std::uintmax_t>(cap - std::min(cap, written),
                                                                            static_cast<std::uintmax_t>(n)));
    const std::streamsize put = room > 0 ? file.sputn(s, room) : 0;
    written += static_cast<std::uintmax_t>(std::max<std::streamsize>(put, 0));
    return put;
}

}  // namespace foundations
