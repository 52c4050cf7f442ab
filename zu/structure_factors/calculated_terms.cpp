// Terms from calculated structure-factor files, their pairing with the symmetry copies, and the
// structure factor of the model with the R molecule moved.
#include "zu/structure_factors/calculated_terms.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <utility>

#include "foundations/reflections/reflection_reader.hpp"
#include "foundations/reflections/repeated_reflections.hpp"
#include "foundations/text/cut_records.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/read_limits.hpp"
#include "foundations/text/run_files.hpp"
#include "zu/data/asymmetric_unit.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/state/print_file.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/structure_factors/trigonometric_tables.hpp"

namespace zu {

using foundations::Format;
using foundations::FormatField;
using foundations::FormatValue;

namespace {

[[noreturn]] void fatal(const Format& message, std::initializer_list<FormatValue> values) {
    foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(message.render(values)));
}

/// `text` without its trailing blanks. A NUL is no blank: a file name that ends in one stays
/// whole, so that the name check refuses it as every name holding a NUL.
std::string trimmed(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

double number(const FormatField& field) {
    if (const auto* i = std::get_if<long long>(&field)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&field)) return *d;
    return 0.0;
}

/// Whether an index lies in the lower half of reciprocal space (l < 0; l = 0, k < 0; l = k = 0, h < 0).
bool in_lower_half(const Hkl& h) {
    return h[2] < 0 || (h[2] == 0 && h[1] < 0) || (h[2] == 0 && h[1] == 0 && h[0] < 0);
}

/// The fatal end of sfread; `problem` says which record did not read and why.
[[noreturn]] void file_error(const char* what, int m, const std::string& name, const std::string& problem = {}) {
    static const Format message(
        "(' SFREAD> *Fatal* ','Error ',a,' molecule #',i2,' reflection file > ',a,/,' PROGRAM ABORT')");
    static const Format problem_line("(' SFREAD> ',a)");
    foundations::raise_fatal(foundations::FatalKind::terminate,
                             foundations::with_problem(message.render({what, m, name}), problem_line, problem));
}

/// The names of the fields of a calculated-term record, in read order.
constexpr std::array<std::string_view, 5> term_field_names{"h", "k", "l", "F", "phi"};

/// What is wrong with the numbers of a record read as h, k, l, F and phi: an index beyond the
/// integer range (a format may read it through an F or E field), an F whose square is beyond
/// single precision, a phase larger than any angle a file holds. Nothing when they can be taken;
/// else the field (1..5) and why.
std::optional<std::pair<std::size_t, std::string>> term_problem(const std::vector<FormatField>& fields) {
    for (std::size_t i = 0; i < 5; ++i) {
        const double value = number(fields[i]);
        if (i < 3 && !foundations::is_within_integer_range(value))
            return std::pair{i + 1, std::string("the index is beyond the integer range")};
        if (i >= 3 && !(std::fabs(value) <= std::numeric_limits<real>::max()))
            return std::pair{i + 1, std::string("the value is beyond single precision")};
        if (i == 3 && !foundations::has_single_precision_square(value))
            return std::pair{i + 1, std::string("its square is beyond single precision")};
        if (i == 4 && !foundations::is_within_phase_range(value))
            return std::pair{i + 1, foundations::phase_range_problem()};
    }
    return std::nullopt;
}

/// "Record 7, field 1 (h) of format (3F8.0, 2F8.2): why", as the reflection reader says it.
std::string record_problem(std::size_t record, std::size_t field, const std::string& format, const std::string& why) {
    std::string problem = "Record " + std::to_string(record);
    if (field >= 1 && field <= term_field_names.size())
        problem += ", field " + std::to_string(field) + " (" + std::string(term_field_names[field - 1]) + ")";
    return problem + " of format " + format + ": " + why;
}

}  // namespace

bool has_calculated_file(const Molecule& molecule) { return !trimmed(molecule.fcfile).empty(); }

void calsrt(std::vector<FileTerm>& terms, int n) {
    if (n < 2) return;
    std::stable_sort(terms.begin(), terms.begin() + n,
                     [](const FileTerm& x, const FileTerm& y) { return x.packed < y.packed; });
}

