// The command interpreter of kova.
#include "kova/commands.hpp"

#include <cmath>
#include <ostream>
#include <string_view>
#include <vector>

#include "foundations/fatal.hpp"
#include "foundations/format.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

namespace {

/// One command line being interpreted: its words and the number readers.
class Words {
public:
    // The word count is taken from state.parsin once, here, so parsin must already hold this
    // line's words. The object keeps references to the state and to both lines, so it must not
    // outlive them.
    Words(State& state, const std::string& line, const std::string& copy)
        : state_(state), line_(line), copy_(copy), count_(state.parsin.nword) {}

    int count() const { return count_; }
    /// Word k of the upper-cased line.
    std::string_view word(int k) const { return foundations::word_text(line_, state_.parsin, k); }
    /// Word k as typed.
    std::string_view typed(int k) const { return foundations::word_text(copy_, state_.parsin, k); }
    /// Words first..last as typed.
    std::string_view typed_from(int first) const {
        // Runs from word `first` through the last word of the line, taken from the as-typed copy
        // so that file names and formats keep their case.
        return foundations::words_text(copy_, state_.parsin, first, count_);
    }
    std::string_view upper_from(int first) const {
        return foundations::words_text(line_, state_.parsin, first, count_);
    }
    // The result starts at zero and is whatever rrread stores into it when reading the upper-cased
    // word over the length parsin records for it.
    real real_value(int k) const {
        real x = 0;
        foundations::rrread(word(k), foundations::word_length(state_.parsin, k), x);
        return x;
    }
    int integer_value(int k) const {
        int i = 0;
        foundations::iiread(word(k), foundations::word_length(state_.parsin, k), i);
        return i;
    }
    /// The first letter of word k.
    char letter(int k) const { return word(k).front(); }

private:
    // Kept only for its parsin, which locates every word in both line and copy.
    State& state_;
    const std::string& line_;
    const std::string& copy_;
    int count_;
};

// Raises a terminating fatal error of three lines: a blank one, the message naming the keyword,
// and PROGRAM ABORT. Being noreturn, callers need no return after it.
[[noreturn]] void not_enough_arguments(std::string_view keyword) {
    foundations::raise_fatal(FatalKind::terminate,
                             {"", std::string(" INTPRT> *Fatal* Not enough arguments  > ").append(keyword),
                              " PROGRAM ABORT"});
}

// The Format is built once, on first use. Its rendered text is split into the lines handed to
// raise_fatal.
[[noreturn]] void command_not_available(std::string_view keyword) {
    static const Format message("(/, ' INTPRT> *Fatal* Not yet available in this version: the command ', a, /, "
                                "' PROGRAM ABORT')");
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render({std::string(keyword)})));
}

/// ORIG, SELF and CROS: "T" sets, "F" clears, anything else (or no word) toggles.
void set_or_toggle(int& flag, const Words& words) {
    // Only the first letter of the upper-cased word counts, so "ORIG TRUE" sets the flag and "ORIG
    // yes" toggles it. With no word, c is a blank, so a bare "ORIG" flips 0 to 1 or 1 to 0.
    const char c = words.count() >= 2 ? words.letter(2) : ' ';
    if (c == 'T') {
        flag = 1;
    } else if (c == 'F') {
        flag = 0;
    } else {
        flag = flag ? 0 : 1;
    }
}

/// The first `length` characters of word k, when it has that many.
void store_code(std::string& field, const Words& words, int k, std::size_t length) {
    // A missing or too short word leaves the field as it was. A longer word is cut: with length 3,
    // "XYZW" stores "XYZ" and "XY" stores nothing.
    if (words.count() < k || words.word(k).size() < length) return;
    field = std::string(words.word(k).substr(0, length));
}

/// AFOR and BFOR: a one-letter format, a parenthesised format, or one to be enclosed.
void store_format(std::string& format, const Words& words) {
    if (words.count() < 2) return;
    // Read from the upper-cased line, so a typed "c" counts as the one-letter format C.
    const char first = words.letter(2);
    if (first == 'C' || first == 'H' || first == 'S') {
        format = fixed_text(std::string(1, first), 72);
    } else if (words.typed(2).front() == '(') {
        format = fixed_text(words.typed_from(2), 72);
    } else {
        // Text without a leading parenthesis is wrapped, so "3F8.2" is stored as "(3F8.2)".
        std::string enclosed("(");
        enclosed.append(words.typed_from(2)).append(")");
        format = fixed_text(enclosed, 72);
    }
}

