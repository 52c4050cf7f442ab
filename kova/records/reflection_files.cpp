// kova's readers of the reflection files of crystals A, B and C over the library's reflection
// reader, the allocation of the work record, and the record adapters of the list routines. A file
// without phases is read once: the pass that counts and filters also keeps what the storing needs,
// which is stored once the reading is listed; a phased reading reads the file again to store.
#include "kova/records/reflection_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "foundations/crystal/cell.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "foundations/reflections/coefficient_lists.hpp"
#include "foundations/reflections/intensity_limits.hpp"
#include "foundations/reflections/reflection_reader.hpp"
#include "foundations/reflections/repeated_reflections.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/text/read_limits.hpp"
#include "foundations/text/text_fields.hpp"
#include "kova/records/storage_limits.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;
using foundations::raise_fatal;
using foundations::Reflection;
using foundations::ReflectionCounts;
using foundations::ReflectionFile;
using foundations::ReflectionFilter;
using foundations::Rejection;
using foundations::ShellSums;
using foundations::ShellTable;
using foundations::split_lines;

std::string text_field(std::string_view text) { return foundations::fixed_text(text, text_field_columns); }

namespace {

/// The most reflections file `name` can hold, at most `limit`: each record takes at least two
/// characters, one and its end of line. A list reserved for them never moves while the file is
/// read, and only the part filled takes memory.
std::size_t most_reflections_of(const std::string& name, int limit) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(foundations::without_trailing_blanks(name), error);
    return error ? 0 : static_cast<std::size_t>(std::min<std::uintmax_t>(bytes / 2 + 1, limit));
}

/// Whether pakhkl packs `hkl` (or its Friedel mate) without a fatal end; false for some that it
/// packs too.
bool is_surely_packable(const Hkl& hkl) {
    return hkl[0] > -MAXH && hkl[0] < MAXH && hkl[1] > -MAXK && hkl[1] < MAXK && hkl[2] > -MAXL &&
           hkl[2] < MAXL;
}

/// Crystal A's list as the counting pass of a reading without phases fills it, before it goes
/// into the work record: the entries up to the first that might not pack, which is kept aside
/// for the storing to pack (and end the run as pakhkl does).
struct KeptList {
    std::vector<int> packed;
    std::vector<real> values;
    std::optional<Hkl> stopped_at;
    bool is_complete = true;
};

/// The size an area grows to: `entries` within 0..limit.
std::size_t wanted_size(std::int64_t entries, int limit) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(entries, 0, limit));
}

}  // namespace

void allocate_a_list(memory& work, std::int64_t entries) {
    const std::size_t wanted = wanted_size(entries, MAXREF);
    if (work.apack.size() >= wanted) return;
    work.apack.resize(wanted, 0);
    work.aint.resize(wanted, 0.0f);
    work.aphase.resize(wanted, 0.0f);
}

void allocate_a_list(memory& work) {
    allocate_a_list(work, MAXREF);
}

void allocate_b_list(memory& work, std::int64_t entries) {
    const std::size_t wanted = wanted_size(entries, MAXBIG);
    if (work.bint.size() >= wanted) return;
    work.bhkl.resize(wanted, Hkl{});
    work.bint.resize(wanted, empty_large_term);
    work.bphase.resize(wanted, 0.0f);
}

void allocate_b_list(memory& work) {
    allocate_b_list(work, MAXBIG);
}

void allocate_c_list(memory& work, std::int64_t entries) {
    const std::size_t wanted = wanted_size(entries, MAXBIG);
    if (work.cint.size() >= wanted) return;
    work.chkl.resize(wanted, Hkl{});
    work.cint.resize(wanted, 0.0f);
}

void allocate_c_list(memory& work) {
    allocate_c_list(work, MAXBIG);
}

void allocate_map(memory& work, std::int64_t points) {
    const std::size_t wanted = wanted_size(points, MAXGRD);
    if (work.rfmap.size() < wanted) work.rfmap.resize(wanted, foundations::not_computed);
}

void allocate_map(memory& work) {
    allocate_map(work, MAXGRD);
}

PackedReflections a_list(memory& work, int count) {
    return {work.apack, work.aint, work.aphase, count};
}

LargeTerms b_terms(memory& work, int& nbig, bool phased) {
    return {work.bhkl, work.bint, phased ? std::span<real>(work.bphase) : std::span<real>(), nbig};
}