void sfread(State& state, int m, int isT, int isR) {
    Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(m - 1)];
    const std::string name = trimmed(molecule.fcfile);
    const std::string format_text = trimmed(molecule.fcform);
    std::ifstream file;
    if (!foundations::open_readable(file, name)) file_error("opening", m, name);
    std::optional<Format> format;
    try {
        format.emplace(format_text);
    } catch (const foundations::FormatError&) {
        file_error("reading", m, name);
    }
    std::size_t records = 0;  // records taken from the file
    std::size_t first = 1;    // the record the term being read starts in
    // A blank line where a term would start is passed over: it is no record of the file's.
    bool starting = true;
    foundations::ReadRecords taken;
    const foundations::RecordSource next = [&]() -> std::optional<std::string> {
        std::string line;
        bool ended = true;
        if (!foundations::read_reflection_line(file, line, ended, records, starting)) return std::nullopt;
        if (starting) {
            starting = false;
            first = records;
            taken.start(first);
        }
        taken.take(line, ended);
        return line;
    };
    // Where the five items stand, for a last line cut short.
    const std::optional<std::vector<foundations::ReadPlace>> places = format->find_read_places(5);
    const obsdat& data = state.obsdat;
    const double s2_low = 1.0 / (static_cast<double>(data.dmax) * data.dmax);
    const double s2_high = 1.0 / (static_cast<double>(data.dmin) * data.dmin);
    std::vector<FileTerm> terms;
    std::vector<FormatField> fields;
    long long read = 0, rejected = 0;
    // A term given again is passed over, the first within the range kept: for a T molecule the
    // same index, its Friedel mate or a symmetry equivalent (the file holds the crystal's terms);
    // for an R molecule the same index or its Friedel mate (its symmetry equivalents are other
    // terms of the molecule).
    foundations::SeenReflections seen = seen_reflections(state.spgcym, isT != 1);
    for (;;) {
        starting = true;
        const foundations::FormatReadStatus status = format->try_read(next, 5, fields);
        if (status.is_end_of_input()) break;
        if (taken.last_white) file_error("reading", m, name, foundations::describe_white_space_line(records));
        if (places && taken.last_unended) {
            // A term the end of the file cut inside a number, or short of numbers the terms
            // before it hold: the file was cut short.
            const std::size_t length = taken.lengths.back();
            if (const auto* cut = foundations::find_cut_field(*places, taken.lengths.size(), length,
                                                              taken.held_at(taken.lengths.size())))
                file_error("reading", m, name,
                           record_problem(records, cut->field, format_text,
                                          foundations::describe_cut_of_field(*cut, length)));
        }
        if (status.is_error())
            file_error("reading", m, name,
                       record_problem(first + status.record - 1, status.field, format_text, status.detail));
        if (fields.size() < 5) file_error("reading", m, name);
        taken.keep();
        if (const auto problem = term_problem(fields))
            file_error("reading", m, name, record_problem(first, problem->first, format_text, problem->second));
        ++read;
        Hkl h{static_cast<int>(number(fields[0])), static_cast<int>(number(fields[1])),
                       static_cast<int>(number(fields[2]))};
        real f = static_cast<real>(number(fields[3]));
        real phi = static_cast<real>(number(fields[4]));
        const double s2 = gtresl(state.celdim, h);
        if (s2 < s2_low || s2 > s2_high) {
            ++rejected;
            continue;
        }
        if (seen.is_repeat(h)) continue;
        if (terms.size() >= static_cast<std::size_t>(max_file_terms)) {
            static const Format warning("(' SFREAD> *Warning* ','Only the first ',i7,' reflections will be saved')");
            warning.write(state.terminal, {max_file_terms});
            break;
        }
        if (isT == 1) {
            cmnasu(state.spgcym, state.celdim.cell[5], h, phi);
        } else if (in_lower_half(h)) {
            h = {-h[0], -h[1], -h[2]};
            phi = -phi;
        }
        terms.push_back(FileTerm{pakhkl(h, 0, 0), f, phi});
    }
    file.close();
    const int n = static_cast<int>(terms.size());
    if (n == 0) {
        static const Format message("(' SFREAD> *Fatal* ','No reflections found in file > ',a,/,' PROGRAM ABORT')");
        fatal(message, {name});
    }
    foundations::warn_repeated_reflections(state.terminal, "SFREAD", seen.repeats());
    static const Format kept("(' SFREAD> ',i6,' calculated structure factors kept ','for molecule #',i2)");
    kept.write(state.terminal, {n, m});
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format heading("(5x,'Reading in calculated structure factors for ','molecule #',i2,//)");
    heading.write(print, {m});
    static const Format from("(10x,'Reading from file --- ',a)");
    from.write(print, {molecule.fcfile});
    static const Format with("(10x,'Reading format    --- ',a)");
    with.write(print, {molecule.fcform});
    static const Format summary(
        "(//,5x,'After reading through the reflection file -- ',//,9x,i9,' reflections total were read in',/,9x,i9,"
        "' reflections were rejected for being outside ','the resolution range')");
    summary.write(print, {read, rejected});
    if (seen.repeats() > 0) {
        static const Format repeats(
            "(9x,i9,' reflections were rejected as repeats of a reflection read before')");
        repeats.write(print, {seen.repeats()});
    }
    static const Format kept_count("(9x,i9,' reflections were ','kept')");
    kept_count.write(print, {n});
    static const Format flagged("(/,5x,'The molecule is flagged ',a)");
    flagged.write(print, {isT == 1 ? "T" : "R"});

    calsrt(terms, n);
    if (isR == 1) sfpair(state, terms, n);
    if (isT == 1) {
        std::size_t position = 0;
        for (int i = 0; i < data.nref && position < terms.size(); ++i) {
            const PackedReflection entry = unpack_reflection(data.packed_index[static_cast<std::size_t>(i)]);
            const int key = pakhkl(entry.hkl, 0, 0);
            while (position < terms.size() && terms[position].packed < key) ++position;
            if (position == terms.size()) break;
            if (terms[position].packed != key) {
                static const Format missing(
                    "(' SFREAD> *Fatal* ','A pair can not be found for ','reflection ',3i4,/,' PROGRAM ABORT')");
                fatal(missing, {entry.hkl[0], entry.hkl[1], entry.hkl[2]});
            }
            const double radians = terms[position].phi * std::numbers::pi / 180.0;
            CalculatedPair& pair = state.caldat.fixed[static_cast<std::size_t>(i)];
            pair.a = static_cast<real>(pair.a + terms[position].f * std::cos(radians));
            pair.b = static_cast<real>(pair.b + terms[position].f * std::sin(radians));
            ++position;
        }
    }
}

