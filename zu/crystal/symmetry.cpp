// The crystal symmetry of zu over the library's group routines: its SYMM names and numbers, its
// layouts, the lattice centring and the Laue class with zu's trigonal settings. An operator
// (R, t) maps fractional coordinates x to R x + t/12; translations are held in twelfths, 0 to 11.
#include "zu/crystal/symmetry.hpp"

#include <ostream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/crystal/cell_fit.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::FatalKind;
using foundations::Format;

namespace {

// Renders the message format with the given values, splits the text into lines and raises a
// terminate-kind fatal, so a call never returns; both "too many operators" messages below end the
// run this way.
[[noreturn]] void fatal(const Format& message, std::initializer_list<foundations::FormatValue> values) {
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render(values)));
}

// Stored like every irot entry (column by column, as the tests read it); the identity is
// symmetric, so both layouts give the same nine numbers.
constexpr IntegerMatrix3 identity_rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};

// zu's irot and itrn arrays are handed to the library's group routines as they are, so both must
// have the same number of slots; a mismatch stops the build here rather than overrunning an array
// at run time.
static_assert(MAXSYM == foundations::max_symmetry_operators, "zu's operators fill a group's slots");

}  // namespace

// Returns true for a symbol (first character one of P A B C F I R) or for an all-digit word of one
// to three characters; anything else returns false so the caller reads it as a card. A negative
// word_length counts as zero, so no number can then be read.
bool symnam(State& state, std::string_view text, int word_length) {
    if (text.empty()) return false;
    spgcym& symmetry = state.spgcym;
    const auto length = static_cast<std::size_t>(std::max(word_length, 0));
    // The first character alone decides, so any text that begins with a lattice letter becomes a
    // symbol. It keeps at most seven characters, padded to eight: "P2121212" is stored as "P212121
    // ".
    if (std::string_view("PABCFIR").find(text.front()) != std::string_view::npos) {
        symmetry.sgname = fixed_text(text.substr(0, std::min<std::size_t>(length, 7)), 8);
        return true;
    }
    const std::string_view word = text.substr(0, length);
    // A card such as "1/3+X,2/3+Y,5/6+Z" is longer than three characters and holds non-digits, so
    // it is never taken as a number; "0" is accepted and leaves sgnum 0, which spgsym treats as no
    // group.
    if (length >= 1 && length <= 3 && word.find_first_not_of("0123456789") == std::string_view::npos) {
        int number = 0;
        foundations::iiread(word, static_cast<int>(length), number,
                            {foundations::CommandVariant::translation, nullptr});
        symmetry.sgnum = number;
        return true;
    }
    return false;
}

// The card is parsed only when symnam declines it. It is then replaced by its blank-free form and
// appended as operator nsym+1. The word length is 0 when the line has fewer than two words, which
// is how the tests call this directly.
void symtns(State& state, std::string& card, bool skip_present) {
    const int word_length = state.parsin.nword >= 2 ? foundations::word_length(state.parsin, 2) : 0;
    if (symnam(state, card, word_length)) return;
    foundations::SymmetryCard read =
        foundations::read_symmetry_card(card, foundations::zu_symmetry_cards, state.terminal);
    card = std::move(read.compact);
    spgcym& symmetry = state.spgcym;
    // An operator counts as present when the rotations are equal and every translation component
    // differs by a multiple of 12; both sides are already 0 to 11, so this means equal
    // translations.
    if (skip_present) {
        for (int k = 0; k < symmetry.nsym; ++k) {
            const auto s = static_cast<std::size_t>(k);
            bool same = symmetry.irot[s] == read.rotation;
            for (std::size_t m = 0; m < 3; ++m) same = same && (symmetry.itrn[s][m] - read.translation[m]) % 12 == 0;
            if (same) return;
        }
    }
    // The count is checked before any slot is written, so a full table of MAXSYM operators stays
    // intact and the next card is fatal.
    if (symmetry.nsym >= MAXSYM) {
        static const Format message(
            "(' SYMTNS> *Fatal* ','Too many symmetry operators. ','Maximum allowed is ',i2,/,"
            "' PROGRAM ABORT')");
        fatal(message, {MAXSYM});
    }
    // nsym is raised only after both the rotation and the translation are stored, so a fatal
    // inside the card reader leaves the count unchanged.
    const auto k = static_cast<std::size_t>(symmetry.nsym);
    symmetry.irot[k] = read.rotation;
    symmetry.itrn[k] = read.translation;
    ++symmetry.nsym;
}

