// Output that never holds a NUL byte: the terminal log and the print files show each NUL that an
// input brought in (a command line, an atom name, a record quoted in a message) as "^@".
#pragma once

#include <fstream>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace foundations {

/// How a NUL byte is shown in a terminal log or a print file: caret notation, as terminals and
/// pagers show it.
inline constexpr std::string_view shown_nul = "^@";

/// A stream buffer that passes what is written to `target` at once, each NUL byte as shown_nul.
class NulShowingBuffer : public std::streambuf {
  public:
    explicit NulShowingBuffer(std::streambuf* target) : target_(target) {}
    std::streambuf* target() const { return target_; }

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    std::streambuf* target_;
};

/// While it lives, `stream` writes through a NulShowingBuffer on its own buffer; the buffer and
/// the stream's state flags are given back when it ends.
class NulsShownOn {
  public:
    explicit NulsShownOn(std::ostream& stream);
    NulsShownOn(const NulsShownOn&) = delete;
    NulsShownOn& operator=(const NulsShownOn&) = delete;
    ~NulsShownOn();

  private:
    std::ostream& stream_;
    NulShowingBuffer shown_;
};

/// A print file: a file stream whose writes show each NUL byte as shown_nul. It opens, closes and
/// is checked as any std::ofstream.
class ListingFile : public std::ofstream {
  public:
    ListingFile();
    ListingFile(const ListingFile&) = delete;
    ListingFile& operator=(const ListingFile&) = delete;

  private:
    NulShowingBuffer shown_;
};

}  // namespace foundations
