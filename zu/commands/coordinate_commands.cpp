// The coordinate sub-commands of zu. Options whose arguments are missing or out of range do
// nothing and keep the previous settings; the others record their settings and run their edit of
// the model store at once.
#include "zu/commands/coordinate_commands.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/read_limits.hpp"
#include "foundations/numerics/rotation.hpp"
#include "zu/commands/command_words.hpp"
#include "zu/models/model_files.hpp"
#include "zu/models/model_store.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::Format;

namespace {

constexpr std::string_view prefix = " CORINT> ";

/// The least words (COOR and the option counted) without which an option does nothing; 0 for the
/// options that act alone (CE, PE, SA, TO) and the unknown ones.
int fewest_words(std::string_view option) {
    if (option == "RO" || option == "TR") return 5;
    if (option == "CO" || option == "SW") return 4;
    for (std::string_view o :
         {"AD", "AP", "RE", "ST", "BI", "BO", "BZ", "CH", "FC", "FL", "FO", "IN", "OU", "SI", "TY"}) {
        if (option == o) return 3;
    }
    return 0;
}

/// A molecule number from word k within first..4, or 0 when missing or out of range.
int molecule_number(const CommandWords& words, int k, int first) {
    if (words.count() < k) return 0;
    const int n = words.integer_value(k);
    return n >= first && n <= MAXCOR ? n : 0;
}

/// The coordinate type given with a CE or TR vector: the first two letters of word 6, when it has two.
std::optional<std::string> find_vector_type(const CommandWords& words) {
    if (words.count() >= 6 && words.length(6) >= 2) return std::string(words.word(6).substr(0, 2));
    return std::nullopt;
}

/// Stores the coordinate type given with a CE or TR vector; blank when none is given.
void store_vector_type(State& state, const CommandWords& words) {
    state.corman.vectyp = find_vector_type(words).value_or("  ");
}

/// Three numbers from words 3 to 5 into `vector`, when all three are given.
bool read_vector(const CommandWords& words, std::array<real, 3>& vector) {
    if (words.count() < 5) return false;
    for (int k = 0; k < 3; ++k) vector[static_cast<std::size_t>(k)] = words.real_value(k + 3);
    return true;
}

/// The largest size of a number of a move given in coordinate type `type`: fractions ("DF") within
/// largest_move cell edges, Angstrom within what a coordinate file could hold.
double largest_typed_value(std::string_view type) {
    return type == "DF" ? static_cast<double>(largest_move) : foundations::largest_coordinate;
}

/// The coordinate type of a CE or TR vector: the one given with it, else the TY type.
std::string vector_type(const State& state, const CommandWords& words) {
    return find_vector_type(words).value_or(state.corman.crdtyp);
}

/// Whether the numbers of words `first` to `last` are within `largest` (largest_coordinate for
/// angles and matrix elements); otherwise the option is refused with a warning and its settings
/// stay as they were.
bool are_within_coordinate_range(State& state, const CommandWords& words, int first, int last,
                                 std::string_view option, double largest = foundations::largest_coordinate) {
    for (int k = first; k <= std::min(last, words.count()); ++k) {
        const double value = words.real_value(k);
        if (std::isfinite(value) && std::fabs(value) <= largest) continue;
        static const Format warning("(' CORINT> *Warning* ','Values beyond ',i6,'  > COOR ',a,'   IGNORED')");
        warning.write(state.terminal, {static_cast<int>(largest), option});
        return false;
    }
    return true;
}

void option_rotate(State& state, const CommandWords& words) {
    corman& settings = state.corman;
    if (words.count() < 5) return;
    const char type = words.count() >= 6 ? words.letter(6) : 'E';
    if (type == 'M' && words.count() >= 12) {
        if (!are_within_coordinate_range(state, words, 3, 5, "RO") ||
            !are_within_coordinate_range(state, words, 7, 12, "RO"))
            return;
        // A rotation matrix row by row (words 3 to 5, then 7 to 12), kept as its Eulerian angles
        // in the Euler convention in force; the rotation centre stays as it was.
        static constexpr std::array<int, 9> word_of{3, 4, 5, 7, 8, 9, 10, 11, 12};
        Matrix3 r{};
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) {
                foundations::at(r, i, j) =
                    words.real_value(word_of[static_cast<std::size_t>(3 * (i - 1) + j - 1)]);
            }
        }
        real t1 = -10000.0f, t2 = 0.0f, t3 = 0.0f;
        const std::string& convention = state.angtip.eulcon;
        if (convention == "ZYZ") {
            foundations::euler1(t1, t2, t3, r);
        } else if (convention == "ZXZ") {
            foundations::euler2(t1, t2, t3, r);
        } else {
            static const Format message(
                "(' ATMROT> *Fatal* ','Unknown ',a,'angle convention ',a,/,' PROGRAM ABORT')");
            // On the print file and, so that the user sees it, on the terminal.
            message.write(print_unit(state), {"Euler", convention});
            foundations::raise_fatal(foundations::FatalKind::terminate,
                                     foundations::split_lines(message.render({"Euler", convention})));
        }
        settings.rotang = {t1, t2, t3};
        settings.rottyp = std::string(1, 'E');
        atmrot(state);
        return;
    }
    if (!are_within_coordinate_range(state, words, 3, 5, "RO") ||
        (words.count() >= 9 &&
         !are_within_coordinate_range(state, words, 7, 9, "RO", largest_typed_value(settings.crdtyp))))
        return;
    for (int k = 0; k < 3; ++k) settings.rotang[static_cast<std::size_t>(k)] = words.real_value(k + 3);
    settings.rottyp = std::string(1, type);
    settings.rotcen[0] = -10000.0f;
    if (words.count() >= 9) {
        for (int k = 0; k < 3; ++k) settings.rotcen[static_cast<std::size_t>(k)] = words.real_value(k + 7);
    }
    atmrot(state);
}

