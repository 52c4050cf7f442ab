// A stream that takes everything and keeps nothing, for terminals and print files the harnesses
// do not read.
#pragma once

#include <ostream>

namespace fuzz {

/// An output stream without a buffer: every write is accepted and dropped.
class NullStream : public std::ostream {
  public:
    NullStream() : std::ostream(nullptr) {}
};

}  // namespace fuzz