/// APOW and BPOW: accepted when its absolute value exceeds 0.3.
void store_power(real& power, const Words& words) {
    if (words.count() < 2) return;
    const real p = words.real_value(2);
    // A magnitude of 0.3 or less leaves the old power: 0.2 is ignored, while -0.5 and 2 are taken.
    if (std::fabs(p) > 0.3f) power = p;
}

/// ACUT and BCUT: sigma cut-off, then the F limits.
void store_cutoffs(real& sigcut, real& fmin, real& fmax, const Words& words) {
    // Each limit is checked on its own, so a rejected value keeps the old one. The sigma cut-off
    // must lie strictly between 0 and 30, and each F limit must be positive.
    if (words.count() >= 2) {
        const real s = words.real_value(2);
        if (s > 0 && s < 30) sigcut = s;
    }
    if (words.count() >= 3) {
        const real v = words.real_value(3);
        if (v > 0) fmin = v;
    }
    if (words.count() >= 4) {
        const real v = words.real_value(4);
        if (v > 0) fmax = v;
    }
}

void command_title(State& state, const Words& words) {
    if (words.count() < 2) return;
    const std::string text(words.typed_from(2));
    const int length = static_cast<int>(text.size());
    // Centres the text around column 64. A 21-character title gets 64 - (20 / 2) = 54 leading
    // blanks. From 131 characters on, no padding is left.
    std::string title(static_cast<std::size_t>(std::max(0, 64 - (length - 1) / 2)), ' ');
    title += text;
    // Padding or cutting to 110 characters puts the version text, fitted to 22, at the same place
    // every time: a 132-character title line.
    title.resize(110, ' ');
    title += fixed_text(state.lunits.versn, 22);
    state.lunits.title = title;
}

void command_resolution(State& state, const Words& words) {
    if (words.count() < 2) return;
    acryst& a = state.acryst;
    const real d1 = words.real_value(2);
    // A limit of zero or below keeps the old value. The swap runs only when a positive second
    // limit is given, so "RESO 3 10" gives dmax 10 and dmin 3.
    if (d1 > 0) a.dmax = d1;
    if (words.count() >= 3) {
        const real d2 = words.real_value(3);
        if (d2 > 0) {
            a.dmin = d2;
            if (a.dmin > a.dmax) std::swap(a.dmin, a.dmax);
        }
    }
}

void command_search_limit(State& state, const Words& words) {
    if (words.count() < 5) not_enough_arguments("SLIM");
    auto& slim = state.slimtz.slim;
    // A row whose third value is below -999 counts as unset. When all three rows are set, the
    // command only warns.
    if (slim[0][2] >= -999 && slim[1][2] >= -999 && slim[2][2] >= -999) {
        static const Format warning("(' INTPRT> *Warning* Unnecessary definition of search limit -- IGNORED')");
        warning.write(state.terminal);
        return;
    }
    // An axis number outside 1..3 selects the first unset row. At least one row is unset once this
    // point is reached, so k ends in 1..3.
    int k = words.integer_value(2);
    if (k < 1 || k > 3) {
        k = 0;
        for (int j = 1; j <= 3; ++j) {
            if (slim[static_cast<std::size_t>(j - 1)][2] < -999) {
                k = j;
                break;
            }
        }
    }
    // Words 3..5 fill the row's three values. A value outside (-1000, 1000) leaves that entry as
    // it was.
    for (int j = 0; j < 3; ++j) {
        const real value = words.real_value(3 + j);
        if (value > -1000 && value < 1000) slim[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(j)] = value;
    }
}