void option_permutation(State& state, const CommandWords& words) {
    state.cntrol.permute = 0;
    auto& axes = state.corman.iperm;
    for (int k = 0; k < 3; ++k) {
        if (words.count() < k + 3) return;
        const int axis = words.integer_value(k + 3);
        if (axis < 1 || axis > 3) return;
        axes[static_cast<std::size_t>(k)] = axis;
    }
    // A permutation names each axis once (2 2 2 adds up to 6 as well, but would lose x and z).
    if (axes[0] + axes[1] + axes[2] == 6 && axes[0] != axes[1] && axes[1] != axes[2] && axes[0] != axes[2]) {
        state.cntrol.permute = 1;
    }
}

void option_format(State& state, const CommandWords& words) {
    if (words.count() < 3) return;
    corman& settings = state.corman;
    switch (words.letter(3)) {
        case 'P':
            settings.crdfmt = "PDB";
            break;
        case 'W':
            settings.crdfmt = "WH ";
            break;
        case 'D':
            settings.crdfmt = "DIA";
            break;
        case 'U':
            settings.crdfmt = "USE";
            settings.usrfmt = fixed_text("(3a, 4f10.3)", format_length);
            if (words.count() >= 4) {
                store_text(settings.usrfmt, enclosed_format(words.typed_from(4)), format_length,
                           state.terminal, prefix);
            }
            break;
        default: {
            static const Format warning(
                "(' CORINT> *Warning* ','Unknown coordinate format type ',a,'.  PDB assumed.')");
            warning.write(state.terminal, {words.word(3)});
            settings.crdfmt = "PDB";
        }
    }
}

}  // namespace

