// Output that never holds a NUL byte.
#include "foundations/text/shown_nul_bytes.hpp"

#include <cstring>

namespace foundations {

NulShowingBuffer::int_type NulShowingBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    const char* text = ch == '\0' ? shown_nul.data() : &ch;
    const std::streamsize length = ch == '\0' ? static_cast<std::streamsize>(shown_nul.size()) : 1;
    return target_->sputn(text, length) == length ? c : traits_type::eof();
}

std::streamsize NulShowingBuffer::xsputn(const char* text, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
        const void* nul = std::memchr(text + done, '\0', static_cast<std::size_t>(count - done));
        const std::streamsize run =
            nul == nullptr ? count - done : static_cast<const char*>(nul) - (text + done);
        const std::streamsize passed = run == 0 ? 0 : target_->sputn(text + done, run);
        done += passed;
        if (passed < run || nul == nullptr) return done;
        const auto shown_length = static_cast<std::streamsize>(shown_nul.size());
        if (target_->sputn(shown_nul.data(), shown_length) != shown_length) return done;
        ++done;
    }
    return done;
}

int NulShowingBuffer::sync() {
    return target_->pubsync();
}

NulsShownOn::NulsShownOn(std::ostream& stream) : stream_(stream), shown_(stream.rdbuf()) {
    const std::ios::iostate state = stream_.rdstate();
    stream_.rdbuf(&shown_);
    stream_.setstate(state);
}

NulsShownOn::~NulsShownOn() {
    // rdbuf clears the state flags: a failed write must still be seen after this.
    const std::ios::iostate state = stream_.rdstate();
    stream_.rdbuf(shown_.target());
    stream_.setstate(state);
}

ListingFile::ListingFile() : shown_(std::ofstream::rdbuf()) {
    // The stream writes through shown_; opening, closing and is_open act on the file buffer.
    std::ios::rdbuf(&shown_);
}

}  // namespace foundations
