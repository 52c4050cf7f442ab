// The command interpreter of the calculator: recognition of the two-letter commands, their
// arguments and register ranges, the input commands, the cell, command files and the help pages.
#include "merido/commands.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "foundations/text/command_line.hpp"
#include "foundations/text/format.hpp"
#include "merido/command_files.hpp"
#include "merido/conversions.hpp"
#include "merido/orthogonalisation.hpp"
#include "merido/registers.hpp"

namespace merido {

using foundations::Format;

namespace {

/// Command numbers, in the order of the codes of `comand`.
enum Command {
    // Each value is the 1-based position of its code in state.comand.codes, the number
    // find_command returns. 0 is left for a word that matches no code, and that case reaches the
    // default branch.
    am = 1,
    tm,
    mm,
    ma,
    vi,
    mi,
    me,
    ai,
    vm,
    mv,
    en,
    pm,
    pa,
    pv,
    ae,
    ve,
    vn,
    vv,
    em,
    command_file,
    ce,
    im,
    om,
    st,
    av,
    va
};

/// Reads the words of the current line as the calculator's readers do (a word that is not a
/// number gives the reader's warning and 0).
class Words {
  public:
    // Holds references to the state and the line, so a Words must not outlive the line it reads.
    // Warnings from the number readers go to the calculator's output stream.
    Words(State& state, const std::string& line)
        : state_(state), line_(line), readers_{foundations::CommandVariant::calculator, &state.out} {}

    int count() const { return state_.parsin.nword; }
    bool has(int k) const { return count() >= k; }

    std::string_view text(int k) const { return foundations::word_text(line_, state_.parsin, k); }

    // Words are 1-based, the command code being word 1. The value stays 0 when the reader rejects
    // the text.
    int integer(int k) const {
        int value = 0;
        foundations::iiread(text(k), foundations::word_length(state_.parsin, k), value, readers_);
        return value;
    }
    real number(int k) const {
        real value = 0;
        foundations::rrread(text(k), foundations::word_length(state_.parsin, k), value, readers_);
        return value;
    }
    /// Register number of word k when given and within first..last; otherwise the fallback.
    int register_or(int k, int first, int last, int fallback) const {
        // An absent word and an out-of-range value both give the fallback, with no message. With
        // first..last set to 1..10, a 12 gives the fallback.
        if (!has(k)) return fallback;
        const int value = integer(k);
        return is_in_range(value, first, last) ? value : fallback;
    }
    /// Type letter: the first character of word k, or the default when the word is absent.
    char type(int k, char fallback) const { return has(k) ? text(k).front() : fallback; }
    /// Convention: the first three characters of word k blank-padded, or the default.
    std::string convention(int k, std::string_view fallback) const {
        if (!has(k)) return std::string(fallback);
        // Shorter words are blank-padded, so "ZX" becomes "ZX " and matches none of the four
        // convention names the conversions accept.
        std::string code(text(k).substr(0, 3));
        code.resize(3, ' ');
        return code;
    }

  private:
    State& state_;
    const std::string& line_;
    foundations::NumberReaderOptions readers_;
};

/// An angle reduced modulo 360 with the sign of the angle kept (-30 stays -30, 370 gives 10).
real modulo_360(real angle) {
    // fmod keeps the sign of the dividend, so a negative angle stays negative. VM adds 360
    // afterwards when it needs 0..360.
    return std::fmod(angle, 360.0f);
}

/// Reads th1 th2 th3 [type [conv]] from words 2 to 6 into angle register 11.
void load_working_angle(State& state, const Words& words, char default_type,
                        std::string_view default_convention) {
    anglez& a = state.anglez;
    const real t1 = words.number(2);
    const real t2 = words.number(3);
    const real t3 = words.number(4);
    // Only the three angles are reduced. For example, AI 30 400 -10 stores 30, 40, -10 with the
    // caller's default type and convention unless words 5 and 6 are given.
    register_at(a.angles, working_register) = {modulo_360(t1), modulo_360(t2), modulo_360(t3)};
    register_at(a.types, working_register) = words.type(5, default_type);
    register_at(a.conventions, working_register) = words.convention(6, default_convention);
}

// Copies all three parts of a register so the angle, its type and its convention stay consistent.
// Copying a register onto itself changes nothing.
void copy_angle_register(anglez& a, int to, int from) {
    register_at(a.angles, to) = register_at(a.angles, from);
    register_at(a.types, to) = register_at(a.types, from);
    register_at(a.conventions, to) = register_at(a.conventions, from);
}

void report_loaded(State& state, const char* what, int k) {
    static const Format loaded("(' INTPRT> ','Input ',A,' loaded into #',I2)");
    loaded.write(state.out, {what, k});
}

void set_cell(State& state, const Words& words) {
    auto& cell = state.pointz.cell;
    // The cell is reset on every CE, so lengths or angles not given go back to 0 and 90 rather
    // than keeping earlier values.
    cell = {0, 0, 0, 90, 90, 90};
    const int last = std::min(words.count(), 7);
    for (int k = 2; k <= last; ++k) {
        const real value = words.number(k);
        // Only positive values are taken, and words past the seventh are ignored. For example, CE
        // 10 20 30 -5 60 gives 10, 20, 30, 90, 60, 90, the -5 leaving the default in place.
        if (value > 0) cell[static_cast<std::size_t>(k - 2)] = value;
    }
}

/// The command number of the first word (its first two characters), or 0.
int find_command(const State& state, std::string_view line) {
    const auto& bounds = state.parsin.wbound[0];
    const int first = bounds[0];
    // Only the first two columns of the first word count; wbound columns are 1-based. "AMX" gives
    // "AM", and a one-letter word "A" is padded to "A " before the search.
    const int last = std::min(bounds[1], first + 1);
    std::string word(
        line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)));
    word.resize(2, ' ');
    for (int k = 1; k <= state.comand.count; ++k) {
        if (state.comand.codes[static_cast<std::size_t>(k - 1)] == word) return k;
    }
    return 0;
}