LargeTerms c_terms(memory& work, int& nbig) {
    return {work.chkl, work.cint, {}, nbig};
}

void gtnbig(int icr, const acryst& a, bcryst& b, memory& work, const dshell& shells, const celdim& cells,
            const LargeTermSettings& settings, std::ostream& print, std::ostream& terminal) {
    // Each entry of the crystal-A list gives at most one large term.
    allocate_b_list(work, a.nref);
    foundations::gtnbig(icr, a_list(work, a.nref), b_terms(work, b.nbig, true), b.avgint, a.dmax, shells,
                        cells, settings, print, terminal);
}

void rmorgn(int icr, const acryst& a, memory& work, const dshell& shells, const celdim& cells) {
    foundations::rmorgn(icr, a_list(work, a.nref), shells, cells);
}

void refsum(memory& work, int& ntfref, int tftype) {
    ntfref = foundations::refsum(a_list(work, ntfref), tftype);
}

void expand(int crystal, acryst& a, memory& work, xxpand& cube, const spgcym& symmetry, bool fast,
            bool phased, std::ostream& print, std::ostream& terminal, int threads) {
    a.nrefin = a.nref;
    a.nref = foundations::expand(crystal, a_list(work, a.nref), cube, symmetry, fast, phased, print, terminal,
                                 threads);
}

namespace {

/// The most terms `count` large terms of crystal 1..3 expand to: each gives at most its own and
/// its Friedel mate's image under every operator.
std::int64_t expanded_bound(int count, int crystal, const spgcym& symmetry) {
    const int operators = std::clamp(symmetry.nsym[static_cast<std::size_t>(crystal - 1)], 1,
                                     foundations::max_symmetry_operators);
    return std::int64_t{std::max(count, 0)} * 2 * operators;
}

}  // namespace

void expanb(bcryst& b, memory& work, const spgcym& symmetry, bool phased, const std::string& title,
            std::ostream& print, std::ostream& terminal) {
    allocate_b_list(work, expanded_bound(b.nbig, 2, symmetry));
    b.nbigin = b.nbig;
    foundations::expanb(b_terms(work, b.nbig, phased), symmetry, phased, title, print, terminal);
}

void expanc(ccryst& c, memory& work, const spgcym& symmetry, const std::string& title, std::ostream& print,
            std::ostream& terminal) {
    allocate_c_list(work, expanded_bound(c.nbig, 3, symmetry));
    c.nbigin = c.nbig;
    foundations::expanc(c_terms(work, c.nbig), symmetry, title, print, terminal);
}

