// The parsed form of a format text, shared by the parser and the two runs over it (writing and
// reading): a flat list of edit instructions in which groups are begin/end pairs carrying their
// repeat counts. Internal to the format engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace foundations {

namespace format_engine {

// Bounds that keep the interpreter total on any text a user types.
inline constexpr int max_width = 1000;          // w, d, e, m, and the n of nX, Tn, TLn, TRn, nH
inline constexpr int max_repeat = 10000;        // repeat count of a descriptor or group
inline constexpr int max_depth = 20;            // nesting of parenthesised groups
inline constexpr long long max_steps = 100000;  // descriptors visited in one pass through the format

enum class Op : std::uint8_t {
    integer,      // Iw, Iw.m
    fixed,        // Fw.d
    exponent,     // Ew.d, Ew.dEe
    text,         // A, Aw
    literal,      // 'text', "text", nHtext
    skip,         // nX, TRn: move right
    tab,          // Tn: move to column n
    tab_left,     // TLn: move left
    slash,        // '/': end the record
    colon,        // ':': stop here when the list is done
    dollar,       // '$': leave the last record open (no newline)
    blank_null,   // BN: blanks in numeric input fields are ignored
    blank_zero,   // BZ: blanks in numeric input fields are zeros
    group_begin,  // r( ... ; `link` is the index of the matching group_end
    group_end,    // ) ; `link` is the index of the matching group_begin
};

struct Instruction {
    Op op;
    int repeat = 1;            // descriptor, '/' or group repeat count
    int width = 0;             // w (0: A without width); n of X, T, TL, TR
    int digits = -1;           // d of F and E, m of Iw.m (-1: absent)
    int exponent = 0;          // e of Ew.dEe (0: absent)
    std::uint32_t link = 0;    // group_begin/group_end: partner; literal: offset into `literals`
    std::uint32_t length = 0;  // literal: number of characters
};

inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
inline char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

/// I, F, E and A: the descriptors that take a value of the list.
inline bool is_data_descriptor(Op op) {
    // The four stand first in Op.
    static_assert(Op::integer < Op::fixed && Op::fixed < Op::exponent && Op::exponent < Op::text &&
                  Op::text < Op::literal && static_cast<int>(Op::integer) == 0);
    return op <= Op::text;
}

/// The letter of a data edit descriptor ("I", "F", "E", "A"), "?" for any other.
inline const char* descriptor_name(Op op) {
    switch (op) {
        case Op::integer:
            return "I";
        case Op::fixed:
            return "F";
        case Op::exponent:
            return "E";
        case Op::text:
            return "A";
        default:
            return "?";
    }
}

/// The repeat counters of the open groups while a program runs over values or records.
class GroupCounters {
  public:
    /// At a group's start, takes its repeat count; at its end, goes back to the group's first
    /// instruction while repeats remain. Returns where the run goes on (`next` unless it goes back).
    std::size_t step(const Instruction& in, std::size_t next) {
        if (in.op == Op::group_begin) {
            counters_[static_cast<std::size_t>(depth_++)] = in.repeat;
        } else if (--counters_[static_cast<std::size_t>(depth_ - 1)] > 0) {
            return in.link + 1;
        } else {
            --depth_;
        }
        return next;
    }

  private:
    std::array<int, max_depth + 1> counters_{};
    int depth_ = 0;
};

}  // namespace format_engine

struct FormatProgram {
    std::vector<format_engine::Instruction> code;
    std::string literals;
    std::size_t reversion = 0;  // where the format restarts when the list outlasts it
};

}  // namespace foundations
