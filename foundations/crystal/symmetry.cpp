// Crystal symmetry: symmetry cards and space-group names or numbers, the set-up and listing of
// each crystal's operators, their text form, the Laue class, the rotation order about z and the
// crystal-symmetry test of a rotation.
#include "foundations/crystal/symmetry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <utility>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

namespace {

// The identity rotation in column-major order. put_identity_first looks for it paired with a zero
// translation.
constexpr IntegerMatrix3 integer_identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Maps crystal 1..3 to index 0..2. Any other number goes to raise_fatal with the caller's message,
// so each routine reports under its own name.
std::size_t checked_crystal(int crystal, const Format& unknown_crystal) {
    if (crystal < 1 || crystal > 3)
        raise_fatal(FatalKind::terminate, split_lines(unknown_crystal.render({crystal})));
    return static_cast<std::size_t>(crystal - 1);
}

// Header letter for crystal index 0..2. Callers pass only an index they have already checked.
const char* crystal_letter(std::size_t c) {
    static constexpr const char* letters[] = {"A", "B", "C"};
    return letters[c];
}

// True when the text holds nothing but blanks. A blank sgname is how the code recognises that no
// symbol was given.
bool is_blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Cofactor expansion along row 1. parse_symmetry_card accepts only +1; for example, the card
// -X,Y,Z gives -1, and a card with an empty row gives 0.
int determinant(const IntegerMatrix3& r) {
    return at(r, 1, 1) * (at(r, 2, 2) * at(r, 3, 3) - at(r, 2, 3) * at(r, 3, 2)) -
           at(r, 1, 2) * (at(r, 2, 1) * at(r, 3, 3) - at(r, 2, 3) * at(r, 3, 1)) +
           at(r, 1, 3) * (at(r, 2, 1) * at(r, 3, 2) - at(r, 2, 2) * at(r, 3, 1));
}

// A translation in twelfths reduced to 0..11.
int modulo_twelve(int twelfths) {
    // In C++, % keeps the sign of the dividend, so adding 12 and taking % again maps every int
    // into 0..11. For example, -3 gives (-3+12)%12 = 9, and 15 gives (3+12)%12 = 3.
    return ((twelfths % 12) + 12) % 12;
}

// Element (3, 3) of operator k (1-based), and sums of it over operators 2..count.
using Rotations = std::array<IntegerMatrix3, max_symmetry_operators>;
// Operators are numbered from 1 as in the listing, so k = 1 is rotations[0], the identity once
// spgsym has put it first.
int r33(const Rotations& rotations, int k) {
    return at(rotations[static_cast<std::size_t>(k - 1)], 3, 3);
}
// Starting at operator 2 skips the identity. laue_class's sums therefore assume operator 1 is the
// identity.
int sum_r33(const Rotations& rotations, int count) {
    int sum = 0;
    for (int k = 2; k <= count; ++k) sum += r33(rotations, k);
    return sum;
}
// With elements of -1, 0 or +1 only, this counts the non-identity operators that map z to ±z. For
// P321 (rotations 9, 10, 7, 13, 14), sum_r33 is 1+1-1-1-1 = -1 and sum_abs_r33 is 5.
int sum_abs_r33(const Rotations& rotations, int count) {
    int sum = 0;
    for (int k = 2; k <= count; ++k) sum += std::abs(r33(rotations, k));
    return sum;
}

// Order of the rotation symmetry about z of one crystal.
int z_rotation_order(const spgcym& symmetry, std::size_t c) {
    // A count of 1, or any count outside the listed group orders, returns order 1 without calling
    // laue_class, whose default case is fatal.
    const int count = symmetry.nsym[c];
    if (count != 2 && count != 3 && count != 4 && count != 6 && count != 8 && count != 12 && count != 24) return 1;
    // By Laue-class code 0 (a two-fold along a) to 14.
    static constexpr int orders[] = {1, 1, 1, 2, 2, 4, 4, 3, 3, 6, 6, 2, 4, 1, 1};
    // For example, P4 has three non-identity operators with (3,3) equal to 1, so laue_class gives
    // 5 and the order is 4. P222 has (3,3) values of 1, -1 and -1, giving sum -1, code 4 and a
    // two-fold, so order 2.
    return orders[laue_class(count, symmetry.irot[c], kova_laue_classes)];
}

// The text of a translation of 0..11 twelfths that the card reader turns back into the same
// twelfths: a fraction where there is one of one-digit numbers, else the bare number of twelfths
// (11 twelfths as minus one twelfth).
std::string_view translation_text(int twelfths) {
    // Indexed by twelfths already reduced to 0..11. A value of 6 gives "1/2" and 3 gives "1/4". A
    // value of 0 gives empty text, so operator_text writes no translation for that row.
    static constexpr std::string_view texts[] = {"",    "1", "1/6", "1/4", "1/3", "5",
                                                 "1/2", "7", "2/3", "3/4", "5/6", "-1"};
    return texts[modulo_twelve(twelfths)];
}

}  // namespace