// The steps run in a fixed order: table group, a lone identity when nothing was given, identity
// first, cell check, listing, term limit, centring, Laue class, direct metric. The centring and
// Laue steps read the final operator list, so they must come after the reordering.
void spgsym(State& state) {
    spgcym& symmetry = state.spgcym;
    const bool named = symmetry.sgname.find_first_not_of(' ') != std::string::npos;
    // A symbol or a number loads the table group, which replaces any SYMM cards and any LATT read
    // before; when both are set, spsymm decides between them.
    if (named || symmetry.sgnum > 0) spsymm(state);
    // With neither cards nor a group the crystal is taken as P1: one identity operator with zero
    // translation.
    if (symmetry.nsym <= 0) {
        symmetry.nsym = 1;
        symmetry.irot[0] = identity_rotation;
        symmetry.itrn[0] = {0, 0, 0};
    }

    const foundations::GroupOperators operators{symmetry.nsym, symmetry.irot, symmetry.itrn};
    // The view refers to zu's own count and arrays, so the identity is moved or inserted in them.
    // no_room (the table is full and holds no identity) is fatal, inserted is reported on the
    // terminal, and any other outcome is silent.
    const foundations::IdentityPlace place = foundations::put_identity_first(operators);
    if (place == foundations::IdentityPlace::no_room) {
        static const Format message(
            "(' SPGSYM> *Fatal* ','Too many symmetry operators. ','Maximum is ',i2,/,"
            "' PROGRAM ABORT')");
        fatal(message, {MAXSYM});
    }
    if (place == foundations::IdentityPlace::inserted) {
        static const Format inserted(
            "(' SPGSYM> ','No identity SYMMETRY card found ',' -- one will be inserted')");
        inserted.write(state.terminal);
    }
    // A crystal cell that the group's rotations do not keep: a warning naming both, and the run
    // goes on.
    const auto& cell = state.celdim.cell;
    // A misfit only warns. The group number is looked up first so that the crystal system the
    // group needs can be named in the second line.
    if (!foundations::cell_fits_operators(cell, symmetry.nsym, symmetry.irot)) {
        static const Format misfit(
            "(' SPGSYM> *Warning* ','The crystal cell',3f9.3,3f8.2,' does not fit ',a,/,' SPGSYM> ',a)");
        const int number = foundations::table_group_number(state.symspg, symmetry.sgname, symmetry.sgnum);
        misfit.write(state.terminal, {cell[0], cell[1], cell[2], cell[3], cell[4], cell[5],
                                      foundations::group_description(state.symspg, symmetry.sgname, symmetry.sgnum),
                                      std::string(foundations::crystal_system_needs(number))});
    }

    nupage(state);
    std::ostream& print = print_unit(state);
    // The heading shows the symbol when one is set, otherwise the number when it is positive,
    // otherwise neither.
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
    foundations::list_operators(print, symmetry.nsym, symmetry.irot, symmetry.itrn);

    // A fixed budget is shared among the operators by integer division, so each added operator
    // lowers the limit and the remainder is dropped.
    state.obsdat.term_limit = MAXRER / symmetry.nsym;
    // latt 1 (P) needs no extra origins; 2 to 7 are A, B, C, F, I, R and index the table in
    // gtcntr, which has no entry for any other value.
    if (symmetry.latt >= 2 && symmetry.latt <= 7) gtcntr(state);
    gtlaue(state);
    // The direct metric is computed last, from the cell in celdim; the tests read dmet only after
    // spgsym or after a direct call.
    set_direct_metric(state.celdim);
}

// The table fills nsym, irot and itrn and returns the lattice number (1 to 7, in the order P A B C
// F I R). An unknown symbol or an unsupported number is fatal there.
void spsymm(State& state) {
    spgcym& symmetry = state.spgcym;
    symmetry.latt = foundations::load_table_group(state.symspg, symmetry.sgname, symmetry.sgnum,
                                                  {symmetry.nsym, symmetry.irot, symmetry.itrn});
}

// Relies on latt being 2 to 7, which spgsym checks before calling; latt 2 selects the A row, and
// latt 7 selects the R row.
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
    // Rows follow the lattice numbers from 2: A, B, C, F, I, R are latt 2 to 7.
    const Centring& lattice = lattices[static_cast<std::size_t>(symmetry.latt - 2)];
    symmetry.ncen = lattice.count;
    // Origin 1 is always zero, so for C the list is 0 0 0 then 6 6 0 (half of a and b, in
    // twelfths).
    symmetry.icen[0] = {0, 0, 0};
    for (int k = 1; k < lattice.count; ++k) {
        symmetry.icen[static_cast<std::size_t>(k)] = lattice.vectors[static_cast<std::size_t>(k - 1)];
    }

    std::ostream& print = print_unit(state);
    static const Format heading("(//,5x,'The lattice is ',a,' centered, with ',i1,' origins --',/)");
    heading.write(print, {std::string(1, lattice.letter), symmetry.ncen});
    static const Format vector_line("(10x,i4,3x,3i3)");
    // Origins are numbered from 1 in the listing, as the operators are.
    for (int k = 1; k <= symmetry.ncen; ++k) {
        const auto& v = symmetry.icen[static_cast<std::size_t>(k - 1)];
        vector_line.write(print, {k, v[0], v[1], v[2]});
    }
}

void gtlaue(State& state) {
    spgcym& symmetry = state.spgcym;
    // The class is found from the rotations alone, so translations and operator order do not
    // change it. An impossible operator count is fatal inside the library.
    symmetry.laue = foundations::laue_class(symmetry.nsym, symmetry.irot, foundations::zu_laue_classes);
    // A class below 1 (for example a two-fold along a, which has no class in zu's table) is kept
    // as it is, and nothing is listed.
    if (symmetry.laue < 1) return;
    static const Format line("(//,5x,'The Laue group of the crystal is ',a)");
    line.write(print_unit(state), {foundations::laue_class_name(symmetry.laue, foundations::zu_laue_classes)});
}

void symout(const spgcym& symmetry, std::ostream& map) {
    // Each record is a blank column, the word Symmetry, a blank and the operator text, one record
    // per operator in list order. symtns reads such records back to the same operators.
    static const Format record("(1x,a,1x,a)");
    for (int k = 1; k <= symmetry.nsym; ++k) {
        const auto s = static_cast<std::size_t>(k - 1);
        record.write(map, {"Symmetry", foundations::operator_text(symmetry.irot[s], symmetry.itrn[s])});
    }
}

}  // namespace zu