void sfpair(State& state, const std::vector<FileTerm>& terms, int n) {
    const spgcym& symmetry = state.spgcym;
    const obsdat& data = state.obsdat;
    for (int i = 0; i < data.nref; ++i) {
        const Hkl h = unpack_reflection(data.packed_index[static_cast<std::size_t>(i)]).hkl;
        for (int k = 1; k <= symmetry.nsym; ++k) {
            if (!is_operator_used(state, k)) continue;
            const IntegerMatrix3& r = symmetry.irot[static_cast<std::size_t>(k - 1)];
            Hkl rotated{};
            for (int j = 1; j <= 3; ++j) {
                for (int q = 1; q <= 3; ++q) rotated[static_cast<std::size_t>(j - 1)] += h[static_cast<std::size_t>(q - 1)] * foundations::at(r, q, j);
            }
            const bool replaced = in_lower_half(rotated);
            if (replaced) rotated = {-rotated[0], -rotated[1], -rotated[2]};
            const int key = pakhkl(rotated, 0, 0);
            const auto found = std::lower_bound(terms.begin(), terms.begin() + n, key,
                                                [](const FileTerm& term, int value) { return term.packed < value; });
            if (found == terms.begin() + n || found->packed != key) {
                static const Format missing(
                    "(' SFPAIR> *Fatal* ','Can not find pair for reflection ',3i4,/,' PROGRAM ABORT')");
                fatal(missing, {rotated[0], rotated[1], rotated[2]});
            }
            const Twelfths& t = symmetry.itrn[static_cast<std::size_t>(k - 1)];
            const double shift = 30.0 * (h[0] * t[0] + h[1] * t[1] + h[2] * t[2]);
            const double phase = (replaced ? shift - found->phi : shift + found->phi) * std::numbers::pi / 180.0;
            CalculatedPair& pair = state.caldat.per_operator[static_cast<std::size_t>(k - 1) *
                                                                 static_cast<std::size_t>(data.term_limit) +
                                                             static_cast<std::size_t>(i)];
            pair.a = static_cast<real>(pair.a + found->f * std::cos(phase));
            pair.b = static_cast<real>(pair.b + found->f * std::sin(phase));
        }
    }
}