// Selects a group by its padded symbol when the name is not blank, otherwise by number. An unknown
// symbol is fatal, as is a number outside 1..230 or one whose row has spnsym 0. The group's
// operators are then written over the first slots of the record through `operators`, and the
// centring code is returned for latt.
int load_table_group(const symspg& table, const std::string& name, int number, GroupOperators operators) {
    std::size_t group = 0;
    if (!is_blank(name)) {
        // std::find compares whole strings, so the name must already be blank-padded to 8 as
        // symnam stores it; "P21" without its padding would not match.
        const auto found = std::find(table.spname.begin(), table.spname.end(), name);
        if (found == table.spname.end()) {
            static const Format f(
                "(' SPSYMM> *Fatal* ', 'Unrecognized space group name > ', a, /, ' PROGRAM ABORT')");
            raise_fatal(FatalKind::terminate, split_lines(f.render({name})));
        }
        // The row index found here is the group number minus 1, the same row the number branch
        // uses.
        group = static_cast<std::size_t>(found - table.spname.begin());
    } else {
        // A number such as 2 lies within 1..230 but has no table entry (spnsym 0), so it is
        // refused like an out-of-range number.
        if (number < 1 || number > space_group_numbers || table.spnsym[static_cast<std::size_t>(number - 1)] == 0) {
            static const Format f(
                "(' SPSYMM> *Fatal* ', 'Unsupported space group number > ', i3, /, ' PROGRAM ABORT')");
            raise_fatal(FatalKind::terminate, split_lines(f.render({number})));
        }
        group = static_cast<std::size_t>(number - 1);
    }
    // Operators from cards beyond the group's count stay in the record, no longer counted.
    operators.count = table.spnsym[group];
    // Table indices are 1-based, hence the -1. For example, P21's slot 2 is (2, 2): rotation 2
    // (-x, y, -z) with translation 2, which is (0, 6, 0) twelfths, half a cell along b.
    for (std::size_t k = 0; k < static_cast<std::size_t>(operators.count); ++k) {
        operators.rotations[k] = table.sprot[static_cast<std::size_t>(table.sprix[group][k] - 1)];
        operators.translations[k] = table.sptrn[static_cast<std::size_t>(table.sptix[group][k] - 1)];
    }
    return table.splatt[group];
}

// Looks for an operator with the identity rotation and a zero translation. It returns `first` when
// that operator is already in slot 1 and `moved` when it is found later. When none exists, it
// returns `inserted` if a slot is free, or `no_room` if all 24 slots are full, and in that case
// the operators are left unchanged.
IdentityPlace put_identity_first(GroupOperators operators) {
    const Twelfths no_translation{};
    const auto count = static_cast<std::size_t>(operators.count);
    std::size_t k = 0;
    while (k < count && !(operators.rotations[k] == integer_identity && operators.translations[k] == no_translation))
        ++k;
    IdentityPlace place = k == 0 ? IdentityPlace::first : IdentityPlace::moved;
    // When the identity is absent, k equals the old count, which is the newly counted last slot.
    // The old slot 1 is copied there below. For example, with 3 operators and no identity, the
    // count becomes 4, slot 4 receives operator 1, and slot 1 becomes the identity.
    if (k == count) {
        if (operators.count >= max_symmetry_operators) return IdentityPlace::no_room;
        ++operators.count;
        place = IdentityPlace::inserted;
    }
    // The identity moves to slot 1 and the operator it displaces takes its place.
    if (k != 0) {
        operators.rotations[k] = operators.rotations[0];
        operators.translations[k] = operators.translations[0];
    }
    operators.rotations[0] = integer_identity;
    operators.translations[0] = no_translation;
    return place;
}

