// The crystal symmetry of zu. An operator (R, t) maps fractional coordinates x to R x + t/12;
// translations are held in twelfths, 0 to 11.
#include "zu/symmetry.hpp"

#include <ostream>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "zu/cells.hpp"
#include "zu/print_file.hpp"

namespace zu {

using foundations::at;
using foundations::FatalKind;
using foundations::Format;

namespace {

// Renders the message with its values, splits the text into lines and raises a terminating fatal,
// so callers never continue past it.
[[noreturn]] void fatal(const Format& message, std::initializer_list<foundations::FormatValue> values) {
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render(values)));
}

constexpr IntegerMatrix3 identity_rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

bool symnam(State& state, std::string_view text, int word_length) {
    if (text.empty()) return false;
    spgcym& symmetry = state.spgcym;
    const auto length = static_cast<std::size_t>(std::max(word_length, 0));
    // Only the first character of the whole text is tested, not the word cut to `length`.
    if (std::string_view("PABCFIR").find(text.front()) != std::string_view::npos) {
        symmetry.sgname = fixed_text(text.substr(0, std::min<std::size_t>(length, 7)), 8);
        return true;
    }
    const std::string_view word = text.substr(0, length);
    if (length >= 1 && length <= 3 && word.find_first_not_of("0123456789") == std::string_view::npos) {
        int number = 0;
        foundations::iiread(word, static_cast<int>(length), number,
                            {foundations::CommandVariant::translation, nullptr});
        symmetry.sgnum = number;
        return true;
    }
    return false;
}

// The second word's length is taken only when the card has at least two words. A name or number
// card ends here. Any other card is read as an operator, the card text is replaced by its compact
// form, and the operator is appended at position nsym.
void symtns(State& state, std::string& card) {
    const int word_length = state.parsin.nword >= 2 ? foundations::word_length(state.parsin, 2) : 0;
    if (symnam(state, card, word_length)) return;
    foundations::SymmetryCard read =
        foundations::read_symmetry_card(card, foundations::zu_symmetry_cards, state.terminal);
    card = std::move(read.compact);
    spgcym& symmetry = state.spgcym;
    // The check comes before the writes, so the index k always stays below MAXSYM.
    if (symmetry.nsym >= MAXSYM) {
        static const Format message(
            "(' SYMTNS> *Fatal* ','Too many symmetry operators. ','Maximum allowed is ',i2,/,"
            "' PROGRAM ABORT')");
        fatal(message, {MAXSYM});
    }
    const auto k = static_cast<std::size_t>(symmetry.nsym);
    symmetry.irot[k] = read.rotation;
    symmetry.itrn[k] = read.translation;
    ++symmetry.nsym;
}

// Runs after all cards are read. A name or number replaces any card operators with the table's
// operators. With no operators at all, the identity alone is used. The identity is then moved to
// operator 1, the operators are listed, and the reflection limit, centring, Laue group and direct
// metric follow in that order.
void spgsym(State& state) {
    spgcym& symmetry = state.spgcym;
    const bool named = symmetry.sgname.find_first_not_of(' ') != std::string::npos;
    if (named || symmetry.sgnum > 0) spsymm(state);
    if (symmetry.nsym <= 0) {
        symmetry.nsym = 1;
        symmetry.irot[0] = identity_rotation;
        symmetry.itrn[0] = {0, 0, 0};
    }

    int place = 0;  // 1-based place of the identity
    // Stops at the first operator that is the identity. Place 0 means none was found.
    for (int k = 1; k <= symmetry.nsym && place == 0; ++k) {
        const auto s = static_cast<std::size_t>(k - 1);
        if (symmetry.itrn[s] == Twelfths{0, 0, 0} && symmetry.irot[s] == identity_rotation) place = k;
    }
    if (place == 0) {
        if (symmetry.nsym >= MAXSYM) {
            static const Format message(
                "(' SPGSYM> *Fatal* ','Too many symmetry operators. ','Maximum is ',i2,/,"
                "' PROGRAM ABORT')");
            fatal(message, {MAXSYM});
        }
        // The new last slot is filled below with the current operator 1, and operator 1 becomes
        // the identity. With 3 operators and no identity, nsym becomes 4, slot 4 takes the old
        // first operator, and slot 1 gets the identity.
        ++symmetry.nsym;
        static const Format inserted(
            "(' SPGSYM> ','No identity SYMMETRY card found ',' -- one will be inserted')");
        inserted.write(state.terminal);
        place = symmetry.nsym;
    }
    // When the identity was found at place 3, operators 1 and 3 trade places. Place 1 needs no
    // move.
    if (place != 1) {
        const auto s = static_cast<std::size_t>(place - 1);
        symmetry.irot[s] = symmetry.irot[0];
        symmetry.itrn[s] = symmetry.itrn[0];
        symmetry.irot[0] = identity_rotation;
        symmetry.itrn[0] = {0, 0, 0};
    }

    nupage(state);
    std::ostream& print = print_unit(state);
    // The heading names the group by symbol if one was given, otherwise by number, otherwise
    // plainly.
    if (named) {
        static const Format heading(
            "(/,5x,'Space Group Symmetry Operations  (Space ','Group Symbol : ',a,' ) ',//,"
            "11x,'No.',13x,'R o t a t i o n',14x,'Translation (Base 12)',/)");
        heading.write(print, {symmetry.sgname});
    } else if (symmetry.sgnum > 0) {
        static const Format heading(
            "(/,5x,'Space Group Symmetry Operations  (Space ','Group Number : ',i3,' ) ',//,"
            "11x,'No.',13x,'R o t a t i o n',14x,'Translation (Base 12)',/)");
        heading.write(print, {symmetry.sgnum});
    } else {
        static const Format heading(
            "(/,5x,'Space Group Symmetry Operations ',//,11x,'No.',13x,'R o t a t i o n',14x,"
            "'Translation (Base 12)',/)");
        heading.write(print);
    }
    static const Format operator_line("(10x,i4,3x,3i3,3x,3i3,3x,3i3,6x,3i3)");
    for (int k = 1; k <= symmetry.nsym; ++k) {
        const auto s = static_cast<std::size_t>(k - 1);
        const IntegerMatrix3& r = symmetry.irot[s];
        const Twelfths& t = symmetry.itrn[s];
        operator_line.write(print, {k, at(r, 1, 1), at(r, 1, 2), at(r, 1, 3), at(r, 2, 1), at(r, 2, 2),
                                    at(r, 2, 3), at(r, 3, 1), at(r, 3, 2), at(r, 3, 3), t[0], t[1], t[2]});
    }

    // The reflection limit is shared among the operators by integer division, so 4 operators each
    // get a quarter of MAXRER. Only latt values 2 to 7 get centring vectors; any other value
    // leaves ncen and icen as they were.
    state.obsdat.term_limit = MAXRER / symmetry.nsym;
    if (symmetry.latt >= 2 && symmetry.latt <= 7) gtcntr(state);
    gtlaue(state);
    set_direct_metric(state.celdim);
}

