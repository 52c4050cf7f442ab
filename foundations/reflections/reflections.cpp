// The reflection readers of crystals A, B and C and the allocation of the work record. Each file
// is read twice: the first pass counts and filters, the second stores.
#include "foundations/reflections/reflections.hpp"

#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "foundations/crystal/cell.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/reflections/resolution_shells.hpp"
#include "foundations/crystal/symmetry.hpp"

namespace foundations {

// Cuts the text to text_field_columns and pads it with blanks to exactly that width, so a built-in
// format looks like a blank-padded settings field; a longer text loses its tail, and the padding
// is trimmed again by ReflectionFile's constructor.
std::string text_field(std::string_view text) {
    std::string field(text.substr(0, std::min(text.size(), text_field_columns)));
    field.resize(text_field_columns, ' ');
    return field;
}

void allocate_a_list(memory& work) {
    if (!work.apack.empty()) return;
    work.apack.assign(MAXREF, 0);
    work.aint.assign(MAXREF, 0.0f);
    work.aphase.assign(MAXREF, 0.0f);
}

// Allocates the B lists once, keyed on bint; every unused intensity slot carries the
// empty_large_term marker rather than zero.
void allocate_b_list(memory& work) {
    if (!work.bint.empty()) return;
    work.bhkl.assign(MAXBIG, Hkl{});
    work.bint.assign(MAXBIG, empty_large_term);
    work.bphase.assign(MAXBIG, 0.0f);
}

// The C intensities start at 0 here, but read_large_terms refills cint with empty_large_term on
// every call, because this allocation happens only once.
void allocate_c_list(memory& work) {
    if (!work.cint.empty()) return;
    work.chkl.assign(MAXBIG, Hkl{});
    work.cint.assign(MAXBIG, 0.0f);
}

// Allocates the map once, with every point marked not_computed.
void allocate_map(memory& work) {
    if (!work.rfmap.empty()) return;
    work.rfmap.assign(MAXGRD, not_computed);
}

namespace {

/// The record format of files of kind H (intensities after three header records).
constexpr std::string_view intensity_format = "(3i4, 2f8.0)";

/// One record of a reflection file.
struct Reflection {
    Hkl hkl{};
    real f = 0;
    real sigma = 0;
    // Left at 0 when a reading asks for no phase, so a reused Reflection never carries an old
    // phase into an unphased pass.
    real phase = 0;
};

/// The text of a 72-column field up to its last non-blank character.
std::string trimmed(const std::string& field) {
    // Only blanks are stripped, not tabs; an all-blank or empty field gives the empty string.
    const auto end = field.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

/// The names of the fields of a reflection record, in read order.
constexpr std::array<std::string_view, 6> field_names{"h", "k", "l", "F", "sig", "phi"};

/// A reflection file read through its run-time record format. A format that does not parse, a
/// field that does not read, a field of the wrong kind (a real where h, k or l stands, an
/// integer where F, sigma or the phase stands) and a file that ends within a reflection are all
/// the reading error; problem() then says which record and field, in words.
class ReflectionFile {
  public:
    // Blank padding from the fixed-width settings is trimmed so it reaches neither the file name
    // that is opened nor the format text quoted in messages; nothing is opened or parsed yet.
    ReflectionFile(const std::string& name, const std::string& format_text, bool intensities)
        : name_(trimmed(name)), format_text_(trimmed(format_text)), intensities_(intensities) {}

    // The stream stays open for the object's life and is rewound by start_pass, so both passes
    // read the same open file.
    bool open() {
        stream_.open(name_);
        return static_cast<bool>(stream_);
    }

    /// Starts a pass at the first record (after the header of a file of intensities). Returns
    /// false when the header is cut short: the file then holds no reflection.
    bool start_pass() {
        // The previous pass stopped at the end of the file with eof and fail set; without clear()
        // first, seekg would fail and every getline of the new pass would fail too.
        stream_.clear();
        stream_.seekg(0);
        records_ = 0;
        // Header records are counted in records_ so that record numbers in problem() stay the
        // file's line numbers.
        if (!intensities_) return true;
        for (int i = 0; i < 3; ++i) {
            // A file of intensities with fewer than three lines stops here; read_pass then treats
            // the pass as holding no reflection rather than as a reading error.
            if (!std::getline(stream_, record_)) return false;
            ++records_;
        }
        return true;
    }

    enum class Status { reflection, end, unreadable };

    /// Reads the next reflection: h, k, l, F, sigma and, when asked, the phase.
    Status next(bool with_phase, Reflection& reflection) {
        // Example: after the header and two one-line reflections records_ is 5, so this reflection
        // starts in record 6.
        const std::size_t first = records_ + 1;  // the record this reflection starts in
        // The format is parsed lazily, once per file; the flag is set before the attempt, so a bad
        // format is not parsed again and every later call fails with the same stored problem.
        if (!format_ready_) {
            format_ready_ = true;
            try {
                format_.emplace(format_text_);
            } catch (const FormatError& error) {
                format_.reset();
                format_problem_ = error.what();
                // The parser's message may start by quoting the format, and fail() appends the
                // format text itself, so that prefix is removed to avoid saying it twice.
                const std::string prefix = "format \"" + format_text_ + "\": ";
                if (format_problem_.starts_with(prefix)) format_problem_.erase(0, prefix.size());
            }
        }
        // Field 0 makes fail() name no field, since the fault is in the format, not in a record.
        if (!format_) return fail(first, 0, "the format does not parse (" + format_problem_ + ")");
        const std::size_t count = with_phase ? 6 : 5;
        // Checked before any record is taken, so a format that cannot hold a whole reflection
        // fails at the reflection's first record without consuming input.
        if (const std::size_t missing = missing_field(count); missing != 0)
            return fail(first, missing,
                        with_phase ? "the format has no field for it: a phased reading needs h, k, l, F, sig and phi"
                                   : "the format has no field for it: a reading needs h, k, l, F and sig");
        // Cleared so that, if the file ends mid-reflection, the size of fields_ tells how many
        // fields were read before the end.
        fields_.clear();
        try {
            // The format pulls records one at a time through this callback; a format with several
            // records per reflection calls it several times, each call adding to records_.
            format_->read(
                [this]() -> std::optional<std::string> {
                    if (!std::getline(stream_, record_)) return std::nullopt;
                    ++records_;
                    // Drops the carriage return of a CRLF line end so the last field's columns do
                    // not include it.
                    if (!record_.empty() && record_.back() == '\r') record_.pop_back();
                    return record_;
                },
                count, fields_);
        } catch (const FormatEndOfInput&) {
            // The end of the file between reflections ends the pass; within one it is an error.
            if (fields_.empty()) return Status::end;
            // Example: the file ends after h, k and l of a reflection, so fields_ holds 3 and the
            // error names field 4 (F) in the record after the last one taken.
            return fail(records_ + 1, fields_.size() + 1, "the file ends before it");
        } catch (const FormatReadError& error) {
            // error.record() counts from 1 within this reflection; with first = 7, a fault in its
            // second record is reported as record 8.
            return fail(first + error.record() - 1, error.field(), error.detail());
        }
        // h, k and l must come from integer fields; the field numbers reported are 1 to 3.
        for (std::size_t i = 0; i < 3; ++i) {
            const auto* index = std::get_if<long long>(&fields_[i]);
            if (index == nullptr) return fail(first, i + 1, "an integer is needed, the format reads " + kind_of(fields_[i]));
            reflection.hkl[i] = static_cast<int>(*index);  // the engine keeps I fields within 32 bits
        }
        std::array<real, 3> values{};
        // Fields 4 up to count must be reals; a value too large for real turns infinite on the
        // narrowing cast and is rejected as beyond single precision.
        for (std::size_t i = 3; i < count; ++i) {
            const auto* value = std::get_if<double>(&fields_[i]);
            if (value == nullptr) return fail(first, i + 1, "a real number is needed, the format reads " + kind_of(fields_[i]));
            values[i - 3] = static_cast<real>(*value);
            if (!std::isfinite(values[i - 3])) return fail(first, i + 1, "the value is beyond single precision");
        }
        reflection.f = values[0];
        reflection.sigma = values[1];
        reflection.phase = with_phase ? values[2] : 0.0f;
        return Status::reflection;
    }

    /// What did not read, once next() has said so: "Record 7, field 4 (F) of format (3I4,
    /// 3F8.2): F8.2, columns 13-20, "12x.45" does not read as a real number".
    const std::string& problem() const { return problem_; }

  private:
    // Builds problem_ from the record, the field and its name (only for fields 1 to 6), the format
    // text and the reason; e.g. fail(7, 4, why) yields "Record 7, field 4 (F) of format ...: why".
    Status fail(std::size_t record, std::size_t field, const std::string& why) {
        problem_ = "Record " + std::to_string(record);
        if (field >= 1 && field <= field_names.size()) {
            problem_ += ", field " + std::to_string(field) + " (" + std::string(field_names[field - 1]) + ")";
        }
        problem_ += " of format " + format_text_ + ": " + why;
        return Status::unreadable;
    }

    // Any field that is neither an integer nor a real is called a text in the message.
    static std::string kind_of(const FormatField& field) {
        if (std::holds_alternative<long long>(field)) return "an integer";
        if (std::holds_alternative<double>(field)) return "a real number";
        return "a text";
    }

    /// The first of `count` fields that one pass through the format does not reach (0: it
    /// reaches them all). A format with fewer would revert and take the rest from the next
    /// record, which holds another reflection. The test reads blank records through the format
    /// followed by ':' and a text: the text is reached, and cannot be read, only when the list
    /// outlasts the format.
    std::size_t missing_field(std::size_t count) {
        // Each count has its own cached answer, since a format may reach five fields but not six.
        std::optional<std::size_t>& known = count == 5 ? missing_of_five_ : missing_of_six_;
        if (known) return *known;
        // Set to 0 before probing, so every path that does not end in a FormatReadError leaves the
        // answer "reaches them all".
        known = 0;
        const std::string& text = format_text_;
        const auto start = text.find_first_not_of(' ');
        // A format not written as one parenthesised list is not probed and counts as complete; its
        // problems show up when records are read.
        if (start == std::string::npos || text[start] != '(' || text.back() != ')') return 0;
        // Example: "(3i4, 2f8.0)" gives the list "3i4, 2f8.0" and the probe "(3i4, 2f8.0, :,
        // 'end')"; asked for 6 values it reaches 'end' as the sixth field, so error.field() is 6
        // and the phase is missing.
        const std::string list = text.substr(start + 1, text.size() - start - 2);
        try {
            const Format probe("(" + list + ", :, 'end')");
            // Every record the probe asks for is an empty string, so fields read as blanks and
            // only the text after ':' can fail.
            probe.read([] { return std::optional<std::string>(std::string()); }, count);
        } catch (const FormatReadError& error) {
            known = error.field();
        } catch (const FormatError&) {
        } catch (const FormatEndOfInput&) {
        }
        return *known;
    }

    std::string name_;
    std::string format_text_;
    bool intensities_;
    std::ifstream stream_;
    std::string record_;
    std::size_t records_ = 0;  // records taken in this pass, header included
    bool format_ready_ = false;
    std::optional<Format> format_;
    std::string format_problem_;
    std::optional<std::size_t> missing_of_five_;
    std::optional<std::size_t> missing_of_six_;
    std::vector<FormatField> fields_;
    std::string problem_;
};

/// Reads one pass; false when a record does not read.
bool read_pass(ReflectionFile& file, bool with_phase, const std::function<void(const Reflection&)>& take) {
    // A header cut short counts as a pass with no reflection, not as a reading error.
    if (!file.start_pass()) return true;
    Reflection reflection;
    // Runs until the file ends between reflections or a record fails; each reflection goes to take
    // in file order, so both passes see the same sequence.
    for (;;) {
        switch (file.next(with_phase, reflection)) {
            case ReflectionFile::Status::end:
                return true;
            case ReflectionFile::Status::unreadable:
                return false;
            case ReflectionFile::Status::reflection:
                take(reflection);
                break;
        }
    }
}

/// The settings of the crystal being read.
struct CrystalSettings {
    // Holds references into the crystal's record, so it must not outlive the crystal it was built
    // from.
    const std::string& file;
    const std::string& format;
    real power;
    real sigcut;
    real fmin;
    real fmax;
};

/// The record format and exponent a reading works with: a file of kind H is read with the
/// intensity format and exponent 1.
struct WorkingFormat {
    std::string text;
    real power;
    bool intensities;
};

WorkingFormat working_format(const CrystalSettings& settings) {
    // Only the field's first character is tested, so a blank before the 'H' does not select the
    // intensity format; such a file is read with exponent 1 whatever power was set.
    if (!settings.format.empty() && settings.format[0] == 'H') {
        return {text_field(intensity_format), 1.0f, true};
    }
    return {settings.format, settings.power, false};
}

// The enumerators follow the order of the filter's tests; only the first test that fails is
// recorded.
enum class Rejection { none, resolution, sigma, low, high };

/// The four tests of a record, in order.
struct Filter {
    real smin;
    real smax;
    real sigcut;
    real fmin;
    real fmax;

    Rejection test(real s, real f, real sigma) const {
        // s is 1/d**2, so the low limit comes from dmax; with dmax 10 and dmin 2, s must lie in
        // 0.01..0.25, and a reflection at d = 1.5 (s about 0.44) is rejected.
        if (s < smin || s > smax) return Rejection::resolution;
        // A sigma of zero or less skips this test, which also avoids dividing by it; with F 3,
        // sigma 2 and sigcut 2, F/sigma is 1.5 and the reflection is rejected.
        if (sigma > 0 && f / sigma < sigcut) return Rejection::sigma;
        if (f < fmin) return Rejection::low;
        // An fmax of zero or less turns the upper limit off.
        if (fmax > 0 && f > fmax) return Rejection::high;
        return Rejection::none;
    }
};

// Always takes the resolution range from crystal A, even when B or C is read; the other limits
// come from the crystal being read.
Filter make_filter(const acryst& a, const CrystalSettings& settings) {
    return {1.0f / (a.dmax * a.dmax), 1.0f / (a.dmin * a.dmin), settings.sigcut, settings.fmin,
            settings.fmax};
}

struct Counts {
    int read = 0;
    int resolution = 0;
    int sigma = 0;
    int low = 0;
    int high = 0;
    int available = 0;

    // Every call adds one to read and to exactly one other count, so read equals the sum of the
    // rest.
    void count(Rejection why) {
        read += 1;
        switch (why) {
            case Rejection::resolution:
                resolution += 1;
                break;
            case Rejection::sigma:
                sigma += 1;
                break;
            case Rejection::low:
                low += 1;
                break;
            case Rejection::high:
                high += 1;
                break;
            case Rejection::none:
                available += 1;
                break;
        }
    }
};

/// The counting lines of the summary, common to the three readers.
void write_counts(std::ostream& print, const Counts& counts, const acryst& a,
                  const CrystalSettings& settings) {
    // The formats are built on first use and shared by all three readers.
    static const Format after("(5x, 'After Reading Through the Reflection File --', //)");
    static const Format total("(9x, i9, ' reflections total were read in')");
    static const Format resolution(
        "(9x, i9, ' reflections were rejected for being outside ', "
        "'the resolution range ', f5.2, ' -', f5.2, ' Angstroms')");
    static const Format sigma(
        "(9x, i9, ' reflections were rejected for F(input) < ', f5.2, ' * Sigma(input)')");
    static const Format low("(9x, i9, ' reflections were rejected for F(input) < ', f8.2)");
    static const Format high("(9x, i9, ' reflections were rejected for F(input) > ', f8.2)");
    after.write(print);
    total.write(print, {counts.read});
    // The resolution range printed is crystal A's, matching the filter.
    resolution.write(print, {counts.resolution, a.dmax, a.dmin});
    sigma.write(print, {counts.sigma, settings.sigcut});
    low.write(print, {counts.low, settings.fmin});
    // Only printed when the upper limit is on, as in the filter.
    if (settings.fmax > 0) high.write(print, {counts.high, settings.fmax});
}

void write_available(std::ostream& print, int available) {
    static const Format f(
        "(/, 9x, i9, ' reflections are available for calculation ', "
        "'after all the above rejections')");
    f.write(print, {available});
}

// std::pow of a negative F with a non-integral exponent gives NaN, which fails every comparison
// later made with it.
real power_of(real f, real p) {
    return std::pow(f, p);
}

// The box must start with high values in [0] and low ones in [1]; the first index widened then
// sets both bounds.
void widen(std::array<std::array<int, 3>, 2>& hklmm, const Hkl& hkl) {
    for (std::size_t i = 0; i < 3; ++i) {
        hklmm[0][i] = std::min(hklmm[0][i], hkl[i]);
        hklmm[1][i] = std::max(hklmm[1][i], hkl[i]);
    }
}

/// The lines of a fatal end, with the line that says what did not read (when there is one)
/// before " PROGRAM ABORT".
std::vector<std::string> with_problem(const std::string& message, const Format& problem_line,
                                      const std::string& problem) {
    std::vector<std::string> lines = split_lines(message);
    // Only the first line of the rendered problem line is kept, inserted before the message's last
    // line, " PROGRAM ABORT".
    if (!problem.empty()) lines.insert(lines.end() - 1, split_lines(problem_line.render({problem})).front());
    return lines;
}

/// The fatal ends of fobsin; `problem` says what did not read.
[[noreturn]] void fobsin_file_error(const char* what, const char* letter, const std::string& file,
                                    const std::string& problem = {}) {
    // `what` carries its own trailing blank ("opening ", "reading ") because the 2a edit joins it
    // directly to the crystal letter.
    static const Format f(
        "(/, ' FOBSIN> *Fatal* ', 'Error ', 2a, ' crystal ', 'reflection file ', a, /, "
        "' PROGRAM ABORT')");
    static const Format problem_line("(' FOBSIN> ', a)");
    raise_fatal(FatalKind::terminate, with_problem(f.render({what, letter, file}), problem_line, problem));
}

}  // namespace

void fobsin(int crystal, acryst& a, bcryst& b, dshell& shells, memory& work, const celdim& cells,
            const spgcym& symmetry, const LargeTermSettings& settings, const std::string& title,
            std::ostream& print, std::ostream& terminal) {
    // Crystal 1 is A; any other value reads B, and icr picks the matching cell for gtresl.
    const bool is_a = crystal == 1;
    const int icr = is_a ? 1 : 2;
    const char* letter = is_a ? "A" : "B";
    const CrystalSettings own = is_a ? CrystalSettings{a.file, a.format, a.power, a.sigcut, a.fmin, a.fmax}
                                     : CrystalSettings{b.file, b.format, b.power, b.sigcut, b.fmin, b.fmax};
    const WorkingFormat working = working_format(own);
    // For crystal B a file of intensities resets the stored power to 1; crystal A's stored power
    // is left as set.
    if (working.intensities && !is_a) b.power = 1.0f;
    real p = working.power;

    shells.shnref.fill(0);
    shells.shavgi.fill(0.0f);
    // Sentinels chosen so the first kept reflection sets both bounds of every index.
    a.hklmm = {{{999, 999, 999}, {-999, -999, -999}}};

    ReflectionFile file(own.file, working.text, working.intensities);
    if (!file.open()) fobsin_file_error("opening ", letter, own.file);
    const Filter filter = make_filter(a, own);

    Counts counts;
    // The first pass reads no phases; it counts every reflection and widens the box only with
    // those the filter keeps.
    const bool first_pass_read = read_pass(file, false, [&](const Reflection& r) {
        const Rejection why = filter.test(gtresl(r.hkl[0], r.hkl[1], r.hkl[2], icr, cells), r.f, r.sigma);
        counts.count(why);
        if (why == Rejection::none) widen(a.hklmm, r.hkl);
    });
    // raise_fatal does not return, so a failed pass never reaches the summary.
    if (!first_pass_read) fobsin_file_error("reading ", letter, own.file, file.problem());

    nupage(print, title);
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
    write_available(print, counts.available);
    cmplet(counts.available, icr, a, cells, symmetry, print);
    static const Format count_line("(' FOBSIN> ', 'Number of ', a, ' crystal reflections ', i8)");
    count_line.write(terminal, {letter, counts.available});
    // The summary is printed before the fatal end, so the counts explaining an empty reading are
    // already on the page.
    if (counts.available == 0) {
        static const Format f(
            "(/, ' FOBSIN> *Fatal* ', 'No reflections available for ', 'crystal ', a, /, "
            "' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines(f.render({letter})));
    }
    // Tested before anything is stored.
    static const Format too_many(
        "(/, ' FOBSIN> *Fatal* ', 'Number of reflections exceeds ', 'the maximum [', i9, "
        "']', /, ' PROGRAM ABORT')");
    // Checked after the first pass and before the list is allocated or filled.
    if (counts.available > MAXREF) raise_fatal(FatalKind::terminate, split_lines(too_many.render({MAXREF})));
    static const Format ranges("(19x, 'Minimum and Maximum H, K, L indices ', 3i4, 2x, 3i4)");
    ranges.write(print,
                 {a.hklmm[0][0], a.hklmm[0][1], a.hklmm[0][2], a.hklmm[1][0], a.hklmm[1][1], a.hklmm[1][2]});
    static const Format formula(
        "(//, 5x, 'Intensity data for crystal ', a, ' is ', "
        "'calculated as Ihkl = Fhkl(input) **', f5.2)");
    // The exponent printed is the one before halving, so a phased reading prints p while storing
    // F**(p/2).
    formula.write(print, {letter, p});

    allocate_a_list(work);
    a.nref = 0;
    // Example: power 2 in a phased reading stores F**1.
    if (settings.phased) p /= 2.0f;
    // The same filter is applied again, so the second pass keeps the reflections counted in the
    // first, in file order, now with phases when phased.
    const bool second_pass_read = read_pass(file, settings.phased, [&](const Reflection& r) {
        if (filter.test(gtresl(r.hkl[0], r.hkl[1], r.hkl[2], icr, cells), r.f, r.sigma) != Rejection::none)
            return;
        // The file may have grown since the first pass: the limit holds for every entry.
        if (a.nref >= MAXREF) raise_fatal(FatalKind::terminate, split_lines(too_many.render({MAXREF})));
        const auto slot = static_cast<std::size_t>(a.nref);
        // A reflection of negative l is stored as its Friedel mate, with the phase negated.
        work.apack[slot] = pakhkl(r.hkl);
        work.aint[slot] = power_of(r.f, p);
        if (settings.phased) work.aphase[slot] = r.hkl[2] < 0 ? -r.phase : r.phase;
        a.nref += 1;
    });
    if (!second_pass_read) fobsin_file_error("reading ", letter, own.file, file.problem());

    ShellSums sums;
    // Each stored index is unpacked to recompute its resolution, which places its intensity in a
    // shell.
    for (std::size_t i = 0; i < static_cast<std::size_t>(a.nref); ++i) {
        const Hkl hkl = unpack_hkl(work.apack[i]);
        sums.add(shell_index(shells, gtresl(hkl[0], hkl[1], hkl[2], icr, cells)), work.aint[i]);
    }
    const ShellTable table = shell_statistics(sums, shells.nshell);
    // Copies every one of the MAXSHL entries, not just the nshell in use.
    for (std::size_t j = 0; j < static_cast<std::size_t>(MAXSHL); ++j) {
        shells.shnref[j] = table.count[j];
        shells.shavgi[j] = table.mean[j];
    }
    a.avgint = table.overall_mean;
    write_shell_table(print, shells, table, ShellHeading::reflections);

    // The fast setting goes straight on to gtnbig on a new page, with crystal 1's cell.
    if (settings.fast) {
        nupage(print, title);
        gtnbig(icr, a, b, work, shells, cells, settings, print, terminal);
    }
}

namespace {

/// What bobsin and cobsin share; `is_b` selects crystal B's texts, list and phases.
struct LargeTermReading {
    bool is_b;
    const acryst& a;
    const CrystalSettings& own;
    // A pointer to the crystal's stored power, which a file of intensities resets to 1.
    real* stored_power;  // the crystal's power, set to 1 for a file of intensities
    int& nbig;
    real& avgint;
};

// Picks the BOBSIN or COBSIN texts; `what` here has no trailing blank, since the format puts one
// after it.
[[noreturn]] void large_term_file_error(bool is_b, const char* what, const std::string& file,
                                        const std::string& problem = {}) {
    static const Format fb(
        "(/, ' BOBSIN> *Fatal* ', 'Error ', a, ' reflection file ', a, /, ' PROGRAM ABORT')");
    static const Format fc(
        "(/, ' COBSIN> *Fatal* ', 'Error ', a, ' reflection file ', a, /, ' PROGRAM ABORT')");
    static const Format problem_b("(' BOBSIN> ', a)");
    static const Format problem_c("(' COBSIN> ', a)");
    raise_fatal(FatalKind::terminate,
                with_problem((is_b ? fb : fc).render({what, file}), is_b ? problem_b : problem_c, problem));
}

// Called with nbig + 1 when the list is full, or with 0 when no large term was kept.
[[noreturn]] void large_term_count_error(bool is_b, int count) {
    static const Format fb(
        "(/, ' BOBSIN> *Fatal* ', 'NBIG [', i9, '] is zero or ', 'greater ', 'than MAXBIG [', i9, "
        "']', /, ' PROGRAM ABORT')");
    static const Format fc(
        "(/, ' COBSIN> *Fatal* ', 'nbigc [', i9, '] is zero or ', 'greater ', 'than MAXBIG [', "
        "i9, ']', /, ' PROGRAM ABORT')");
    raise_fatal(FatalKind::terminate, split_lines((is_b ? fb : fc).render({count, MAXBIG})));
}

void read_large_terms(const LargeTermReading& reading, std::array<std::array<int, 3>, 2>* hklmm, memory& work,
                      const dshell& shells, const celdim& cells, const spgcym& symmetry,
                      const LargeTermSettings& settings, const std::string& title, std::ostream& print,
                      std::ostream& terminal) {
    const bool is_b = reading.is_b;
    // icr selects crystal B's cell (2) or crystal C's (3) for gtresl.
    const int icr = is_b ? 2 : 3;
    // Only crystal B is ever read with phases.
    const bool phased = is_b && settings.phased;
    const LargeTermList list = is_b ? LargeTermList::b : LargeTermList::c;
    const WorkingFormat working = working_format(reading.own);
    // Unlike fobsin, the stored power is reset for both crystals read here.
    if (working.intensities) *reading.stored_power = 1.0f;
    real p = working.power;

    if (is_b) {
        allocate_b_list(work);
    } else {
        allocate_c_list(work);
        // Refilled on every call because the list is allocated only once; unused slots must hold
        // the empty marker.
        std::fill(work.cint.begin(), work.cint.end(), empty_large_term);
    }
    // Only crystal B passes a box, and resetting it overwrites the box fobsin filled for crystal
    // A.
    if (hklmm != nullptr) *hklmm = {{{9999, 9999, 9999}, {-999, -999, -999}}};
    ShellSums sums;

    ReflectionFile file(reading.own.file, working.text, working.intensities);
    if (!file.open()) large_term_file_error(is_b, "opening", reading.own.file);
    const Filter filter = make_filter(reading.a, reading.own);
    // Halved before the first pass, so the shell means and the intensities compared with them use
    // the same exponent.
    if (phased) p /= 2.0f;

    Counts counts;
    const bool first_pass_read = read_pass(file, false, [&](const Reflection& r) {
        const real s = gtresl(r.hkl[0], r.hkl[1], r.hkl[2], icr, cells);
        const Rejection why = filter.test(s, r.f, r.sigma);
        counts.count(why);
        // Sums F**p per shell over the kept reflections; these means set the large-term cut in the
        // second pass.
        if (why == Rejection::none) sums.add(shell_index(shells, s), power_of(r.f, p));
    });
    if (!first_pass_read) large_term_file_error(is_b, "reading", reading.own.file, file.problem());

    nupage(print, title);
    static const Format heading_b("(5x, 'Reading Reflection Data for Crystal B ', //)");
    static const Format heading_c("(5x, 'Reading Reflection Data for Crystal C ', //)");
    static const Format source_phased(
        "(10x, 'Reading from reflection file      -- ', a, //, 10x, "
        "'Reading format (h, k, l, F, sig, phi)  -- ', a, //)");
    static const Format source(
        "(10x, 'Reading from reflection file      -- ', a, //, 10x, "
        "'Reading format (h, k, l, F, sig)  -- ', a, //)");
    (is_b ? heading_b : heading_c).write(print);
    if (phased) {
        source_phased.write(print, {reading.own.file, reading.own.format});
    } else {
        source.write(print, {reading.own.file, working.text});
    }
    write_counts(print, counts, reading.a, reading.own);
    // Unlike fobsin, the fatal end comes before the line of available reflections is printed.
    if (counts.available == 0) {
        static const Format fb(
            "(/, ' BOBSIN> *Fatal* ', 'No reflections available from ', 'crystal B', /, "
            "' PROGRAM ABORT')");
        static const Format fc(
            "(/, ' COBSIN> *Fatal* ', 'No reflections available from ', 'crystal C', /, "
            "' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines((is_b ? fb : fc).render()));
    }
    write_available(print, counts.available);
    static const Format count_b("(' BOBSIN> ', 'Number of B crystal reflections ', i8)");
    static const Format count_c("(' COBSIN> ', 'Number of C crystal reflections ', i8)");
    (is_b ? count_b : count_c).write(terminal, {counts.available});
    cmplet(counts.available, icr, reading.a, cells, symmetry, print);

    // The shell means of F**p over all available reflections decide the large terms.
    const ShellTable means = shell_statistics(sums, shells.nshell);
    // The list restarts empty; it is filled only by the second pass.
    reading.nbig = 0;
    static const Format formula_b(
        "(/, 5x, 'Intensity of crystal B is calculated as ', ' Ihkl = Fhkl(input) ** ', "
        "f4.2)");
    static const Format formula_c(
        "(/, 5x, 'Intensity of crystal C is calculated as ', ' Ihkl = Fhkl(input) ** ', "
        "f4.2)");
    (is_b ? formula_b : formula_c).write(print, {phased ? 2.0f * p : p});
    static const Format criterion_b(
        "(/, 5x, 'Reflections with I > ', f5.2, ' * I(average) ', "
        "'will be saved as the large terms for crystal B')");
    static const Format criterion_c(
        "(/, 5x, 'Reflections with I > ', f5.2, ' * I(average) ', "
        "'will be saved as the large terms for crystal C')");
    (is_b ? criterion_b : criterion_c).write(print, {settings.bigcut});

    std::vector<Hkl>& indices = is_b ? work.bhkl : work.chkl;
    std::vector<real>& values = is_b ? work.bint : work.cint;
    // Only reflections passing the same filter as in the first pass are looked at, so each is
    // compared against means built from the same set.
    const bool second_pass_read = read_pass(file, phased, [&](const Reflection& r) {
        const real s = gtresl(r.hkl[0], r.hkl[1], r.hkl[2], icr, cells);
        if (filter.test(s, r.f, r.sigma) != Rejection::none) return;
        Hkl hkl = r.hkl;
        real phase = r.phase;
        // Example: (1, 2, -3) with phase 40 is stored as (-1, -2, 3) with phase -40.
        if (hkl[2] < 0) {
            hkl = {-hkl[0], -hkl[1], -hkl[2]};
            phase = -phase;
        }
        const real intensity = power_of(r.f, p);
        // The test is strict and a NaN intensity never passes; with bigcut 2 and a shell mean of
        // 100, only intensities above 200 are kept.
        if (!(intensity > settings.bigcut * means.mean[static_cast<std::size_t>(shell_index(shells, s))]))
            return;
        // The list is full: the fatal count names the term that would not fit.
        if (reading.nbig >= MAXBIG) large_term_count_error(is_b, reading.nbig + 1);
        // Appended in file order here and put in descending order after the pass, which gives
        // the list that inserting the terms one by one would give.
        const auto slot = static_cast<std::size_t>(reading.nbig);
        reading.nbig += 1;
        // The box is widened with the flipped index, so it spans only the stored large terms.
        if (hklmm != nullptr) widen(*hklmm, hkl);
        indices[slot] = hkl;
        values[slot] = intensity;
        if (phased) work.bphase[slot] = phase;
    });
    if (!second_pass_read) large_term_file_error(is_b, "reading", reading.own.file, file.problem());
    // The terms are ordered before the shell statistics and the index ranges below read the list.
    order_large_terms(work, list, reading.nbig, phased);

    // No reflection exceeded the cut: fatal, reported as a count of zero.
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
        .write(print, {100.0f * static_cast<real>(reading.nbig) / static_cast<real>(counts.available)});

    ShellSums large;
    // These statistics cover the large terms only; their overall mean becomes the crystal's
    // avgint.
    for (std::size_t i = 0; i < static_cast<std::size_t>(reading.nbig); ++i) {
        large.add(shell_index(shells, gtresl(indices[i][0], indices[i][1], indices[i][2], icr, cells)),
                  values[i]);
    }
    const ShellTable table = shell_statistics(large, shells.nshell);
    reading.avgint = table.overall_mean;
    write_shell_table(print, shells, table, ShellHeading::large_terms);
    // Only crystal B's reading has a box to print.
    if (hklmm != nullptr) {
        static const Format ranges("(/, 12x, 'Minimum and maximum indices ', 3(2i4, 4x), /)");
        const auto& m = *hklmm;
        ranges.write(print, {m[0][0], m[1][0], m[0][1], m[1][1], m[0][2], m[1][2]});
    }
}

}  // namespace

void bobsin(acryst& a, bcryst& b, memory& work, const dshell& shells, const celdim& cells,
            const spgcym& symmetry, const LargeTermSettings& settings, const std::string& title,
            std::ostream& print, std::ostream& terminal) {
    const CrystalSettings own{b.file, b.format, b.power, b.sigcut, b.fmin, b.fmax};
    // Crystal A's index box is passed, so reading B's large terms replaces it with B's index
    // ranges.
    read_large_terms({true, a, own, &b.power, b.nbig, b.avgint}, &a.hklmm, work, shells, cells, symmetry,
                     settings, title, print, terminal);
}

void cobsin(const acryst& a, ccryst& c, memory& work, const dshell& shells, const celdim& cells,
            const spgcym& symmetry, const LargeTermSettings& settings, const std::string& title,
            std::ostream& print, std::ostream& terminal) {
    const CrystalSettings own{c.file, c.format, c.power, c.sigcut, c.fmin, c.fmax};
    // No box is passed, so crystal C's index ranges are neither kept nor printed.
    read_large_terms({false, a, own, &c.power, c.nbig, c.avgint}, nullptr, work, shells, cells, symmetry,
                     settings, title, print, terminal);
}

}  // namespace foundations