void command_peak(State& state, const Words& words) {
    slimtz& limits = state.slimtz;
    if (words.count() >= 2) {
        const real t = words.real_value(2);
        // The peak threshold must lie in (0, 10) and the list length in 1..MAXPKS. Other values
        // are ignored.
        if (t > 0 && t < 10) limits.pkcut = t;
    }
    if (words.count() >= 3) {
        const int n = words.integer_value(3);
        if (n >= 1 && n <= MAXPKS) limits.npklst = n;
    }
    if (words.count() >= 4) {
        state.lunits.mapfil = fixed_text(words.typed(4), 72);
        // Naming a map file here also switches on reading the map, through imapin.
        state.cntrol.imapin = 1;
    }
}

void command_box(State& state, const Words& words) {
    // Up to three sizes, from words 2..4. A size outside 1..MAXBOX skips that axis only.
    for (int j = 0; j < 3 && j + 2 <= words.count(); ++j) {
        int size = words.integer_value(j + 2);
        if (size < 1 || size > MAXBOX) continue;
        // Box sizes are kept odd: 4 becomes 5, while 7 stays 7.
        if (size % 2 == 0) ++size;
        state.slimtz.boxs[static_cast<std::size_t>(j)] = size;
    }
}

void command_local_axis(State& state, const Words& words) {
    if (words.count() < 4) not_enough_arguments("LOCS");
    locaxs& axes = state.locaxs;
    // The limit is checked before anything is written, so axang, axfold and axtype are never
    // indexed at naxis equal to MAXLAX.
    if (axes.naxis >= MAXLAX) {
        foundations::raise_fatal(FatalKind::terminate,
                                 {"", " INTPRT> *Fatal* Too many local symmetry axis. Maximum is 10", " PROGRAM ABORT"});
    }
    const auto n = static_cast<std::size_t>(axes.naxis);
    for (int j = 0; j < 3; ++j) axes.axang[n][static_cast<std::size_t>(j)] = words.real_value(j + 2);
    if (words.count() >= 5) {
        const real v = words.real_value(5);
        if (v > 0) {
            // Below 10 the value is a fold and is truncated: 2.7 gives 2. From 10 up it is a
            // rotation angle in degrees: 120 gives 360 / 120 + 0.5 = 3.5, stored as 3, and 90
            // gives 4.
            if (v < 10) {
                axes.axfold[n] = static_cast<int>(v);
            } else {
                axes.axfold[n] = static_cast<int>(360.0f / std::fmod(v, 360.0f) + 0.5f);
            }
        }
    }
    if (words.count() >= 6) axes.axtype[n] = words.letter(6);
    ++axes.naxis;
    command_not_available("LOCS");  // the axis matrix comes with the orientation-list conversions
}

}  // namespace