/// The least words (the code counted) without which a command does nothing; with fewer it is
/// ignored, with a warning. EN, ST, PM, PA, PV and OM act alone.
int fewest_words(int command) {
    // Counts include the code: MI needs the code and nine elements, and VM needs the code, x, y, z
    // and kappa. A result of 0, for an unknown command or one that acts alone, never triggers the
    // warning.
    switch (command) {
        case mi:
            return 10;
        case vm:
            return 5;
        case vi:
        case ai:
        case ce:
            return 4;
        case mm:
        case mv:
        case vv:
            return 3;
        case am:
        case tm:
        case ma:
        case me:
        case ae:
        case ve:
        case vn:
        case em:
        case command_file:
        case im:
        case av:
        case va:
            return 2;
        default:
            return 0;
    }
}

// EN and ST both end here, the message being written before end_run is returned.
Outcome farewell(State& state) {
    static const Format bye("(' MERIDO> ','Bye! Hope to see you soon!')");
    bye.write(state.out);
    return Outcome::end_run;
}

}  // namespace

void write_help_pages(State& state) {
    static const Format first_page(
        "(/,' Available commands are --',/,/,"
        "' @@ -- FILE NAME                         -- read commands from file',/,"
        "' AE -- IANG1, IANG2                      -- equate two angles',/,"
        "' AI -- TH1, TH2, TH3, TYPE, CONV, IANGLE -- input an angle',/,"
        "' AM -- TH1, TH2, TH3, TYPE, CONV, IMAT   -- input an angle matrix',/,"
        "' CE -- (CELDIM(I), I=1, 6)               -- cell dimension',/,"
        "' EM -- IM1, IM2                          -- eigenvector',/,"
        "' EN --                                   -- exit',/,"
        "' IM -- IMAT                              -- invert matrix',/,"
        "' MA -- IMAT, MATTYP, MATCON, IANGLE      -- angle from matrix',/,"
        "' ME -- IMAT1, IMAT2                      -- equate two matrices',/,"
        "' MI -- ((RMATRX(I,J),J=1,3),I=1,3), IMAT -- input a matrix',/,"
        "' MM -- IMAT1, IMAT2, IMAT3               -- multiply two matrices',/,"
        "' MP -- IMAT, IPOINT1, IPOINT2            -- apply matrix to a point',/,/,/,"
        "' <RETURN> for more commands',$)");
    static const Format second_page(
        "(/,/,"
        "' OM -- ORDOR*5, IMAT                     -- Ortho matrix',/,"
        "' PA -- IPA                               -- print angle',/,"
        "' PM -- IPM                               -- print matrix',/,"
        "' PV -- IPV                               -- print vector',/,"
        "' ST --                                   -- stop',/,"
        "' TM -- IMAT                              -- transpose a matrix',/,"
        "' VE -- IVEC1, IVEC2                      -- equate two vectors',/,"
        "' VI -- X, Y, Z, IPOINT                   -- input a vector',/,"
        "' AV -- TH1, TH2, TH3, TYPE, ANGLE, IPOINT -- vector from polar angle',/,"
        "' VA -- IPOINT, ANGLE, IANGLE             -- vector to angle',/,"
        "' VM -- X, Y, Z, KAPPA, IM                -- input a matrix by vector',/,"
        "' VN -- IVEC                              -- normalize a vector',/,"
        "' VV -- IVEC1, IVEC2                      -- multiply two vectors',/)");
    // The first page is flushed so that it shows on screen before the pause reads a line.
    first_page.write(state.out);
    state.out.flush();
    // The pause waits for a line only on a terminal: from a pipe or a file it would swallow the
    // next command. Its content is ignored; the end of input there means no pause.
    if (state.input_is_terminal) {
        std::string ignored;
        read_command_line(state.input, ignored);
    }
    second_page.write(state.out);
}