namespace {

/// The settings of the crystal being read.
struct CrystalSettings {
    const std::string& file;
    const std::string& format;
    real power;
    real sigcut;
    real fmin;
    real fmax;
    const std::string& power_command;  // the command that gave the power, empty for the initial one
    const char* limit_command;         // the command of the upper limit of F
};

/// The record format and exponent of a reading; the intensity format of a file of kind H is
/// listed in a 72-column field, as the crystal records hold formats.
foundations::WorkingFormat working_format(const CrystalSettings& settings) {
    foundations::WorkingFormat working = foundations::working_format(settings.format, settings.power);
    if (working.intensities) working.text = text_field(working.text);
    return working;
}

ReflectionFilter make_filter(const acryst& a, const CrystalSettings& settings) {
    return foundations::make_filter(a.dmax, a.dmin, settings.sigcut, settings.fmin, settings.fmax);
}

/// The counting lines of the summary, common to the three readers.
void write_counts(std::ostream& print, const ReflectionCounts& counts, const acryst& a,
                  const CrystalSettings& settings) {
    foundations::write_counts(print, counts, {a.dmax, a.dmin, settings.sigcut, settings.fmin, settings.fmax});
}

/// cmplet in crystal A's resolution range.
void cmplet(int n, int icr, const acryst& a, const celdim& cells, const spgcym& symmetry, std::ostream& print) {
    foundations::cmplet(n, icr, a.dmax, a.dmin, cells, symmetry, print);
}

real power_of(real f, real p) {
    return std::pow(f, p);
}

/// The intensity F**p in double: a reading sums their squares to tell whether its intensities can
/// be worked with in single precision.
double intensity_of(real f, real p) {
    return std::pow(static_cast<double>(f), static_cast<double>(p));
}

/// The resolution s = 1/d**2 of a reflection in crystal icr.
real resolution_of(const Hkl& hkl, int icr, const celdim& cells) {
    return foundations::gtresl(hkl[0], hkl[1], hkl[2], icr, cells);
}

/// The fatal ends of fobsin; `problem` says what did not read.
[[noreturn]] void fobsin_file_error(const char* what, const char* letter, const std::string& file,
                                    const std::string& problem = {}) {
    static const Format f(
        "(/, ' FOBSIN> *Fatal* ', 'Error ', 2a, ' crystal ', 'reflection file ', a, /, "
        "' PROGRAM ABORT')");
    static const Format problem_line("(' FOBSIN> ', a)");
    raise_fatal(FatalKind::terminate,
                foundations::with_problem(f.render({what, letter, file}), problem_line, problem));
}

/// The fatal end of a reading whose intensities F**p are beyond single precision: the shell means,
/// the rotation function's sums of products and its scale would be Infinity or NaN. It comes
/// after the counting pass, before anything is listed. The power is named when the user gave it
/// (a file of intensities is read with the exponent 1 whatever was given).
[[noreturn]] void power_error(const char* routine, const CrystalSettings& own, const foundations::WorkingFormat& working,
                              const foundations::IntensitySquares& squares) {
    const bool given = !own.power_command.empty() && !working.intensities;
    foundations::raise_intensity_overflow(
        {routine, true, foundations::without_trailing_blanks(own.file),
         given ? foundations::power_setting(own.power_command, working.power) : std::string(),
         given ? std::string_view(own.power_command) : std::string_view(), own.limit_command,
         squares.first_too_large()});
}

/// The Format of fobsin's fatal end for more reflections than crystal A's list holds.
const Format& too_many_reflections() {
    static const Format too_many(
        "(/, ' FOBSIN> *Fatal* ', 'Number of reflections exceeds ', 'the maximum [', i9, "
        "']', /, ' PROGRAM ABORT')");
    return too_many;
}

}  // namespace