// Writes one line per operator: its 1-based number, then the rotation row by row as elements (1,1)
// (1,2) (1,3), row 2 and row 3, then the translation in twelfths.
void list_operators(std::ostream& print, int count, const std::array<IntegerMatrix3, max_symmetry_operators>& rotations,
                    const std::array<Twelfths, max_symmetry_operators>& translations) {
    static const Format line("(10x, i4, 3x, 3i3, 3x, 3i3, 3x, 3i3, 6x, 3i3)");
    for (std::size_t op = 0; op < static_cast<std::size_t>(count); ++op) {
        const IntegerMatrix3& r = rotations[op];
        const Twelfths& t = translations[op];
        line.write(print,
                   {static_cast<int>(op + 1), at(r, 1, 1), at(r, 1, 2), at(r, 1, 3), at(r, 2, 1), at(r, 2, 2),
                    at(r, 2, 3), at(r, 3, 1), at(r, 3, 2), at(r, 3, 3), t[0], t[1], t[2]});
    }
}

// Classifies the point group from the operator count and the (3,3) elements, with operator 1
// assumed to be the identity. The returned code is what laue_class_name names (1 for "1 (bar)"
// through 15) and what z_rotation_order indexes. For 12 operators, P622 has sum_abs_r33 = 11 and
// gets 10 (6/mmm), while P23 has only 3 and gets 11.
int laue_class(int count, const std::array<IntegerMatrix3, max_symmetry_operators>& rotations,
               const LaueOptions& options) {
    switch (count) {
        case 1:
            return 1;
        case 2: {
            int code = 0;
            // With two operators the second is a two-fold. It gives 2 when it keeps y, 3 when it
            // keeps z, and otherwise stays 0, which means it keeps x.
            if (at(rotations[1], 2, 2) == 1) code = 2;
            if (r33(rotations, 2) == 1) code = 3;
            return code;
        }
        case 3:
            // A three-fold along c keeps z (code 7). On rhombohedral axes it permutes the axes and
            // gets 13.
            return r33(rotations, 2) == 1 ? 7 : 13;
        case 4:
            return sum_r33(rotations, count) == 3 ? 5 : 4;
        case 6: {
            // Five operators keeping z (P6, for example) give 6/m. A sum_abs_r33 other than 5
            // means the axes are not those of a three-fold along c, and the code is 14.
            if (sum_r33(rotations, count) == 5) return 9;
            if (sum_abs_r33(rotations, count) != 5) return 14;
            if (!options.trigonal_settings) return 8;
            // A three-fold along c with two-folds normal to it: the last two-fold tells -3 1m
            // from -3m1.
            int code = 8;
            // Only operators with (3,3) below 1 are two-folds normal to c. Each overwrites the
            // code, so the last one decides. For P321 the last is rotation 14, where s = -1+0-1+1
            // = -1, giving 8. For P312 the last is rotation 12, where s = 1+0+1-1 = 1, giving 15.
            for (int k = 2; k <= 6; ++k) {
                if (r33(rotations, k) >= 1) continue;
                const IntegerMatrix3& r = rotations[static_cast<std::size_t>(k - 1)];
                const int s = at(r, 1, 1) + at(r, 1, 2) + at(r, 2, 1) + at(r, 2, 2);
                code = (s == 1 || s == -2) ? 15 : 8;
            }
            return code;
        }
        case 8:
            return 6;
        case 12:
            return sum_abs_r33(rotations, count) == 11 ? 10 : 11;
        case 24:
            return 12;
        default: {
            static const Format f(
                "(' GTLAUE> *Fatal* ', 'Impossible number of space group ', 'symmetry operators ', i4, /, ' Program Abort')");
            raise_fatal(FatalKind::terminate, split_lines(f.render({count})));
        }
    }
}