// A non-blank name takes precedence over sgnum. The name must equal a table entry exactly,
// including its padding to 8 characters, and the first match wins. An unknown name is fatal.
void spsymm(State& state) {
    spgcym& symmetry = state.spgcym;
    const foundations::symspg& table = state.symspg;
    int number = symmetry.sgnum;
    if (symmetry.sgname.find_first_not_of(' ') != std::string::npos) {
        number = 0;
        for (int k = 1; k <= foundations::space_group_numbers && number == 0; ++k) {
            if (table.spname[static_cast<std::size_t>(k - 1)] == symmetry.sgname) number = k;
        }
        if (number == 0) {
            static const Format message(
                "(' SPSYMM> *Fatal* ','Unrecognized space group name > ',a,/,"
                "' PROGRAM ABORT')");
            fatal(message, {symmetry.sgname});
        }
    }
    const auto g = static_cast<std::size_t>(number - 1);
    // The || evaluates left to right, so spnsym[g] is read only once number is known to be in
    // range. A group whose table count is 0 is fatal like an out-of-range number.
    if (number < 1 || number > foundations::space_group_numbers || table.spnsym[g] == 0) {
        static const Format message(
            "(' SPSYMM> *Fatal* ','Unsupported space group number > ',i3,/,"
            "' PROGRAM ABORT')");
        fatal(message, {number});
    }
    // Operators from SYMM cards beyond the group's count stay in the record, no longer counted.
    symmetry.nsym = table.spnsym[g];
    symmetry.latt = table.splatt[g];
    for (std::size_t k = 0; k < static_cast<std::size_t>(symmetry.nsym); ++k) {
        // sprix and sptix are 1-based indices into the shared tables of rotations and
        // translations, hence the -1.
        symmetry.irot[k] = table.sprot[static_cast<std::size_t>(table.sprix[g][k] - 1)];
        symmetry.itrn[k] = table.sptrn[static_cast<std::size_t>(table.sptix[g][k] - 1)];
    }
}