void fobsin(int crystal, acryst& a, bcryst& b, dshell& shells, memory& work, const celdim& cells,
            const spgcym& symmetry, const LargeTermSettings& settings, const std::string& title,
            std::ostream& print, std::ostream& terminal) {
    const bool is_a = crystal == 1;
    const int icr = is_a ? 1 : 2;
    const char* letter = is_a ? "A" : "B";
    const CrystalSettings own =
        is_a ? CrystalSettings{a.file, a.format, a.power, a.sigcut, a.fmin, a.fmax, a.power_command, "ACUT"}
             : CrystalSettings{b.file, b.format, b.power, b.sigcut, b.fmin, b.fmax, b.power_command, "BCUT"};
    const foundations::WorkingFormat working = working_format(own);
    if (working.intensities && !is_a) b.power = 1.0f;
    real p = working.power;

    shells.shnref.fill(0);
    shells.shavgi.fill(0.0f);
    a.hklmm = {{{999, 999, 999}, {-999, -999, -999}}};

    ReflectionFile file(own.file, working.text, working.intensities);
    if (!file.open()) fobsin_file_error("opening ", letter, own.file);
    const ReflectionFilter filter = make_filter(a, own);

    ReflectionCounts counts;
    // Without phases the counting pass fills the list as the second pass would (it is moved into
    // the work record once the reading is listed); past MAXREF the run ends then, so nothing more
    // is kept.
    const bool read_once = !settings.phased;
    const std::size_t room = most_reflections_of(own.file, MAXREF);
    KeptList kept;
    if (read_once) {
        kept.packed.reserve(room);
        kept.values.reserve(room);
    }
    foundations::IntensitySquares squares;
    // A reflection given again (itself, its Friedel mate or a symmetry equivalent) after the first
    // that passed the cut-offs is a rejection of its own: the counts, the index box, the sums of
    // squares and the list hold each reflection once, and the storage limit counts those.
    foundations::SeenReflections seen(symmetry, icr, room);
    const bool first_pass_read = foundations::read_pass(file, false, [&](const Reflection& r) {
        const Rejection why = foundations::test_reflection(filter, seen, resolution_of(r.hkl, icr, cells), r);
        counts.count(why);
        if (why != Rejection::none) return;
        squares.add(intensity_of(r.f, p), file.reflection_record(), r.f);
        foundations::widen(a.hklmm, r.hkl);
        if (!read_once || !kept.is_complete) return;
        if (kept.packed.size() >= static_cast<std::size_t>(MAXREF) || !is_surely_packable(r.hkl)) {
            kept.is_complete = false;
            if (kept.packed.size() < static_cast<std::size_t>(MAXREF)) kept.stopped_at = r.hkl;
            return;
        }
        kept.packed.push_back(foundations::pakhkl(r.hkl));
        kept.values.push_back(power_of(r.f, p));
    });
    if (!first_pass_read) fobsin_file_error("reading ", letter, own.file, file.problem());
    if (!foundations::has_single_precision_sum_of_squares(squares.sum())) power_error("FOBSIN", own, working, squares);

    foundations::nupage(print, title);
    static const Format heading("(5x, 'Reading Reflection Data for Crystal ', a, //)");
    static const Format source_phased(
        "(10x, 'Reading from reflection file           -- ', a, //, 10x, "
        "'Reading format (h, k, l, F, sig, phi)  -- ', a, //)");
    static const Format source(
        "(10x, 'Reading from reflection file           -- ', a, //, 10x, "
        "'Reading format (h, k, l, F, sig     )  -- ', a, //)");
    heading.write(print, {letter});
    (settings.phased ? source_phased : source).write(print, {own.file, working.text});
    write_counts(print, counts, a, own);
    foundations::write_available(print, counts.available);
    cmplet(counts.available, icr, a, cells, symmetry, print);
    static const Format count_line("(' FOBSIN> ', 'Number of ', a, ' crystal reflections ', i8)");
    count_line.write(terminal, {letter, counts.available});
    if (counts.available == 0) {
        static const Format f(
            "(/, ' FOBSIN> *Fatal* ', 'No reflections available for ', 'crystal ', a, /, "
            "' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines(f.render({letter})));
    }
    // Tested before anything is stored.
    if (counts.available > MAXREF) {
        raise_fatal(FatalKind::terminate, split_lines(too_many_reflections().render({MAXREF})));
    }
    static const Format ranges("(19x, 'Minimum and Maximum H, K, L indices ', 3i4, 2x, 3i4)");
    ranges.write(print,
                 {a.hklmm[0][0], a.hklmm[0][1], a.hklmm[0][2], a.hklmm[1][0], a.hklmm[1][1], a.hklmm[1][2]});
    static const Format formula(
        "(//, 5x, 'Intensity data for crystal ', a, ' is ', "
        "'calculated as Ihkl = Fhkl(input) **', f5.2)");
    formula.write(print, {letter, p});

    a.nref = 0;
    bool stored = false;
    if (read_once) {
        // The list as the second pass leaves it: a list not yet allocated takes the kept entries
        // themselves, one allocated takes them into its first entries.
        const auto kept_count = static_cast<int>(kept.packed.size());
        if (work.apack.empty() && work.aint.empty() && work.aphase.empty()) {
            work.apack = std::move(kept.packed);
            work.aint = std::move(kept.values);
            work.aphase.resize(work.apack.size(), 0.0f);
            allocate_a_list(work, counts.available);
        } else {
            allocate_a_list(work, counts.available);
            std::copy(kept.packed.begin(), kept.packed.end(), work.apack.begin());
            std::copy(kept.values.begin(), kept.values.end(), work.aint.begin());
        }
        a.nref = kept_count;
        // The entry the pass stopped at: pakhkl ends the run there as the second pass would.
        if (kept.stopped_at) foundations::pakhkl(*kept.stopped_at);
        stored = kept.is_complete;
        if (!stored) a.nref = 0;  // read again below, as a second pass
    } else {
        allocate_a_list(work, counts.available);
    }
    if (settings.phased) p /= 2.0f;
    // A second pass leaves out the repeats the first pass rejected.
    foundations::SeenReflections stored_seen(symmetry, icr, stored ? 0 : room);
    const auto store = [&](const Reflection& r) {
        if (foundations::test_reflection(filter, stored_seen, resolution_of(r.hkl, icr, cells), r) != Rejection::none)
            return;
        // A second pass reads the file again, which may have grown: the limit holds for every entry.
        if (a.nref >= MAXREF)
            raise_fatal(FatalKind::terminate, split_lines(too_many_reflections().render({MAXREF})));
        const auto slot = static_cast<std::size_t>(a.nref);
        if (slot >= work.apack.size()) allocate_a_list(work, 2 * std::int64_t{a.nref} + 1);
        // A reflection of negative l is stored as its Friedel mate, with the phase negated.
        work.apack[slot] = foundations::pakhkl(r.hkl);
        work.aint[slot] = power_of(r.f, p);
        if (settings.phased) work.aphase[slot] = r.hkl[2] < 0 ? -r.phase : r.phase;
        a.nref += 1;
    };
    if (!stored && !foundations::read_pass(file, settings.phased, store)) {
        fobsin_file_error("reading ", letter, own.file, file.problem());
    }
    foundations::warn_repeated_reflections(terminal, "FOBSIN", counts.repeated);

    ShellSums sums;
    for (std::size_t i = 0; i < static_cast<std::size_t>(a.nref); ++i) {
        const Hkl hkl = foundations::unpack_hkl(work.apack[i]);
        sums.add(foundations::shell_index(shells, resolution_of(hkl, icr, cells)), work.aint[i]);
    }
    const ShellTable table = foundations::shell_statistics(sums, shells.nshell);
    for (std::size_t j = 0; j < static_cast<std::size_t>(foundations::MAXSHL); ++j) {
        shells.shnref[j] = table.count[j];
        shells.shavgi[j] = table.mean[j];
    }
    a.avgint = table.overall_mean;
    foundations::write_shell_table(print, shells, table, foundations::ShellHeading::reflections);

    if (settings.fast) {
        foundations::nupage(print, title);
        gtnbig(icr, a, b, work, shells, cells, settings, print, terminal);
    }
}

namespace {

/// What bobsin and cobsin share; `is_b` selects crystal B's texts, list and phases.
struct LargeTermReading {
    bool is_b;
    const acryst& a;
    const CrystalSettings& own;
    real* stored_power;  // the crystal's power, set to 1 for a file of intensities
    int& nbig;
    real& avgint;
    std::array<std::array<int, 3>, 2>* hklmm;  // the index box of the kept terms (crystal B)
};

/// The context of one reading of large terms, fixed before the first pass.
struct LargeTermPass {
    const LargeTermReading& reading;
    int icr;
    bool phased;
    foundations::WorkingFormat working;
    real p;  // the exponent the values are raised to
    ReflectionFilter filter;
};

[[noreturn]] void large_term_file_error(bool is_b, const char* what, const std::string& file,
                                        const std::string& problem = {}) {
    static const Format fb(
        "(/, ' BOBSIN> *Fatal* ', 'Error ', a, ' reflection file ', a, /, ' PROGRAM ABORT')");
    static const Format fc(
        "(/, ' COBSIN> *Fatal* ', 'Error ', a, ' reflection file ', a, /, ' PROGRAM ABORT')");
    static const Format problem_b("(' BOBSIN> ', a)");
    static const Format problem_c("(' COBSIN> ', a)");
    raise_fatal(FatalKind::terminate, foundations::with_problem((is_b ? fb : fc).render({what, file}),
                                                                is_b ? problem_b : problem_c, problem));
}


[[noreturn]] void large_term_count_error(bool is_b, int count) {
    static const Format fb(
        "(/, ' BOBSIN> *Fatal* ', 'NBIG [', i9, '] is zero or ', 'greater ', 'than MAXBIG [', i9, "
        "']', /, ' PROGRAM ABORT')");
    static const Format fc(
        "(/, ' COBSIN> *Fatal* ', 'nbigc [', i9, '] is zero or ', 'greater ', 'than MAXBIG [', "
        "i9, ']', /, ' PROGRAM ABORT')");
    raise_fatal(FatalKind::terminate, split_lines((is_b ? fb : fc).render({count, MAXBIG})));
}

/// Makes the crystal's large-term list hold `entries` terms (crystal C's emptied) and opens the
/// index box.
void prepare_large_term_list(const LargeTermReading& reading, memory& work, std::int64_t entries) {
    if (reading.is_b) {
        allocate_b_list(work, entries);
    } else {
        allocate_c_list(work, entries);
        std::fill(work.cint.begin(), work.cint.end(), empty_large_term);
    }
    if (reading.hklmm != nullptr) *reading.hklmm = {{{9999, 9999, 9999}, {-999, -999, -999}}};
}

/// The first pass: counts what the filter does and the repeats, and sums F**p per shell over the
/// available reflections; keeps them in `available` unless it is null.
ReflectionCounts count_large_term_file(const LargeTermPass& pass, ReflectionFile& file, ShellSums& sums,
                                       const dshell& shells, const celdim& cells, const spgcym& symmetry,
                                       std::vector<Reflection>* available) {
    ReflectionCounts counts;
    foundations::IntensitySquares squares;
    foundations::SeenReflections seen(symmetry, pass.icr);
    const bool read = foundations::read_pass(file, false, [&](const Reflection& r) {
        const real s = resolution_of(r.hkl, pass.icr, cells);
        // Only the first of a reflection given more than once is available: it alone enters the
        // counts, the shell means and the list.
        const Rejection why = foundations::test_reflection(pass.filter, seen, s, r);
        counts.count(why);
        if (why != Rejection::none) return;
        sums.add(foundations::shell_index(shells, s), power_of(r.f, pass.p));
        squares.add(intensity_of(r.f, pass.working.power), file.reflection_record(), r.f);
        if (available != nullptr) available->push_back(r);
    });
    if (!read) large_term_file_error(pass.reading.is_b, "reading", pass.reading.own.file, file.problem());
    if (!foundations::has_single_precision_sum_of_squares(squares.sum()))
        power_error(pass.reading.is_b ? "BOBSIN" : "COBSIN", pass.reading.own, pass.working, squares);
    return counts;
}

/// Lists the reading: heading, file and format, counts, the available reflections and the
/// completeness; a file without available reflections ends the run.
void write_large_term_reading(const LargeTermPass& pass, const ReflectionCounts& counts, const celdim& cells,
                              const spgcym& symmetry, const std::string& title, std::ostream& print,
                              std::ostream& terminal) {
    const LargeTermReading& reading = pass.reading;
    const bool is_b = reading.is_b;
    foundations::nupage(print, title);
    static const Format heading_b("(5x, 'Reading Reflection Data for Crystal B ', //)");
    static const Format heading_c("(5x, 'Reading Reflection Data for Crystal C ', //)");
    static const Format source_phased(
        "(10x, 'Reading from reflection file      -- ', a, //, 10x, "
        "'Reading format (h, k, l, F, sig, phi)  -- ', a, //)");
    static const Format source(
        "(10x, 'Reading from reflection file      -- ', a, //, 10x, "
        "'Reading format (h, k, l, F, sig)  -- ', a, //)");
    (is_b ? heading_b : heading_c).write(print);
    if (pass.phased) {
        source_phased.write(print, {reading.own.file, reading.own.format});
    } else {
        source.write(print, {reading.own.file, pass.working.text});
    }
    write_counts(print, counts, reading.a, reading.own);
    if (counts.available == 0) {
        static const Format fb(
            "(/, ' BOBSIN> *Fatal* ', 'No reflections available from ', 'crystal B', /, "
            "' PROGRAM ABORT')");
        static const Format fc(
            "(/, ' COBSIN> *Fatal* ', 'No reflections available from ', 'crystal C', /, "
            "' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines((is_b ? fb : fc).render()));
    }
    foundations::write_available(print, counts.available);
    static const Format count_b("(' BOBSIN> ', 'Number of B crystal reflections ', i8)");
    static const Format count_c("(' COBSIN> ', 'Number of C crystal reflections ', i8)");
    (is_b ? count_b : count_c).write(terminal, {counts.available});
    cmplet(counts.available, pass.icr, reading.a, cells, symmetry, print);
}

/// Lists how the values are calculated and which are kept as large terms.
void write_large_term_criterion(const LargeTermPass& pass, real bigcut, std::ostream& print) {
    const bool is_b = pass.reading.is_b;
    static const Format formula_b(
        "(/, 5x, 'Intensity of crystal B is calculated as ', ' Ihkl = Fhkl(input) ** ', "
        "f4.2)");
    static const Format formula_c(
        "(/, 5x, 'Intensity of crystal C is calculated as ', ' Ihkl = Fhkl(input) ** ', "
        "f4.2)");
    (is_b ? formula_b : formula_c).write(print, {pass.phased ? 2.0f * pass.p : pass.p});
    static const Format criterion_b(
        "(/, 5x, 'Reflections with I > ', f5.2, ' * I(average) ', "
        "'will be saved as the large terms for crystal B')");
    static const Format criterion_c(
        "(/, 5x, 'Reflections with I > ', f5.2, ' * I(average) ', "
        "'will be saved as the large terms for crystal C')");
    (is_b ? criterion_b : criterion_c).write(print, {bigcut});
}

/// The storing step: keeps each available reflection above `bigcut` times its shell's mean (as its
/// Friedel mate for a negative l) in the list, then puts the list in descending order. The
/// reflections are those the counting pass kept, or else a second pass over the file.
void store_large_terms(const LargeTermPass& pass, ReflectionFile& file, const std::vector<Reflection>* available,
                       const ShellTable& means, real bigcut, memory& work, const dshell& shells,
                       const celdim& cells, const spgcym& symmetry) {
    const LargeTermReading& reading = pass.reading;
    // A second pass over the file leaves out the repeats the counting pass left out.
    foundations::SeenReflections seen(symmetry, pass.icr);
    const bool is_b = reading.is_b;
    std::vector<Hkl>& indices = is_b ? work.bhkl : work.chkl;
    std::vector<real>& values = is_b ? work.bint : work.cint;
    reading.nbig = 0;
    const auto store = [&](const Reflection& r) {
        const real s = resolution_of(r.hkl, pass.icr, cells);
        // The counting pass kept only the reflections it found available.
        if (available == nullptr && foundations::test_reflection(pass.filter, seen, s, r) != Rejection::none) return;
        Hkl hkl = r.hkl;
        real phase = r.phase;
        if (hkl[2] < 0) {
            hkl = {-hkl[0], -hkl[1], -hkl[2]};
            phase = -phase;
        }
        const real intensity = power_of(r.f, pass.p);
        if (!(intensity > bigcut * means.mean[static_cast<std::size_t>(foundations::shell_index(shells, s))]))
            return;
        if (reading.nbig >= MAXBIG) large_term_count_error(is_b, reading.nbig + 1);
        // Appended in file order here and put in descending order after the pass, which gives
        // the list that inserting the terms one by one would give.
        const auto slot = static_cast<std::size_t>(reading.nbig);
        if (slot >= values.size()) {
            // A phased reading's file has grown since the first pass.
            const std::int64_t entries = 2 * std::int64_t{reading.nbig} + 1;
            if (is_b) {
                allocate_b_list(work, entries);
            } else {
                allocate_c_list(work, entries);
                std::fill(work.cint.begin() + reading.nbig, work.cint.end(), empty_large_term);
            }
        }
        reading.nbig += 1;
        if (reading.hklmm != nullptr) foundations::widen(*reading.hklmm, hkl);
        indices[slot] = hkl;
        values[slot] = intensity;
        if (pass.phased) work.bphase[slot] = phase;
    };
    if (available != nullptr) {
        for (const Reflection& r : *available) store(r);
    } else if (!foundations::read_pass(file, pass.phased, store)) {
        large_term_file_error(is_b, "reading", reading.own.file, file.problem());
    }
    foundations::order_large_terms(is_b ? b_terms(work, reading.nbig, pass.phased) : c_terms(work, reading.nbig));
}

/// Lists the large terms kept, their share of the available data, their shell table (which sets
/// the crystal's mean) and, for crystal B, their index box; no large term ends the run.
void write_large_term_summary(const LargeTermPass& pass, int available, memory& work, const dshell& shells,
                              const celdim& cells, std::ostream& print, std::ostream& terminal) {
    const LargeTermReading& reading = pass.reading;
    const bool is_b = reading.is_b;
    if (reading.nbig == 0) large_term_count_error(is_b, reading.nbig);
    static const Format strong("(/, i9, ' strong reflections will be used in the ', 'calculation')");
    strong.write(print, {reading.nbig});
    static const Format large_b("(' BOBSIN> ', 'Number of B crystal large terms ', i8)");
    static const Format large_c("(' COBSIN> ', 'Number of C crystal large terms ', i8)");
    (is_b ? large_b : large_c).write(terminal, {reading.nbig});
    static const Format share_b(
        "(5x, 'This accounts for about', f6.2, '% of the ', 'available data of crystal B')");
    static const Format share_c(
        "(5x, 'This accounts for about', f6.2, '% of the ', 'available data of crystal C')");
    (is_b ? share_b : share_c)
        .write(print, {100.0f * static_cast<real>(reading.nbig) / static_cast<real>(available)});

    const std::vector<Hkl>& indices = is_b ? work.bhkl : work.chkl;
    const std::vector<real>& values = is_b ? work.bint : work.cint;
    ShellSums large;
    for (std::size_t i = 0; i < static_cast<std::size_t>(reading.nbig); ++i) {
        large.add(foundations::shell_index(shells, resolution_of(indices[i], pass.icr, cells)), values[i]);
    }
    const ShellTable table = foundations::shell_statistics(large, shells.nshell);
    reading.avgint = table.overall_mean;
    foundations::write_shell_table(print, shells, table, foundations::ShellHeading::large_terms);
    if (reading.hklmm != nullptr) {
        static const Format ranges("(/, 12x, 'Minimum and maximum indices ', 3(2i4, 4x), /)");
        const auto& m = *reading.hklmm;
        ranges.write(print, {m[0][0], m[1][0], m[0][1], m[1][1], m[0][2], m[1][2]});
    }
}

void read_large_terms(const LargeTermReading& reading, memory& work, const dshell& shells,
                      const celdim& cells, const spgcym& symmetry, const LargeTermSettings& settings,
                      const std::string& title, std::ostream& print, std::ostream& terminal) {
    const bool phased = reading.is_b && settings.phased;
    const foundations::WorkingFormat working = working_format(reading.own);
    if (working.intensities) *reading.stored_power = 1.0f;
    // The values are F**p, F**(p/2) with phases.
    const real p = phased ? working.power / 2.0f : working.power;
    const LargeTermPass pass{
        reading, reading.is_b ? 2 : 3, phased, working, p, make_filter(reading.a, reading.own)};

    ReflectionFile file(reading.own.file, working.text, working.intensities);
    if (!file.open()) large_term_file_error(reading.is_b, "opening", reading.own.file);

    ShellSums sums;
    // Without phases the file is read once: the counting pass keeps the available reflections.
    std::vector<Reflection> available;
    if (!phased) available.reserve(most_reflections_of(reading.own.file, MAXREF));
    std::vector<Reflection>* kept = phased ? nullptr : &available;
    const ReflectionCounts counts = count_large_term_file(pass, file, sums, shells, cells, symmetry, kept);
    write_large_term_reading(pass, counts, cells, symmetry, title, print, terminal);
    foundations::warn_repeated_reflections(terminal, reading.is_b ? "BOBSIN" : "COBSIN", counts.repeated);
    // Each available reflection gives at most one large term.
    prepare_large_term_list(reading, work, counts.available);
    // The shell means of F**p over all available reflections decide the large terms.
    const ShellTable means = foundations::shell_statistics(sums, shells.nshell);
    reading.nbig = 0;
    write_large_term_criterion(pass, settings.bigcut, print);
    store_large_terms(pass, file, kept, means, settings.bigcut, work, shells, cells, symmetry);
    write_large_term_summary(pass, counts.available, work, shells, cells, print, terminal);
}

}  // namespace

void bobsin(acryst& a, bcryst& b, memory& work, const dshell& shells, const celdim& cells,
            const spgcym& symmetry, const LargeTermSettings& settings, const std::string& title,
            std::ostream& print, std::ostream& terminal) {
    const CrystalSettings own{b.file, b.format, b.power, b.sigcut, b.fmin, b.fmax, b.power_command, "BCUT"};
    read_large_terms({true, a, own, &b.power, b.nbig, b.avgint, &a.hklmm}, work, shells, cells, symmetry,
                     settings, title, print, terminal);
}

void cobsin(const acryst& a, ccryst& c, memory& work, const dshell& shells, const celdim& cells,
            const spgcym& symmetry, const LargeTermSettings& settings, const std::string& title,
            std::ostream& print, std::ostream& terminal) {
    const CrystalSettings own{c.file, c.format, c.power, c.sigcut, c.fmin, c.fmax, c.power_command, "CXTA REJE"};
    read_large_terms({false, a, own, &c.power, c.nbig, c.avgint, nullptr}, work, shells, cells, symmetry,
                     settings, title, print, terminal);
}

}  // namespace kova