void intprt(State& state, const std::string& line, const std::string& copy, int& n) {
    const Words words(state, line, copy);
    if (words.count() == 0) return;
    const std::string_view first = words.word(1);
    // Words shorter than four letters are warned about and ignored. Longer ones match on their
    // first four letters, so "RESOLUTION" runs RESO.
    if (first.size() < 4) {
        static const Format short_command("(' INTPRT> *Warning* Commands must be more than 3 letters  > ', a, "
                                          "'   IGNORED')");
        short_command.write(state.terminal, {std::string(first)});
        return;
    }
    const std::string keyword(first.substr(0, 4));
    int command = 0;
    // The position of the match in cmdkey, counted from 1, picks the case below, so the key
    // table's order must agree with the case numbers. Only the first match counts.
    for (int k = 1; k <= state.comand.ncmd; ++k) {
        if (state.comand.cmdkey[static_cast<std::size_t>(k - 1)] == keyword) {
            command = k;
            break;
        }
    }
    if (command == 0) {
        static const Format unknown("(' INTPRT> *Warning* Unrecognized command  > ', a, '   IGNORED')");
        unknown.write(state.terminal, {keyword});
        return;
    }

    const int count = words.count();
    switch (command) {
        case 1: command_title(state, words); break;                      // TITL
        case 2: command_resolution(state, words); break;                 // RESO
        case 3:                                                          // ACEL
        case 27:                                                         // BCEL
            // Both calls end the run, so ACEL and BCEL never fall through into RADI. Fewer than
            // four words gives the missing-arguments error; otherwise the command is reported as
            // not available.
            if (count < 4) not_enough_arguments(keyword);
            command_not_available(keyword);
        case 4:                                                          // RADI
            if (count >= 2) {
                const real r = words.real_value(2);
                if (r > 0) state.slimtz.radius = r;
            }
            break;
        case 5: set_or_toggle(state.cntrol.iorig, words); break;         // ORIG
        case 6:                                                          // ASYM
        case 7:                                                          // BSYM
            // Given bare, ASYM and BSYM are accepted and change nothing.
            if (count >= 2) command_not_available(keyword);
            break;
        case 8: break;                                                   // COMM
        case 9:                                                          // PRIN
            if (count >= 2) state.lunits.prtfil = fixed_text(words.typed(2), 72);
            break;
        case 10:                                                         // AOBS
            // Each AOBS flips reading of crystal A's file. The file name is stored only when the
            // flip turns reading on, so a second "AOBS name" turns it off and ignores the name.
            state.cntrol.iaobs = state.cntrol.iaobs ? 0 : 1;
            if (state.cntrol.iaobs && count >= 2) state.acryst.file = fixed_text(words.typed(2), 72);
            break;
        case 11: store_code(state.angtyp.polcon, words, 2, 3); break;    // POLA
        case 12: store_code(state.angtyp.eulcon, words, 2, 3); break;    // EULE
        case 13: store_format(state.acryst.format, words); break;        // AFOR
        case 14: command_local_axis(state, words); break;                // LOCS
        case 15: store_power(state.acryst.power, words); break;          // APOW
        case 16: store_code(state.angtyp.orthcd, words, 2, 5); break;    // ORTH
        case 17:                                                         // ACUT
            store_cutoffs(state.acryst.sigcut, state.acryst.fmin, state.acryst.fmax, words);
            break;
        case 18:                                                         // CUTO
            if (count >= 2) {
                const real c = words.real_value(2);
                // Cut-offs below 0.1 are ignored.
                if (c >= 0.1f) state.slimtz.bigcut = c;
            }
            break;
        case 19:                                                         // NSHE
            if (count >= 2) {
                const int shells = words.integer_value(2);
                // The shell count is capped: a request above MAXSHL stores MAXSHL, and zero or
                // below is ignored.
                if (shells >= 1) state.dshell.nshell = std::min(shells, MAXSHL);
            }
            break;
        case 20:                                                         // SANG
            // Only the first letter of the upper-cased word is kept as the search angle type.
            if (count >= 2) state.angtyp.srchty = std::string(1, words.letter(2));
            break;
        case 21: command_search_limit(state, words); break;              // SLIM
        case 22: set_or_toggle(state.cntrol.icros, words); break;        // CROS
        case 23: command_peak(state, words); break;                      // PEAK
        case 24:                                                         // MAPF
            if (count >= 2) state.lunits.mapfil = fixed_text(words.typed(2), 72);
            break;
        case 25:                                                         // OANG
            if (count >= 2) state.angtyp.outty = std::string(1, words.letter(2));
            // The output convention is the upper-cased word fitted to three characters.
            if (count >= 3) state.angtyp.outcon = fixed_text(words.word(3), 3);
            break;
        case 26: command_box(state, words); break;                       // BOXS
        case 28:                                                         // BOBS
            // Works as AOBS does, for crystal B's file.
            state.cntrol.ibobs = state.cntrol.ibobs ? 0 : 1;
            if (state.cntrol.ibobs && count >= 2) state.bcryst.file = fixed_text(words.typed(2), 72);
            break;
        case 29: store_format(state.bcryst.format, words); break;        // BFOR
        case 30: store_power(state.bcryst.power, words); break;          // BPOW
        case 31:                                                         // BCUT
            store_cutoffs(state.bcryst.sigcut, state.bcryst.fmin, state.bcryst.fmax, words);
            break;
        // The only command that changes n. Every other command leaves the caller's n as it was.
        case 32: n = -1; break;                                          // STOP
        // A key found in the table but having no case here ends the run as not available.
        default: command_not_available(keyword);
    }
}

}  // namespace kova