TurnedVector turned_vector(const spgcym& symmetry, const std::array<real, 3>& v) {
    TurnedVector out;
    out.nsym = symmetry.nsym;
    for (int k = 1; k <= symmetry.nsym; ++k) {
        const IntegerMatrix3& r = symmetry.irot[static_cast<std::size_t>(k - 1)];
        for (int row = 1; row <= 3; ++row) {
            double moved = 0.0;
            for (int col = 1; col <= 3; ++col) moved += foundations::at(r, row, col) * static_cast<double>(v[static_cast<std::size_t>(col - 1)]);
            out.turned[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(row - 1)] = moved;
            out.by_axis[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(k - 1)] = moved;
        }
    }
    return out;
}

MovedTerm updatf(const State& state, int i, const std::array<real, 3>& v) {
    return updatf(state, i, turned_vector(state.spgcym, v));
}

// updatf_range's loops take four entries per instruction with 256-bit vectors, where the compiler
// can build them also for machines that have these (picked when the program loads); contraction
// stays off in every build, so the arithmetic is the same.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(KOVA_NO_TARGET_CLONES)
#define RANGE_LOOP_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define RANGE_LOOP_CLONES
#endif

RANGE_LOOP_CLONES void updatf_range(const State& state, int first, int count, const TurnedVector& v, MovedTerm* out) {
    // Entries by blocks small enough for their sums and phases to stay in the first-level cache.
    constexpr int block = 256;
    const std::size_t limit = static_cast<std::size_t>(state.obsdat.term_limit);
    const bool use_tables = state.cntrol.tabl != 0;
    const std::array<real, 2>* table = state.luktbl.cosine_sine.data();
    const CycleSteps& steps = cycle_steps();
    alignas(64) double h0[block], h1[block], h2[block], a[block], b[block], c[block], s[block];
    alignas(64) int shell[block], step[block];
    alignas(64) std::array<real, 2> cosine_sine[block];
    static_assert(sizeof(MovedTerm) == 3 * sizeof(std::uint32_t) && std::is_trivially_copyable_v<MovedTerm>);
    alignas(64) std::uint32_t words[3 * block];
    for (int start = 0; start < count; start += block) {
        const int n = std::min(block, count - start);
        const std::size_t base = static_cast<std::size_t>(first + start);
        const int* packed = state.obsdat.packed_index.data() + base;
        int largest_h0 = 0, largest_h1 = 0, largest_h2 = 0;
        for (int j = 0; j < n; ++j) {
            const PackedReflection entry = unpack_reflection(packed[j]);
            const int h = entry.hkl[0], k = entry.hkl[1], l = entry.hkl[2];
            shell[j] = entry.shell;
            h0[j] = h;
            h1[j] = k;
            h2[j] = l;
            largest_h0 = std::max(largest_h0, h < 0 ? -h : h);
            largest_h1 = std::max(largest_h1, k < 0 ? -k : k);
            largest_h2 = std::max(largest_h2, l);
        }
        const std::array<double, 3> largest_h{static_cast<double>(largest_h0), static_cast<double>(largest_h1),
                                              static_cast<double>(largest_h2)};
        const CalculatedPair* fixed = state.caldat.fixed.data() + base;
        for (int j = 0; j < n; ++j) {
            a[j] = fixed[j].a;
            b[j] = fixed[j].b;
        }
        for (int k = 0; k < v.nsym; ++k) {
            const auto& w = v.turned[static_cast<std::size_t>(k)];
            const double w0 = w[0], w1 = w[1], w2 = w[2];
            // A bound on every |h.w| of the block (a thousandth over, for the rounding); an angle
            // that may pass the limits of the fast forms below (or a vector not finite) takes the
            // form of updatf entry by entry.
            const double bound = (largest_h[0] * std::fabs(w0) + largest_h[1] * std::fabs(w1) + largest_h[2] * std::fabs(w2)) * 1.001;
            const CalculatedPair* pairs = state.caldat.per_operator.data() + static_cast<std::size_t>(k) * limit + base;
            if (use_tables) {
                // While every angle of the block is below 2^31 steps, the steps of table_step are
                // found for several entries at once without integer division.
                if (bound * luktbl::size < 2147483647.0) {
                    for (int j = 0; j < n; ++j)
                        step[j] = moved_terms::table_step_of_steps((h0[j] * w0 + h1[j] * w1 + h2[j] * w2) * luktbl::size);
                    // Each step's cosine and sine as one 8-byte word, converted with the pairs.
                    for (int j = 0; j < n; ++j) __builtin_memcpy(&cosine_sine[j], &table[step[j]], sizeof(cosine_sine[j]));
                    for (int j = 0; j < n; ++j) {
                        const double cj = cosine_sine[j][0], sj = cosine_sine[j][1];
                        a[j] += pairs[j].a * cj - pairs[j].b * sj;
                        b[j] += pairs[j].a * sj + pairs[j].b * cj;
                    }
                    continue;
                }
                for (int j = 0; j < n; ++j) {
                    const auto& cs = table[moved_terms::table_step(h0[j] * w0 + h1[j] * w1 + h2[j] * w2)];
                    c[j] = cs[0];
                    s[j] = cs[1];
                }
            } else {
                // cos_sin_of_cycles written out, each pair added as soon as turned. While every
                // scaled angle is below 2^50 the step number is read from the low bits of the
                // rounded sum (the same number the conversion to an integer gives).
                constexpr double rounding = 6755399441055744.0;
                if (bound * cycle_step_count < 1125899906842624.0) {
                    for (int j = 0; j < n; ++j) {
                        const double t = h0[j] * w0 + h1[j] * w1 + h2[j] * w2;
                        const double scaled_j = cycle_step_count * t;
                        const double rounded = scaled_j + rounding;
                        const double nearest = rounded - rounding;
                        const double x = (scaled_j - nearest) * (2.0 * std::numbers::pi / cycle_step_count);
                        const double x2 = x * x;
                        const double rs = x * (1.0 - x2 * (1.0 / 6) * (1.0 - x2 * (1.0 / 20)));
                        const double rc = 1.0 - x2 * 0.5 * (1.0 - x2 * (1.0 / 12));
                        long long bits;
                        __builtin_memcpy(&bits, &rounded, sizeof(bits));
                        const std::size_t at = static_cast<std::size_t>(2 * (bits & (cycle_step_count - 1)));
                        const double sc = steps[at], ss = steps[at + 1];
                        const double cj = sc * rc - ss * rs;
                        const double sj = ss * rc + sc * rs;
                        a[j] += pairs[j].a * cj - pairs[j].b * sj;
                        b[j] += pairs[j].a * sj + pairs[j].b * cj;
                    }
                    continue;
                }
                for (int j = 0; j < n; ++j) cos_sin_of_cycles(h0[j] * w0 + h1[j] * w1 + h2[j] * w2, steps, c[j], s[j]);
            }
            for (int j = 0; j < n; ++j) {
                a[j] += pairs[j].a * c[j] - pairs[j].b * s[j];
                b[j] += pairs[j].a * s[j] + pairs[j].b * c[j];
            }
        }
        // The results laid out word by word as MovedTerm is (shell, a, b), so that several are
        // written at once, then copied out.
        for (int j = 0; j < n; ++j) {
            const real aj = static_cast<real>(a[j]), bj = static_cast<real>(b[j]);
            words[3 * j] = static_cast<std::uint32_t>(shell[j]);
            __builtin_memcpy(&words[3 * j + 1], &aj, sizeof(aj));
            __builtin_memcpy(&words[3 * j + 2], &bj, sizeof(bj));
        }
        std::memcpy(out + start, words, static_cast<std::size_t>(n) * sizeof(MovedTerm));
    }
}