Outcome intprt(State& state, std::string& line, std::string_view copy, int /*n*/) {
    // A blank line has no words, so it is not a command and does nothing.
    if (state.parsin.nword < 1) return Outcome::carry_on;
    const Words words(state, line);
    const int nword = words.count();
    anglez& a = state.anglez;

    const int command = find_command(state, line);
    // Checked before the switch. "MM 1" has two words where MM needs three, so it is reported by
    // its code and skipped. An unknown word has command 0, needs 0 words, and falls through to the
    // help pages.
    if (nword < fewest_words(command)) {
        static const Format ignored("(' INTPRT> *Warning* ','Not enough arguments  > ',A,'   IGNORED')");
        ignored.write(state.out, {state.comand.codes[static_cast<std::size_t>(command - 1)]});
        return Outcome::carry_on;
    }
    switch (command) {
        case am:
            // With angles given (four or more words), the angle is loaded and then converted. With
            // only a register number, that register's stored angle is converted as it stands;
            // angmat ignores a number out of range.
            if (nword >= 4) {
                load_working_angle(state, words, 'E', "ZXZ");
                const int imat = words.register_or(7, 1, 10, working_register);
                copy_angle_register(a, imat, working_register);
                angmat(state, imat);
            } else if (nword >= 2) {
                angmat(state, words.integer(2));
            }
            break;
        case tm:
            if (nword >= 2) trnmat(state, words.integer(2));
            break;
        case mm:
            if (nword >= 3) {
                const int m1 = words.integer(2);
                const int m2 = words.integer(3);
                const int m3 = words.register_or(4, 1, 10, working_register);
                // The factors must be registers 1..10, while the product defaults to the working
                // register. Out-of-range factors make MM do nothing, with no message.
                if (is_in_range(m1, 1, 10) && is_in_range(m2, 1, 10)) matmat(state, m1, m2, m3);
            }
            break;
        case ma:
            if (nword >= 2) {
                const int imat = words.integer(2);
                const char type = words.type(3, 'E');
                const std::string convention = words.convention(4, "ZXZ");
                const int iang = words.register_or(5, 1, 10, working_register);
                if (is_in_range(imat, 1, 10)) matang(state, imat, type, convention, iang);
            }
            break;
        case vi:
            if (nword >= 4) {
                const Vector3 v{words.number(2), words.number(3), words.number(4)};
                const int iv = words.register_or(5, 1, 10, working_register);
                // The working register gets the vector as well as the target, so the latest input
                // vector is also held there.
                register_at(state.pointz.vectors, working_register) = v;
                register_at(state.pointz.vectors, iv) = v;
                report_loaded(state, "vector", iv);
            }
            break;
        case mi:
            if (nword >= 10) {
                Matrix3 m{};
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) foundations::at(m, i, j) = words.number(1 + 3 * (i - 1) + j);
                const int target = words.register_or(11, 1, 10, working_register);
                register_at(state.matrix.matrices, working_register) = m;
                register_at(state.matrix.matrices, target) = m;
                report_loaded(state, "matrix", target);
            }
            break;
        case me:
            if (nword >= 2) {
                const int m1 = words.integer(2);
                // The second register may be 1..11, one more than the 1..10 of most targets. m1 is
                // passed to matequ as read, without a range test here.
                const int m2 = words.register_or(3, 1, 11, working_register);
                matequ(state, m1, m2);
            }
            break;
        case ai:
            if (nword >= 4) {
                load_working_angle(state, words, 'E', "ZXZ");
                const int ia = words.register_or(7, 1, 10, working_register);
                copy_angle_register(a, ia, working_register);
                report_loaded(state, "angle", ia);
            }
            break;
        case vm:
            if (nword >= 5) {
                const real x = words.number(2);
                const real y = words.number(3);
                const real z = words.number(4);
                // Since fmod keeps the sign, a negative kappa is raised by 360: -30 gives 330 and
                // 370 gives 10. The result lies in 0 up to 360.
                real kappa = modulo_360(words.number(5));
                if (kappa < 0) kappa += 360.0f;
                const int target = words.register_or(6, 1, 10, working_register);
                vecmat(state, x, y, z, kappa, target);
            }
            break;
        case mv:
            if (nword >= 3) {
                const int matrix_number = words.integer(2);
                const int ip1 = words.integer(3);
                const int ip2 = words.register_or(4, 1, 10, working_register);
                if (is_in_range(matrix_number, 1, 10) && is_in_range(ip1, 1, 10)) {
                    matvec(state, matrix_number, ip1, ip2);
                }
            }
            break;
        case en:
        case st:
            return farewell(state);
        case pm:
        case pa:
        case pv: {
            // The register number goes to whichever of the three printer arguments matches the
            // command, and -1 goes to the other two. A missing or out-of-range number is passed as
            // 0.
            const int k = words.register_or(2, 1, register_count, 0);
            pmpapv(state, command == pm ? k : -1, command == pa ? k : -1, command == pv ? k : -1);
            break;
        }
        case ae:
            if (nword >= 2) {
                const int a1 = words.integer(2);
                angequ(state, a1, words.register_or(3, 1, 11, working_register));
            }
            break;
        case ve:
            if (nword >= 2) {
                const int v1 = words.integer(2);
                vecequ(state, v1, words.register_or(3, 1, 11, working_register));
            }
            break;
        case vn:
            if (nword >= 2) vecnrm(state, words.integer(2));
            break;
        case vv:
            if (nword >= 3) {
                const int v1 = words.integer(2);
                const int v2 = words.integer(3);
                vecvec(state, v1, v2);
            }
            break;
        case em:
            if (nword >= 2) {
                // A register outside 1..11 falls back to the working register. The second matrix
                // is 0 when absent, a value outside the range eigmat uses for the product.
                const int m1 = words.register_or(2, 1, 11, working_register);
                const int m2 = words.has(3) ? words.integer(3) : 0;
                eigmat(state, m1, m2);
            }
            break;
        case command_file:
            if (nword >= 2) {
                const std::string_view name = foundations::word_text(copy, state.parsin, 2);
                const std::string_view kept = name.substr(0, max_file_name);
                // A name longer than max_file_name is cut with a warning, and the shortened name
                // is still opened rather than rejected.
                if (name.size() > kept.size()) {
                    static const Format cut(
                        "(' INTPRT> *Warning* ','@@ text longer than ',I2,' characters is cut  > ',A)");
                    cut.write(state.out, {max_file_name, kept});
                }
                open_command_file(state, kept);
            }
            break;
        case ce:
            if (nword >= 4) set_cell(state, words);
            break;
        case im:
            if (nword >= 2) {
                const int n = words.integer(2);
                if (is_in_range(n, 1, 10)) matinv(state, n);
            }
            break;
        case om: {
            if (words.has(2)) {
                // The order code is cut or blank-padded to five characters and kept in the state.
                // Without word 2, the stored code is left as it was.
                std::string code(words.text(2).substr(0, 5));
                code.resize(5, ' ');
                state.pointz.code = code;
            }
            gtomdm(state, words.register_or(3, 1, 10, working_register));
            break;
        }
        case av:
            if (nword >= 4) {
                // With angles given, AV defaults to a polar angle in XZK. It loads that into the
                // working angle register and converts it to the vector register of word 7, or to
                // the working one. With only a register number, that angle is converted into the
                // working vector.
                load_working_angle(state, words, 'P', "XZK");
                angvec(state, working_register, words.register_or(7, 1, 10, working_register));
            } else if (nword >= 2) {
                angvec(state, words.integer(2), working_register);
            }
            break;
        case va:
            if (nword >= 2) {
                const int iv = words.integer(2);
                const char type = words.type(3, 'P');
                const std::string convention = words.convention(4, "XZK");
                const int ia = words.register_or(5, 1, 10, working_register);
                // Type and convention go to both the working and the target angle register before
                // the conversion, because vecang reads the convention from the target register.
                for (int k : {working_register, ia}) {
                    register_at(a.types, k) = type;
                    register_at(a.conventions, k) = convention;
                }
                vecang(state, iv, ia);
            }
            break;
        default:
            // Reached by command 0, a word matching no code, so any unknown command shows the help
            // pages.
            write_help_pages(state);
            break;
    }
    return Outcome::carry_on;
}

}  // namespace merido