// Code 1..15 selects names[code-1]. With trigonal settings, code 8 is named "3 (bar) m1" so that
// it pairs with code 15, "3 (bar) 1m", which laue_class then produces.
std::string_view laue_class_name(int code, const LaueOptions& options) {
    static constexpr std::string_view names[] = {"1 (bar)",
                                                 "2/m (b-unique)",
                                                 "2/m (c-unique)",
                                                 "mmm",
                                                 "4/m",
                                                 "4/mmm",
                                                 "3 (bar)",
                                                 "3 (bar) m",
                                                 "6/m",
                                                 "6/mmm",
                                                 "m 3 (bar)",
                                                 "m 3 (bar) m",
                                                 "3 (bar) (rhombohedral)",
                                                 "3 (bar) m (rhombohedral)",
                                                 "3 (bar) 1m"};
    if (code == 8 && options.trigonal_settings) return "3 (bar) m1";
    return names[static_cast<std::size_t>(code - 1)];
}

// Reads a card such as "-X,Y+1/2,-Z" into a rotation and a translation. Each comma starts the next
// row, and X, Y or Z sets that coordinate's coefficient to the pending sign. Digits build the
// row's translation, converted to twelfths. Blanks, and tabs when tabs_are_blanks is set, are
// dropped from the compact text. Other characters outside `symbols` are collected in `invalid`. A
// fault stops the reading at once; a determinant other than +1 is reported only after the whole
// card has been read.
SymmetryCardReading parse_symmetry_card(std::string_view card, const SymmetryCardOptions& options) {
    using Fault = SymmetryCardReading::Fault;
    SymmetryCardReading reading;

    // The translation of each row is held signed until the end; `part` follows it through a
    // numerator, the bar and a denominator. Read strictly, a fraction's numerator and denominator
    // may each have several digits (1/12, 11/12); the fraction is worked out when the next
    // symbol or the end of the card closes the denominator.
    enum class Part { none, numerator, bar, denominator, done };
    static constexpr int max_fraction_digits = 6;
    static constexpr int max_fraction_value = 1000000;
    // A character's position in this string decides its kind. Positions 0..8 are the digits 1..9,
    // with digit = position + 1. The character '0' is therefore not a symbol and is handled as an
    // invalid character; read strictly, it refuses the card when it follows a digit.
    static constexpr std::string_view symbols = "123456789XYZ+-,/";
    SymmetryCard& result = reading.card;
    Twelfths& translation = result.translation;
    int row = 1;
    int sign = 1;
    Part part = Part::none;
    int numerator_digits = 0;
    int denominator = 0;
    // Each returns false when the translation does not read.
    auto close_fraction = [&] {
        int& t = translation[static_cast<std::size_t>(row - 1)];
        if (part == Part::denominator) {
            // Because numerators are limited to six digits, t * 12 stays within int. For example,
            // 1/2 gives 12 % 2 = 0 and t = 6, and 1/12 gives 1. A fraction such as 1/5 does not
            // divide into twelfths (12 % 5 = 2) and is refused.
            if ((t * 12) % denominator != 0) return false;
            t = t * 12 / denominator;
            part = Part::done;
        } else if (part == Part::numerator && numerator_digits > 1) {
            // A bare number of twelfths is one digit: X+12 is not a translation.
            return false;
        }
        return true;
    };
    // Sets the fault and returns the reading as it stands, so the compact text and the invalid
    // characters gathered so far are returned with it.
    const auto refused = [&](Fault fault) {
        reading.fault = fault;
        return reading;
    };
    // Read strictly, an invalid character next to a digit (X+0.5, X+.5, X+1/10) is refused:
    // skipping it would read another number than the one written.
    bool after_invalid = false;
    bool after_digit = false;
    for (const char character : card) {
        if (character == ' ' || (character == '\t' && options.tabs_are_blanks)) continue;
        result.compact.push_back(character);
        const auto position = symbols.find(character);
        if (position == std::string_view::npos) {
            reading.invalid.push_back(character);
            if (options.strict_translations && after_digit) return refused(Fault::translation);
            after_invalid = true;
            continue;
        }
        // A position below 9 is a digit. Read strictly, a digit right after an invalid character
        // is refused as well, which covers X+.5.
        if (options.strict_translations && after_invalid && position < 9) return refused(Fault::translation);
        after_invalid = false;
        after_digit = position < 9;
        int& t = translation[static_cast<std::size_t>(row - 1)];
        if (position < 9) {
            const int digit = static_cast<int>(position) + 1;
            if (options.strict_translations && part == Part::numerator) {
                // No translation has a numerator or a denominator of seven digits: refused before
                // the number outgrows what it is held in.
                if (numerator_digits >= max_fraction_digits) return refused(Fault::translation);
                // The first digit gave t its sign, so each further digit is added with the same
                // sign. For example, -1 followed by 2 gives -12, not -8.
                t = t * 10 + (t < 0 ? -digit : digit);
                ++numerator_digits;
            } else if (options.strict_translations && (part == Part::bar || part == Part::denominator)) {
                // The denominator is refused before it reaches a seventh digit, so its largest
                // value is 999999.
                if (part == Part::denominator && denominator >= max_fraction_value / 10)
                    return refused(Fault::translation);
                // In the bar state the denominator starts at 0, so the first digit after '/'
                // begins a new denominator.
                denominator = (part == Part::bar ? 0 : denominator * 10) + digit;
                part = Part::denominator;
            } else if (part == Part::bar) {
                // Read leniently, the single digit after '/' is the whole denominator and is
                // converted at once. For example, Y+1/2 gives t = 1*12/2 = 6.
                if ((t * 12) % digit != 0) return refused(Fault::translation);
                t = t * 12 / digit;
                part = Part::done;
            } else if (options.strict_translations && part != Part::none) {
                // Read strictly, a digit after a closed fraction is a second number in the same
                // row, as in Y+1/2+1/4, and is refused.
                return refused(Fault::translation);
            } else {
                // The first digit takes the pending sign, and the sign then resets to + so that
                // the sign is not applied again. For example, "-1/2" gives t = -1, which is -6
                // twelfths and becomes 6 at the end.
                t = sign * digit;
                sign = 1;
                part = Part::numerator;
                numerator_digits = 1;
            }
            continue;
        }
        if (options.strict_translations) {
            // Read strictly, any symbol except '/' first closes a pending number. A bar with no
            // digit after it is refused.
            if (part == Part::bar) return refused(Fault::translation);
            if (character != '/' && !close_fraction()) return refused(Fault::translation);
        }
        switch (character) {
            case 'X':
            case 'Y':
            case 'Z':
                // The element for this row and coordinate takes the current sign; 'X' - 'X' + 1 is
                // column 1.
                at(result.rotation, row, character - 'X' + 1) = sign;
                break;
            case '+':
                sign = 1;
                break;
            case '-':
                sign = -1;
                break;
            case ',':
                // A comma while on row 3 would start a fourth row.
                if (row == 3) return refused(Fault::fourth_row);
                ++row;
                sign = 1;
                // Read leniently, a bar still waits for its digit in the next row.
                if (part != Part::bar) part = Part::none;
                break;
            case '/':
                // Read strictly, a bar must follow a numerator: "X+/2" or "X/2" is refused.
                if (options.strict_translations && part != Part::numerator)
                    return refused(Fault::translation);
                part = Part::bar;
                break;
        }
    }
    if (options.strict_translations) {
        // The end of the card closes a pending number just as a symbol would.
        if (part == Part::bar || !close_fraction()) return refused(Fault::translation);
    }
    // Negative translations wrap into 0..11: -6 becomes 6, and -1/4 (that is, -3) becomes 9.
    for (int& t : translation) t = modulo_twelve(t);

    reading.determinant = determinant(result.rotation);
    // Only exactly +1 passes. A reflection such as -X,Y,Z gives -1, and a row with no letter gives
    // 0.
    if (reading.determinant != 1) reading.fault = Fault::determinant;
    return reading;
}