void updatr(State& state) {
    const Molecule* r_molecule = nullptr;
    for (const Molecule& molecule : state.atmdat.molecules) {
        if (molecule.molflg == 'R') {
            r_molecule = &molecule;
            break;
        }
    }
    if (!r_molecule) {
        static const Format none(
            "(' UPDATR> ','No molecule with R flag found.',/,' UPDATR> ','Structure factors based on T molecules ',"
            "'only.')");
        none.write(state.terminal);
        return;
    }
    const std::array<real, 3> v = has_calculated_file(*r_molecule) ? r_molecule->molsft : std::array<real, 3>{};
    static const Format line("(' UPDATR> ','Calculating structure factors for R ','molecule with vector : ',3f9.4)");
    line.write(state.terminal, {v[0], v[1], v[2]});
    if (state.cntrol.tabl && !state.luktbl.filled) tables(state.luktbl);
    const TurnedVector turned = turned_vector(state.spgcym, v);
    // All values first: each is made from its own fixed pair, which is then replaced.
    std::vector<MovedTerm> moved(static_cast<std::size_t>(std::max(state.obsdat.nrefin, 0)));
    updatf_range(state, 0, static_cast<int>(moved.size()), turned, moved.data());
    for (std::size_t i = 0; i < moved.size(); ++i) state.caldat.fixed[i] = {moved[i].a, moved[i].b};
}

}  // namespace zu
