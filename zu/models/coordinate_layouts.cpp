// What zu's coordinate reader and writer share: layouts, coordinate types, permutation, names.
#include "zu/models/coordinate_layouts.hpp"

#include <cctype>
#include <ostream>
#include <string_view>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/state/print_file.hpp"

namespace zu::coordinate_layouts {

using foundations::Format;
using foundations::FormatField;
using foundations::FormatValue;

// Renders the message with its values, splits the text into lines and raises a terminating fatal
// error, so callers need no value after a call.
[[noreturn]] void fatal(const Format& message, std::initializer_list<FormatValue> values) {
    foundations::raise_fatal(foundations::FatalKind::terminate,
                             foundations::split_lines(message.render(values)));
}

std::array<real, 3> transformed(const Matrix3& m, const std::array<real, 3>& v) {
    std::array<real, 3> r{};
    // foundations::at takes 1-based row and column, so i and j run from 1 to 3 and v and r are
    // indexed one lower; each r element is row i of m dotted with v.
    for (int i = 1; i <= 3; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= 3; ++j)
            sum += static_cast<double>(foundations::at(m, i, j)) * v[static_cast<std::size_t>(j - 1)];
        // The sum is kept in double and narrowed to real only once per element.
        r[static_cast<std::size_t>(i - 1)] = static_cast<real>(sum);
    }
    return r;
}

Matrix3 product(const Matrix3& a, const Matrix3& b) {
    // c starts zeroed before matmpy fills it with a times b.
    Matrix3 c{};
    foundations::matmpy(a, b, c);
    return c;
}

Matrix3 diagonal(real x, real y, real z) {
    // Only x, y and z are non-zero, so the result is the same whichever order the nine values fill
    // the matrix.
    return Matrix3{x, 0, 0, 0, y, 0, 0, 0, z};
}

void print_rows(std::ostream& print, const Format& format, std::initializer_list<FormatValue> head,
                const Matrix3& m) {
    // The head values come first, then the nine elements with the row index outermost, in the
    // order the format's fields expect them.
    std::vector<FormatValue> values(head);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) values.emplace_back(foundations::at(m, i, j));
    format.write(print, values);
}

void print_gonalization(State& state, const char* which, const Matrix3& m) {
    static const Format line(
        "(/,10x,'The ',a,'gonalization matrix (Convention : ',a,')',/,15x,3(3f10.6,4x))");
    // The line's fields take `which`, the orthogonalization convention code, then the nine matrix
    // elements.
    print_rows(print_unit(state), line, {which, state.angtip.orthcd}, m);
}

std::string upper_left(std::string text, std::size_t width) {
    // Upper-cases, drops leading blanks (spaces only, not tabs), then pads or cuts to `width`: "
    // ca" with width 4 gives "CA  ".
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first);
    text.resize(width, ' ');
    return text;
}

std::string right_justified(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    // An all-blank text gives blanks of the same width.
    if (last == std::string::npos) return std::string(text.size(), ' ');
    std::string core = text.substr(0, last + 1);
    const auto first = core.find_first_not_of(' ');
    core = core.substr(first);
    // Blanks at both ends move to the left, keeping the length: "ab  " gives "  ab".
    return std::string(text.size() - core.size(), ' ') + core;
}

std::string trimmed(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    // An all-blank or empty text gives an empty string.
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

double number(const FormatField& field) {
    if (const auto* i = std::get_if<long long>(&field)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&field)) return *d;
    // Any alternative other than an integer or a double counts as 0.
    return 0.0;
}

std::string text(const FormatField& field) {
    if (const auto* s = std::get_if<std::string>(&field)) return *s;
    return std::string();
}

Layout layout_of(const State& state) {
    const corman& c = state.corman;
    // Codes are matched as exact three-character texts, so the WH code needs its trailing blank;
    // any other code gives an empty name, which callers test.
    if (c.crdfmt == "PDB") return {"PDB format ", trimmed(c.pdbfmt)};
    if (c.crdfmt == "WH ") return {"WH format ", trimmed(c.whfmt)};
    if (c.crdfmt == "DIA") return {"Diamond format ", trimmed(c.diafmt)};
    if (c.crdfmt == "USE") return {"User-specified format ", trimmed(c.usrfmt)};
    return {};
}

Format parsed(const std::string& text, const char* routine) {
    try {
        return Format(text);
    } catch (const foundations::FormatError& error) {
        // The message names the routine, the refused format text and the engine's own explanation.
        static const Format message(
            "(1x,a,'> *Fatal* ','Bad coordinate file format ',a,/,1x,a,'> ',a,/,' PROGRAM ABORT')");
        fatal(message, {routine, text, routine, error.what()});
    }
}

const char* type_text(const std::string& type) {
    if (type == "OA") return "Angstrom   orthogonalized  ";
    if (type == "DA") return "Angstrom   deorthogonalized";
    if (type == "DF") return "fractional deorthogonalized";
    return nullptr;
}

bool permutation_on(State& state, const char* routine) {
    // A zero permute flag means no permutation, with no output.
    if (state.cntrol.permute == 0) return false;
    if (state.corman.crdtyp != "OA") {
        static const Format warning(
            "(1x,a,'> *Warning* ','Only OA coordinate type allowed ','for permutation.',1x,a,'> ','The coordinates will ',"
            "'not be permuted.')");
        warning.write(state.terminal, {routine, routine});
        // Clearing the flag makes later calls return false without repeating the warning.
        state.cntrol.permute = 0;
        return false;
    }
    static const Format line("(/,10x,'The ',a,' coordinates will be permuted ','according to ',3i2)");
    const auto& p = state.corman.iperm;
    // The listing says "input" for ATMINP and "output" for any other routine.
    line.write(print_unit(state),
               {std::string_view(routine) == "ATMINP" ? "input" : "output", p[0], p[1], p[2]});
    return true;
}

std::array<real, 3> permuted(const std::array<int, 3>& p, const std::array<real, 3>& c) {
    // p holds 1-based indices, each from 1 to 3: p = (2, 3, 1) turns (x, y, z) into (y, z, x).
    return {c[static_cast<std::size_t>(p[0] - 1)], c[static_cast<std::size_t>(p[1] - 1)],
            c[static_cast<std::size_t>(p[2] - 1)]};
}

}  // namespace zu::coordinate_layouts