// Turns a refused reading into a fatal error that shows the card up to its last non-blank
// character. The Kova layout selects the wording of the message. Invalid-character warnings are
// written first, so they appear even when the card then stops the run.
SymmetryCard read_symmetry_card(std::string_view card, const SymmetryCardOptions& options,
                                std::ostream& terminal) {
    using Fault = SymmetryCardReading::Fault;
    const bool kova = options.layout == SymmetryCardOptions::Layout::kova;
    SymmetryCardReading reading = parse_symmetry_card(card, options);
    // Each invalid character met before the card is refused is warned about, in order.
    for (const char character : reading.invalid) {
        static const Format w("(' SYMTNS> *Warning* ', a, ' is an invalid character -- IGNORED')");
        w.write(terminal, {std::string(1, character)});
    }
    // On an all-blank card, find_last_not_of returns npos, and npos + 1 wraps to 0, so the shown
    // text is empty.
    const std::string shown(card.substr(0, card.find_last_not_of(' ') + 1));
    switch (reading.fault) {
        case Fault::none:
            return std::move(reading.card);
        case Fault::translation: {
            static const Format k(
                "(/, ' SYMTNS> *Fatal* ', 'Unrecognized translation in symmetry card ', a, /, ' PROGRAM ABORT')");
            static const Format z(
                "(' SYMTNS> *Fatal* ','Unrecognized translation in symmetry card ',a,/,"
                "' PROGRAM ABORT')");
            raise_fatal(FatalKind::terminate, split_lines((kova ? k : z).render({shown})));
        }
        case Fault::fourth_row: {
            static const Format k(
                "(/, ' SYMTNS> *Fatal* ', 'More than three fields in the symmetry card > ', a, /, ' PROGRAM ABORT')");
            static const Format z(
                "(' SYMTNS> *Fatal* ','More than three rows in symmetry card ',a,/,"
                "' PROGRAM ABORT')");
            raise_fatal(FatalKind::terminate, split_lines((kova ? k : z).render({shown})));
        }
        case Fault::determinant:
            // A determinant fault leaves the switch and reaches the message below, which reports
            // the value.
            break;
    }
    static const Format k(
        "(/, ' SYMTNS> *Fatal* ', 'The determinant of the rotation matrix is not +1 :', i3, /, ' PROGRAM ABORT')");
    static const Format z(
        "(' SYMTNS> *Fatal* ','The determinant of the rotation ','matrix is not +1 :',i3,/,"
        "' PROGRAM ABORT')");
    raise_fatal(FatalKind::terminate, split_lines((kova ? k : z).render({reading.determinant})));
}

