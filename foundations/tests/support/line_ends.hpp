// What the tests of line ends share: a text with its line feeds made another line end, and a
// stream buffer that hands out one character at a time, as a pipe may.
#pragma once

#include <array>
#include <cstddef>
#include <streambuf>
#include <string>
#include <utility>

namespace test_support {

/// `text` with each "\n" made `ending`, or, for an empty `ending`, "\n", "\r" and "\r\n" in turn (a
/// lone "\r" never stands before the "\n" of an empty line, which would make one "\r\n").
inline std::string with_line_ends(const std::string& text, const std::string& ending) {
    static const std::array<std::string, 3> in_turn{"\n", "\r", "\r\n"};
    std::string result;
    std::size_t line = 0;
    for (const char c : text) {
        if (c != '\n') {
            result += c;
        } else {
            result += ending.empty() ? in_turn[line++ % 3] : ending;
        }
    }
    return result;
}

/// A stream buffer that hands out one character at a time: every "\r\n" falls across the end of
/// what it holds, as it may across the blocks a file is read in or the reads of a pipe.
class TrickleBuffer : public std::streambuf {
  public:
    explicit TrickleBuffer(std::string text) : text_(std::move(text)) {}

  protected:
    int_type underflow() override {
        if (next_ >= text_.size()) return traits_type::eof();
        current_ = text_[next_++];
        setg(&current_, &current_, &current_ + 1);
        return traits_type::to_int_type(current_);
    }

  private:
    std::string text_;
    std::size_t next_ = 0;
    char current_ = 0;
};

}  // namespace test_support