void gtcntr(State& state) {
    spgcym& symmetry = state.spgcym;
    // Further centring vectors of A, B, C, F, I and R lattices, in twelfths.
    struct Centring {
        char letter;
        int count;
        std::array<Twelfths, 3> vectors;
    };
    static constexpr std::array<Centring, 6> lattices{{
        {'A', 2, {{{0, 6, 6}}}},
        {'B', 2, {{{6, 0, 6}}}},
        {'C', 2, {{{6, 6, 0}}}},
        {'F', 4, {{{6, 6, 0}, {6, 0, 6}, {0, 6, 6}}}},
        {'I', 2, {{{6, 6, 6}}}},
        {'R', 3, {{{4, 8, 8}, {8, 4, 4}}}},
    }};
    const Centring& lattice = lattices[static_cast<std::size_t>(symmetry.latt - 2)];
    symmetry.ncen = lattice.count;
    symmetry.icen[0] = {0, 0, 0};
    for (int k = 1; k < lattice.count; ++k) {
        symmetry.icen[static_cast<std::size_t>(k)] = lattice.vectors[static_cast<std::size_t>(k - 1)];
    }

    std::ostream& print = print_unit(state);
    static const Format heading("(//,5x,'The lattice is ',a,' centered, with ',i1,' origins --',/)");
    heading.write(print, {std::string(1, lattice.letter), symmetry.ncen});
    static const Format vector_line("(10x,i4,3x,3i3)");
    for (int k = 1; k <= symmetry.ncen; ++k) {
        const auto& v = symmetry.icen[static_cast<std::size_t>(k - 1)];
        vector_line.write(print, {k, v[0], v[1], v[2]});
    }
}

// Operator 1 is taken to be the identity, which spgsym guarantees, so the sums run over operators
// 2 to n only. The Laue code is then chosen from n, from these sums and from single rotation
// elements.
void gtlaue(State& state) {
    spgcym& symmetry = state.spgcym;
    const int n = symmetry.nsym;
    auto r = [&](int op, int i, int j) { return at(symmetry.irot[static_cast<std::size_t>(op - 1)], i, j); };
    // Sums of R(3,3) and of |R(3,3)| over operators 2..n.
    int sum33 = 0;
    int sum_abs33 = 0;
    for (int op = 2; op <= n; ++op) {
        sum33 += r(op, 3, 3);
        sum_abs33 += std::abs(r(op, 3, 3));
    }
    int code = 0;
    switch (n) {
        case 1:
            code = 1;
            break;
        case 2:
            // With 2 operators, a 1 at R(3,3) overrides a 1 at R(2,2). If neither element is 1,
            // the code stays 0.
            if (r(2, 2, 2) == 1) code = 2;
            if (r(2, 3, 3) == 1) code = 3;
            break;
        case 3:
            code = r(2, 3, 3) == 1 ? 7 : 13;
            break;
        case 4:
            code = sum33 == 3 ? 5 : 4;
            break;
        case 6:
            // With 6 operators, a sum of 5 means code 9. An absolute sum of 5 with a mixed sign
            // goes to the two-fold test, and any other case gives 14.
            if (sum33 == 5) {
                code = 9;
            } else if (sum_abs33 == 5) {
                // A three-fold along c with two-folds normal to it: the last two-fold tells
                // -3 1m from -3m1.
                for (int op = 2; op <= 6; ++op) {
                    // Every operator with R(3,3) below 1 overwrites the code, so only the last
                    // such operator decides between 15 and 8.
                    if (r(op, 3, 3) >= 1) continue;
                    const int s = r(op, 1, 1) + r(op, 1, 2) + r(op, 2, 1) + r(op, 2, 2);
                    code = (s == 1 || s == -2) ? 15 : 8;
                }
            } else {
                code = 14;
            }
            break;
        case 8:
            code = 6;
            break;
        case 12:
            code = sum_abs33 == 11 ? 10 : 11;
            break;
        case 24:
            code = 12;
            break;
        // Counts other than 1, 2, 3, 4, 6, 8, 12 and 24 are fatal; 16 operators, for example,
        // abort the run.
        default: {
            static const Format message(
                "(' GTLAUE> *Fatal* ','Impossible number of space group ','symmetry operators ',"
                "i4,/,' Program Abort')");
            fatal(message, {n});
        }
    }
    symmetry.laue = code;
    // A code of 0, from the two-operator case, is stored but not printed.
    if (code < 1) return;
    static constexpr std::array<std::string_view, 15> names{"1 (bar)",
                                                            "2/m (b-unique)",
                                                            "2/m (c-unique)",
                                                            "mmm",
                                                            "4/m",
                                                            "4/mmm",
                                                            "3 (bar)",
                                                            "3 (bar) m1",
                                                            "6/m",
                                                            "6/mmm",
                                                            "m 3 (bar)",
                                                            "m 3 (bar) m",
                                                            "3 (bar) (rhombohedral)",
                                                            "3 (bar) m (rhombohedral)",
                                                            "3 (bar) 1m"};
    static const Format line("(//,5x,'The Laue group of the crystal is ',a)");
    // Codes 1 to 15 index the names from 0.
    line.write(print_unit(state), {names[static_cast<std::size_t>(code - 1)]});
}

// Writes one "Symmetry" record per counted operator, in operator order, with each operator's
// rotation and translation turned to text.
void symout(const spgcym& symmetry, std::ostream& map) {
    static const Format record("(1x,a,1x,a)");
    for (int k = 1; k <= symmetry.nsym; ++k) {
        const auto s = static_cast<std::size_t>(k - 1);
        record.write(map, {"Symmetry", foundations::operator_text(symmetry.irot[s], symmetry.itrn[s])});
    }
}

}  // namespace zu