// Reads the card's first word as a symbol starting with one of P A B C F I R, or as a number of up
// to three digits. It stores the word in sgname or sgnum and returns true. Otherwise, for example
// with the "X" of "X,Y,Z", it returns false and the card is read as an operator.
bool symnam(std::string_view card, int crystal, spgcym& symmetry) {
    // The first word ends where the command-line tokenizer ends a word.
    const std::size_t length = std::min(card.find_first_of(" ,\t="), card.size());
    const std::string_view word = card.substr(0, length);
    static const Format unknown(
        "(/, ' SYMNAM> *Fatal* ', 'Unknown Crystal Number ', i4, /, ' PROGRAM ABORT')");
    const std::size_t c = checked_crystal(crystal, unknown);
    if (word.empty()) return false;
    if (std::string_view("PABCFIR").find(word.front()) != std::string_view::npos) {
        // At most 7 characters are kept before padding to 8, so an eighth character of the word is
        // dropped.
        symmetry.sgname[c] = padded_group_name(word.substr(0, std::min<std::size_t>(word.size(), 7)));
        return true;
    }
    // For example, "19" gives 1*10+9 = 19. Whether the number is 1..230 and has a table entry is
    // checked later, in load_table_group.
    if (word.size() <= 3 && word.find_first_not_of("0123456789") == std::string_view::npos) {
        int number = 0;
        for (const char digit : word) number = 10 * number + (digit - '0');
        symmetry.sgnum[c] = number;
        return true;
    }
    return false;
}