void atmint(State& state, const std::string& line, const std::string& copy) {
    const CommandWords words(state.parsin, line, copy, number_readers);
    if (words.count() < 2) return;
    if (words.length(2) < 2) {
        static const Format warning(
            "(' CORINT> *Warning* ','COOR Options must be at least ','2 letters  > ',a,"
            "'   IGNORED')");
        warning.write(state.terminal, {words.word(2)});
        return;
    }
    const std::string option(words.word(2).substr(0, 2));
    const int count = words.count();
    corman& settings = state.corman;
    Molecule& working = state.atmdat.molecules[0];
    if (count < fewest_words(option)) {
        static const Format warning("(' CORINT> *Warning* ','Not enough arguments  > COOR ',a,'   IGNORED')");
        warning.write(state.terminal, {option});
        return;
    }
    // The number in word 3, read only where an option takes one.
    auto value = [&]() { return words.real_value(3); };

    if (option == "AD") {
        if (count < 3) return;
        const int n = words.integer_value(3);
        if (n >= -1999 && n <= 1999) atmadd(state, n);
    } else if (option == "AP" || option == "RE" || option == "ST") {
        if (const int n = molecule_number(words, 3, 2); n != 0) {
            if (option == "AP") atmapd(state, n);
            else if (option == "RE") atmrtv(state, n);
            else atmsto(state, n);
        }
    } else if (option == "BI") {
        if (count < 3) return;
        const real b = value();
        if (std::fabs(b) < 50.0f) settings.bincr = b;
    } else if (option == "BO" || option == "BZ") {
        if (count < 3) return;
        const real b = value();
        if (b > 0.0f && b < 50.0f) (option == "BO" ? settings.bover : settings.bzero) = b;
    } else if (option == "CE") {
        if (words.count() >= 5 &&
            !are_within_coordinate_range(state, words, 3, 5, "CE", largest_typed_value(vector_type(state, words))))
            return;
        settings.cenpos = {0.0f, 0.0f, 0.0f};
        read_vector(words, settings.cenpos);
        store_vector_type(state, words);
        atmcen(state);
    } else if (option == "CH") {
        if (count >= 3) atmchn(state, words.word(3).empty() ? ' ' : words.word(3)[0]);
    } else if (option == "CO" || option == "SW") {
        const int i = molecule_number(words, 3, 1);
        const int j = molecule_number(words, 4, 1);
        if (i != 0 && j != 0 && i != j) {
            if (option == "CO") atmcpy(state, i, j);
            else atmswp(state, i, j);
        }
    } else if (option == "FC") {
        if (count < 3) return;
        store_text(working.fcfile, words.typed(3), file_name_length, state.terminal, prefix);
        working.fcform = fixed_text("(3I4, 2F8.2)", format_length);
        if (count >= 4) {
            store_text(working.fcform, enclosed_format(words.typed_from(4)), format_length, state.terminal,
                       prefix);
        }
    } else if (option == "FL") {
        if (count >= 3) working.molflg = words.letter(3);
    } else if (option == "FO") {
        option_format(state, words);
    } else if (option == "IN") {
        if (count < 3) return;
        store_text(working.crdfil, words.typed(3), file_name_length, state.terminal, prefix);
        atminp(state);
    } else if (option == "OU") {
        if (count < 3) return;
        store_text(settings.outfil, words.typed(3), file_name_length, state.terminal, prefix);
        atmout(state);
    } else if (option == "PE") {
        option_permutation(state, words);
    } else if (option == "RO") {
        option_rotate(state, words);
    } else if (option == "SA") {
        state.cntrol.salt_bridges = 1;
        if (count < 3) return;
        const real d = value();
        if (d > 0.0f) settings.sbcut = d;
    } else if (option == "SI") {
        if (count < 3) return;
        const real r = value();
        if (r > 0.0f) working.molcen[3] = r;
    } else if (option == "TO") {
        // accepted; no effect
    } else if (option == "TR") {
        if (!are_within_coordinate_range(state, words, 3, 5, "TR", largest_typed_value(vector_type(state, words))))
            return;
        if (!read_vector(words, settings.trnvec)) return;
        store_vector_type(state, words);
        atmtrn(state);
    } else if (option == "TY") {
        if (count >= 3) settings.crdtyp = fixed_text(words.word(3).substr(0, 2), 2);
    } else {
        static const Format warning("(' CORINT> *Warning* ','Unknown COOR option ',a,'.  IGNORED')");
        warning.write(state.terminal, {option});
    }
}

}  // namespace zu