// Replaces the crystal's operators, count and latt with the table's group, found by the stored
// name or, when the name is blank, by number.
void spsymm(int crystal, const symspg& table, spgcym& symmetry) {
    static const Format unknown(
        "(/, ' SPSYMM> *Fatal* ', 'Unknown Crystal Number ', i4, /, ' PROGRAM ABORT')");
    const std::size_t c = checked_crystal(crystal, unknown);
    symmetry.latt[c] = load_table_group(table, symmetry.sgname[c], symmetry.sgnum[c],
                                        {symmetry.nsym[c], symmetry.irot[c], symmetry.itrn[c]});
}

// Handles one card for a crystal. A space-group name or number is stored and nothing else happens.
// Any other card must read as an operator, which is appended at slot nsym. The card is read before
// the count is checked, so a bad card is reported even when all 24 slots are full.
void symtns(int crystal, std::string_view card, spgcym& symmetry, std::ostream& terminal) {
    static const Format unknown(
        "(/, ' SYMTNS> *Fatal* ', 'Unknown Crystal Number ', i4, /, ' PROGRAM ABORT')");
    const std::size_t c = checked_crystal(crystal, unknown);
    if (symnam(card, crystal, symmetry)) return;
    const SymmetryCard read = read_symmetry_card(card, kova_symmetry_cards, terminal);
    if (symmetry.nsym[c] >= max_symmetry_operators) {
        static const Format f(
            "(/, ' SYMTNS> *Fatal* ', 'Too many space group symmetry operators', /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines(f.render()));
    }
    const auto k = static_cast<std::size_t>(symmetry.nsym[c]);
    symmetry.irot[c][k] = read.rotation;
    symmetry.itrn[c][k] = read.translation;
    ++symmetry.nsym[c];
}

// Completes a crystal's operator set and prints it. A stored name or number replaces the card
// operators with the table's group. The identity is then put first, and inserted if absent, which
// laue_class needs. Finally the operators are listed under a header naming the crystal and its
// symbol or number. This must follow the crystal's symtns cards.
void spgsym(int crystal, const symspg& table, spgcym& symmetry, std::ostream& print, std::ostream& terminal) {
    if (crystal < 1 || crystal > 3) {
        // This message goes to the print file; the terminal gets nothing more.
        static const Format f("(/, ' SPGSYM> *Fatal* ', 'Unknown Crystal Name ', i4, /, ' PROGRAM ABORT')");
        f.write(print, {crystal});
        raise_fatal(FatalKind::terminate, {});
    }
    const auto c = static_cast<std::size_t>(crystal - 1);
    // With a blank name and a number of 0 or less, the operators read from cards are kept.
    if (!is_blank(symmetry.sgname[c]) || symmetry.sgnum[c] > 0) spsymm(crystal, table, symmetry);

    // put_identity_first reorders the crystal's own nsym, irot and itrn through this view.
    const GroupOperators operators{symmetry.nsym[c], symmetry.irot[c], symmetry.itrn[c]};
    const IdentityPlace place = put_identity_first(operators);
    if (place == IdentityPlace::no_room) {
        static const Format f(
            "(/, ' SPGSYM> *Fatal* ', 'No identity among the 24 symmetry operators and no room to insert one', /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines(f.render()));
    }
    if (place == IdentityPlace::inserted) {
        static const Format inserted(
            "(' SPGSYM> ', 'No identity symmetry card found  -- one will be inserted')");
        inserted.write(terminal);
    }

    static const Format with_name(
        "(//, 5x, 'Space Group Symmetry Operations for Crystal ', a, '  (Space Group Symbol : ', a, ' )')");
    static const Format with_number(
        "(//, 5x, 'Space Group Symmetry Operations for Crystal ', a, '  (Space Group Number : ', i3, ' )')");
    static const Format plain("(//, 5x, 'Space Group Symmetry Operations for Crystal ', a)");
    static const Format columns("(/, 11x, 'No.', 13x, 'R o t a t i o n', 14x, 'Translation (Base 12)', /)");
    // The header shows the symbol when one is set, otherwise the number when it is positive,
    // otherwise neither.
    if (!is_blank(symmetry.sgname[c])) {
        with_name.write(print, {crystal_letter(c), symmetry.sgname[c]});
    } else if (symmetry.sgnum[c] > 0) {
        with_number.write(print, {crystal_letter(c), symmetry.sgnum[c]});
    } else {
        plain.write(print, {crystal_letter(c)});
    }
    columns.write(print);
    list_operators(print, symmetry.nsym[c], symmetry.irot[c], symmetry.itrn[c]);
}

// Writes an operator as x, y, z text. For example, rotation 2 with translation (0, 6, 0) gives
// "-x, 1/2+y, -z". A row with no translation and a positive first coefficient starts without '+'.
std::string operator_text(const IntegerMatrix3& rotation, const Twelfths& translation) {
    static constexpr char letters[] = {'x', 'y', 'z'};
    std::string text;
    for (int i = 1; i <= 3; ++i) {
        if (i > 1) text += ", ";
        std::string row(translation_text(translation[static_cast<std::size_t>(i - 1)]));
        for (int j = 1; j <= 3; ++j) {
            const int coefficient = at(rotation, i, j);
            if (coefficient == 0) continue;
            if (coefficient < 0) {
                row += '-';
            } else if (!row.empty()) {
                row += '+';
            }
            row += letters[j - 1];
        }
        text += row;
    }
    return text;
}

// Writes one labelled line per operator of crystal 1..3 in operator_text form. Any other crystal
// number writes nothing.
void symout(int crystal, const spgcym& symmetry, std::ostream& data) {
    if (crystal < 1 || crystal > 3) return;
    static constexpr const char* labels[] = {"Asymmetry", "Bsymmetry", "Cxtal Symmetry"};
    static const Format record("(1x, a, 1x, a)");
    const auto c = static_cast<std::size_t>(crystal - 1);
    for (std::size_t k = 0; k < static_cast<std::size_t>(symmetry.nsym[c]); ++k)
        record.write(data, {labels[c], operator_text(symmetry.irot[c][k], symmetry.itrn[c][k])});
}

// Laue class codes of crystals A and B. With `self`, B reuses A's code and is not classified.
std::array<int, 2> gtlaue(const spgcym& symmetry, bool self) {
    const int a = laue_class(symmetry.nsym[0], symmetry.irot[0], kova_laue_classes);
    return {a, self ? a : laue_class(symmetry.nsym[1], symmetry.irot[1], kova_laue_classes)};
}

// Orders of rotation symmetry about z for crystals A and B. With `self`, B reuses A's order.
std::array<int, 2> gtnzsy(const spgcym& symmetry, bool self, std::string_view orthcd) {
    // With these codes the c axis is not the orthogonal z axis: no rotation about z is known.
    if (orthcd == "CXCAZ" || orthcd == "Y3XYC") return {1, 1};
    const int a = z_rotation_order(symmetry, 0);
    return {a, self ? a : z_rotation_order(symmetry, 1)};
}

bool cksymm(const Matrix3& r, const spgcym& symmetry, real rcuthi) {
    // rsym holds each operator S transposed (its inverse) in the orthogonal frame, so r S^-1 is
    // the rotation between r and S. It passes when its smallest diagonal element is at least
    // cos 2t, which every rotation by at most 2t about any axis does.
    constexpr double pi = 3.1415925;
    // pi * rcuthi / 90 is 2 rcuthi degrees in radians. For example, rcuthi = 10 gives cos 20° ≈
    // 0.94.
    const auto threshold = static_cast<real>(std::cos(pi * double{rcuthi} / 90.0));
    // Only crystal A's operators are tried, and the first that passes returns true. With nsym of 0
    // the result is false.
    for (std::size_t k = 0; k < static_cast<std::size_t>(symmetry.nsym[0]); ++k) {
        Matrix3 product{};
        matmpy(r, symmetry.rsym[k], product);
        if (std::min({at(product, 1, 1), at(product, 2, 2), at(product, 3, 3)}) >= threshold) return true;
    }
    return false;
}

}  // namespace foundations
