// The inputs of the rotation-function-driven search besides the map: the peak file (its header's
// settings and its orientations, and rfpkin's listing of it) and the file of refined models, read
// model by model.
#include "zu/searches/rotation_search.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <ostream>
#include <variant>

#include "foundations/numerics/matrix.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/cut_records.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/commands/command_words.hpp"
#include "zu/searches/fourier_translation.hpp"
#include "zu/models/model_files.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/packing/packing.hpp"
#include "zu/state/print_file.hpp"
#include "zu/searches/rotation_search_parts.hpp"
#include "zu/maps/rotation_map.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/structure_factors/structure_factors.hpp"

namespace zu {

using foundations::FatalKind;
using foundations::Format;
using foundations::FormatValue;
using namespace rotation_search_parts;

namespace rotation_search_parts {

std::string trimmed(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

/// rfpkin's listing of the peak file read.
void list_peak_file(State& state, const PeakFile& file) {
    nupage(state);
    std::ostream& print = print_unit(state);
    const int count = static_cast<int>(file.orientations.size());
    static const Format head(
        "(/,5x,'Input rotation function peaks will be used --',//,10x,'Reading the peaks from file ',a,//,//,10x,"
        "'Total number of peaks found in file ',i4)");
    head.write(print, {trimmed(state.tfrftf.rf_file), count});
    static const Format terminal_count("(' RFPKIN> ','Number of RF peaks for TF',i4)");
    terminal_count.write(state.terminal, {count});
    static const Format first("(/,10x,'Listing of the first ',i2,' peaks',//)");
    first.write(print, {std::min(count, 10)});
    static const Format line("(15x,i3,3x,3f9.2)");
    for (int i = 0; i < std::min(count, 10); ++i) {
        const auto& a = file.orientations[static_cast<std::size_t>(i)];
        line.write(print, {i + 1, a[0], a[1], a[2]});
    }
    static const Format angles("(/,10x,'The angles are ',a,', with convention ',a)");
    const angtip& conventions = state.angtip;
    if (conventions.srchty == "E") {
        angles.write(print, {"Eulerian", conventions.eulcon});
    } else {
        angles.write(print, {"Polar", conventions.polcon});
    }
    static const Format orthogonalisation("(/,10x,'The orthogonalization convention ',a)");
    orthogonalisation.write(print, {conventions.orthcd});
}

}  // namespace rotation_search_parts

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string upper_left(std::string text, std::size_t width) {
    text = upper(std::move(text));
    const auto first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first);
    text.resize(width, ' ');
    return text;
}

/// The centre of gravity (fractions) of a list of atoms.
Fractional centre_of(const std::vector<Atom>& atoms) {
    std::array<double, 3> sum{};
    for (const Atom& atom : atoms)
        for (std::size_t k = 0; k < 3; ++k) sum[k] += atom.xyz[k];
    Fractional c{};
    if (!atoms.empty())
        for (std::size_t k = 0; k < 3; ++k) c[k] = static_cast<real>(sum[k] / static_cast<double>(atoms.size()));
    return c;
}

}  // namespace

namespace {

/// Whether a word of the peak file may begin a number (a digit, a sign or a decimal point).
bool starts_like_number(std::string_view word) {
    return !word.empty() && std::string_view("0123456789+-.").find(word.front()) != std::string_view::npos;
}

/// The end of a run whose peak file's last line, record `record`, holds only white space and no
/// line end.
[[noreturn]] void white_space_peak_file(State& state, std::size_t record) {
    static const Format message(
        "(' RFPKIN> *Fatal* ','Error reading the RF peak file ',a,/,' RFPKIN> ',a,/,' PROGRAM ABORT')");
    fatal(message, {trimmed(state.tfrftf.rf_file), foundations::describe_white_space_line(record)});
}

/// The end of a run whose peak file's last line, without its line end, may have been cut short:
/// `problem` says where, the next line how to mend it.
[[noreturn]] void cut_peak_file(State& state, const std::string& problem) {
    static const Format message(
        "(' RFPKIN> *Fatal* ','Error reading the RF peak file ',a,/,' RFPKIN> ',a,/,"
        "' RFPKIN> ','End the last line if the file is whole; copy the file again if it was cut',/,"
        "' PROGRAM ABORT')");
    fatal(message, {trimmed(state.tfrftf.rf_file), problem});
}

/// The end of a run whose peak file holds an angle that does not read (a letter, a NUL byte, a
/// value beyond single precision): angle `k` of file record `record`.
[[noreturn]] void unreadable_angle(State& state, std::size_t record, int k, std::string_view word) {
    static const Format message(
        "(' RFPKIN> *Fatal* ','Error reading the RF peak file ',a,/,' RFPKIN> ',a,/,"
        "' RFPKIN> ','Mend the record and run the job again',/,' PROGRAM ABORT')");
    std::string problem = "Record " + std::to_string(record) + ": angle " + std::to_string(k) + ", \"";
    problem.append(word).append("\"");
    problem += foundations::is_beyond_single_precision(word)
                   ? ": the value is beyond single precision"
                   : ", does not read as a number (digits, a sign, a decimal point and an exponent E only)";
    fatal(message, {trimmed(state.tfrftf.rf_file), problem});
}

}  // namespace

PeakFile read_peak_file(State& state, std::istream& file) {
    PeakFile result;
    foundations::parsin words;
    const foundations::ParserOptions options{foundations::CommandVariant::translation, nullptr, nullptr};
    std::string line;
    angtip& conventions = state.angtip;
    bool stopped = false;
    std::size_t record = 0;
    bool ended = true;
    while (foundations::read_line(file, line, ended)) {
        ++record;
        if (foundations::is_white_space_last_line(line, ended)) white_space_peak_file(state, record);
        line = foundations::as_command_line(line);
        foundations::parser(line, line, -foundations::max_line_columns, words, options);
        if (words.nword < 1 || foundations::word_length(words, 1) < 4) continue;
        const std::string first(foundations::word_text(line, words, 1).substr(0, 4));
        if (first == "0000") continue;
        if (first == "STOP") {
            stopped = true;
            break;
        }
        const std::string second = words.nword >= 2 ? std::string(foundations::word_text(line, words, 2)) : std::string();
        if (first == "EULE" && second.size() == 3) {
            conventions.eulcon = second;
        } else if (first == "ORTH" && second.size() == 5) {
            conventions.orthcd = second;
        } else if (first == "POLA" && second.size() == 3) {
            conventions.polcon = second;
        } else if (first == "SANG" && !second.empty()) {
            conventions.srchty = second.substr(0, 1);
        }
    }
    if (!stopped) {
        // The orientations follow the header's STOP line: without it there is no list to read.
        static const Format message(
            "(' RFPKIN> *Fatal* ','Error reading the RF peak file ',a,/,' RFPKIN> ','The file has no STOP line: ',"
            "'the orientations follow a line STOP that ends the header',/,' RFPKIN> ','Put a line STOP after the ',"
            "'header lines (EULE, ORTH, POLA, SANG) and before the first orientation',/,' PROGRAM ABORT')");
        fatal(message, {trimmed(state.tfrftf.rf_file)});
    }
    while (foundations::read_line(file, line, ended)) {
        ++record;
        if (foundations::is_white_space_last_line(line, ended)) white_space_peak_file(state, record);
        const std::size_t length = line.size();
        line = foundations::as_command_line(line);
        foundations::parser(line, line, -foundations::max_line_columns, words, options);
        const bool within_columns = length <= static_cast<std::size_t>(foundations::max_line_columns);
        // A last line without its line end of one or two numbers is an orientation the end of the
        // file cut inside its first or second angle ("10.00  40" of "10.00  40.00 110.00").
        if (!ended && within_columns && (words.nword == 1 || words.nword == 2) &&
            starts_like_number(foundations::word_text(line, words, 1)) &&
            (words.nword == 1 || starts_like_number(foundations::word_text(line, words, 2)))) {
            cut_peak_file(state, "Record " + std::to_string(record) + ": the file ends at column " +
                                     std::to_string(length) + ", without a line end, after " +
                                     std::to_string(words.nword) + " of the 3 angles: the line is cut short");
        }
        if (words.nword < 3) continue;
        if (foundations::word_text(line, words, 1).substr(0, 4) == "COMM") continue;
        // A last line without its line end whose third angle runs to the end of its text may have
        // lost the angle's last digits (a file cut short): "120.00  40.00 3" is not read as kappa 3.
        // Words carry no columns, so a whole angle there cannot be told from a cut one: the line
        // must end, or something (a blank, a fourth word) must follow the angle.
        const int third_ends = words.wbound[2][1];
        if (!ended && words.nword == 3 && within_columns && static_cast<std::size_t>(third_ends) == length) {
            cut_peak_file(state, "Record " + std::to_string(record) + ": the file ends at column " +
                                     std::to_string(length) +
                                     ", in or right after the third angle, without a line end: the angle may be "
                                     "cut short");
        }
        if (static_cast<int>(result.orientations.size()) >= max_solutions) {
            static const Format warning("(' RFPKIN> *Warning* ','Too many RF peaks, skipping...')");
            warning.write(state.terminal);
            result.too_many = true;
            break;
        }
        std::array<real, 3> angles{};
        for (int k = 0; k < 3; ++k) {
            const std::string_view word = foundations::word_text(line, words, k + 1);
            // Read as the calculator reads, which warns where the others end the run, so that an
            // angle that does not read ends it naming the file and the record.
            std::ostringstream refused;
            const foundations::NumberReaderOptions reader{foundations::CommandVariant::calculator,
                                                          &refused};
            foundations::rrread(word, static_cast<int>(word.size()), angles[static_cast<std::size_t>(k)],
                                reader);
            if (!refused.str().empty()) unreadable_angle(state, record, k + 1, word);
        }
        result.orientations.push_back(angles);
    }
    return result;
}

namespace {

/// The record names of atoms.
constexpr std::array<std::string_view, 2> atom_record_names{"ATOM", "HETATM"};

/// The lengths of the character items of a PDB atom record as the models file's format reads them.
constexpr std::array<std::size_t, 7> pdb_texts{4, 4, 1, 4, 1, 4, 1};

/// True when `line` opens with `word` (capitals), in capitals or not.
bool opens_with(std::string_view line, std::string_view word) {
    if (line.size() < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(line[k])) != word[k]) return false;
    return true;
}

/// True when `line` reads in `format` and holds an atom the search takes (not a hydrogen); its
/// fields are then in `fields`. A line that does not read is noted in `skipped` as file record
/// `record`.
bool reads_model_atom(const Format& format, std::string_view line, std::vector<foundations::FormatField>& fields,
                      std::size_t record, foundations::SkippedAtomRecords& skipped) {
    if (const auto status = format.try_read_record(line, 13, fields, pdb_texts); !status.is_read()) {
        skipped.note(record, status);
        return false;
    }
    const auto* name = std::get_if<std::string>(&fields[2]);
    const std::string raw = upper(name ? *name : std::string());
    return !(raw.rfind("H", 0) == 0 || raw.rfind(" H", 0) == 0);
}

}  // namespace

namespace rotation_search_parts {

RefinedModelReader::RefinedModelReader(const State& state, std::istream& file)
    : file_(file),
      format_(trimmed(state.corman.pdbfmt)),
      file_name_(trimmed(state.tfrftf.rf_file)),
      places_(format_.find_read_places(13, pdb_texts)) {}

bool RefinedModelReader::next(RefinedModelText& text) {
    text.records.clear();
    text.count = 0;
    text.numbers.clear();
    if (finished_) return false;
    // Room for a model as long as the longest so far, at once.
    text.records.reserve(longest_model_);
    // Until a model holds an atom each record is read at once, since an END or a REMARK closes only
    // a model holding one; after that the records are kept as they are and read where the model is
    // searched, unless there are too many to be sure of the atom limit: then each one is read.
    bool holds_atom = false;
    bool each_read = false;
    int model_records = 0;  // MODEL records among the records of this model
    std::optional<double> serial_before;  // the serial number of the model's atom record before
    std::vector<foundations::FormatField> fields;
    // Keeps only the records that hold atoms; false when they are more than allowed.
    const auto keep_atoms_only = [&]() {
        std::string kept;
        std::size_t count = 0;
        for (std::size_t at = 0, held = 0; at < text.records.size(); ++held) {
            const std::size_t end = text.records.find('\n', at);
            const std::string_view line(text.records.data() + at, end - at);
            if (reads_model_atom(format_, line, fields, text.numbers[held], read_.skipped)) {
                kept.append(line).push_back('\n');
                text.numbers[count] = text.numbers[held];
                ++count;
            }
            at = end + 1;
        }
        text.records = std::move(kept);
        text.count = count;
        text.numbers.resize(count);
        return count <= static_cast<std::size_t>(max_model_atoms);
    };
    // The end of a model: true when it is to be searched.
    const auto close_model = [&]() {
        if (read_.models >= max_solutions) {
            read_.too_many_models = true;
            finished_ = true;
            return false;
        }
        ++read_.models;
        longest_model_ = std::max(longest_model_, text.records.size());
        if (model_records > 1 && read_.joined_models == 0) {
            read_.joined_models = model_records;
            read_.joined_model = read_.models;
        }
        return true;
    };
    std::string line;
    bool ended = true;
    foundations::ReadRecords taken;
    while (foundations::read_line(file_, line, ended)) {
        ++records_;
        if (const auto problem = foundations::find_cut_record_name(line, ended, records_, atom_record_names)) {
            finished_ = true;
            coordinate_reading_error(file_name_, *problem, "RFPCTF");
        }
        // Only the last line's counts: an earlier one is passed over as a line of another kind.
        const auto name_start = foundations::find_record_name_start(line, atom_record_names);
        read_.name_start = name_start ? std::string(*name_start) : std::string();
        read_.name_start_line = name_start ? line : std::string();
        read_.name_start_record = records_;
        read_.white_space_record = foundations::is_white_space_last_line(line, ended) ? records_ : 0;
        if (line.size() == 5 ? opens_with(line, "MODEL") : opens_with(line, "MODEL ")) ++model_records;
        // TER closes a model; so does END, which ends a PDB entry (two files joined are two
        // models), and a REMARK, after atoms.
        const bool ter = line.size() == 3 ? opens_with(line, "TER") : opens_with(line, "TER ");
        const bool end = line.size() == 3 ? opens_with(line, "END") : opens_with(line, "END ");
        if (ter || (holds_atom && (end || opens_with(line, "REMA")))) {
            if (holds_atom) return close_model();
            continue;
        }
        if (!opens_with(line, "ATOM") && !opens_with(line, "HETA")) continue;
        taken.start(records_);
        taken.take(line, ended);
        if (places_) {
            // The z coordinate is item 11 of the record.
            if (const auto problem = foundations::find_cut_atom_record(*places_, 10, taken)) {
                finished_ = true;
                coordinate_reading_error(file_name_, *problem, "RFPCTF");
            }
        }
        note_serial_restart(line, model_records, serial_before);
        if ((!holds_atom || each_read) && !reads_model_atom(format_, line, fields, records_, read_.skipped))
            continue;
        if (each_read && text.count >= static_cast<std::size_t>(max_model_atoms)) {
            read_.too_many_atoms = true;
            finished_ = true;
            return false;
        }
        taken.keep();
        text.records.append(line).push_back('\n');
        text.numbers.push_back(records_);
        ++text.count;
        holds_atom = true;
        if (!each_read && text.count > static_cast<std::size_t>(max_model_atoms)) {
            each_read = true;
            if (!keep_atoms_only()) {
                read_.too_many_atoms = true;
                finished_ = true;
                return false;
            }
        }
    }
    finished_ = true;
    return holds_atom && close_model();
}

void RefinedModelReader::note_serial_restart(std::string_view line, int model_records,
                                             std::optional<double>& serial_before) {
    // The serial number is item 2 of the record; one that does not read is passed over with it.
    double serial = 0.0;
    if (!places_ || places_->size() < 2 ||
        !foundations::read_numbers_at(line, std::span(&(*places_)[1].place, 1), std::span(&serial, 1)))
        return;
    // A model spanning MODEL records is said as such.
    if (serial_before && serial < *serial_before && read_.restarted_model == 0 && model_records <= 1) {
        read_.restarted_model = read_.models + 1;
        read_.restart_record = records_;
        read_.restart_serial = static_cast<long long>(serial);
        read_.serial_before = static_cast<long long>(*serial_before);
    }
    serial_before = serial;
}

RefinedModel refined_model_atoms(const State& state, const Format& format, const RefinedModelText& text) {
    RefinedModel model;
    refined_model_atoms(state, format, text, model);
    return model;
}

void refined_model_atoms(const State& state, const Format& format, const RefinedModelText& text,
                         RefinedModel& model) {
    const corman& settings = state.corman;
    model.atoms.clear();
    model.atoms.reserve(text.count);
    model.skipped = {};
    std::vector<foundations::FormatField> fields;
    const auto field_text = [&fields](std::size_t i) {
        const auto* s = std::get_if<std::string>(&fields[i]);
        return s ? *s : std::string();
    };
    const auto field_number = [&fields](std::size_t i) {
        if (const auto* v = std::get_if<long long>(&fields[i])) return static_cast<double>(*v);
        if (const auto* v = std::get_if<double>(&fields[i])) return *v;
        return 0.0;
    };
    const std::string file_name = trimmed(state.tfrftf.rf_file);
    for (std::size_t at = 0, held = 0; at < text.records.size(); ++held) {
        const std::size_t end = text.records.find('\n', at);
        const std::string_view line(text.records.data() + at, end - at);
        at = end + 1;
        if (!reads_model_atom(format, line, fields, held < text.numbers.size() ? text.numbers[held] : 0, model.skipped))
            continue;
        check_coordinates({field_number(8), field_number(9), field_number(10)}, file_name,
                          held < text.numbers.size() ? text.numbers[held] : 0, "RFPCTF");
        Atom& atom = model.atoms.emplace_back();
        atom.name = upper_left(field_text(2), 4);
        const std::string alternate = field_text(3);
        if (!alternate.empty() && alternate[0] != ' ') atom.name[3] = alternate[0];
        atom.residue = upper_left(field_text(4), 4);
        const std::string chain = field_text(5);
        atom.chain = chain.empty() ? ' ' : chain[0];
        atom.number = upper_left(field_text(6), 4);
        const std::string insertion = field_text(7);
        atom.icode = insertion.empty() ? ' ' : insertion[0];
        const Fractional orthogonal{static_cast<real>(field_number(8)), static_cast<real>(field_number(9)),
                                    static_cast<real>(field_number(10))};
        atom.xyz = times(state.celdim.cdeorth, orthogonal);
        real b = static_cast<real>(field_number(12));
        if (settings.bover > 0.0f) b = settings.bover;
        b += settings.bincr;
        if (b <= 0.0f) b = settings.bzero;
        atom.b = b;
        atom.type = scattering_type(state.attype, atom.name);
    }
    model.centre = centre_of(model.atoms);
}

}  // namespace rotation_search_parts

RefinedModelsRead read_refined_model_records(const State& state, std::istream& file,
                                             const std::function<void(RefinedModel&)>& search) {
    RefinedModelReader reader(state, file);
    RefinedModelText text;
    foundations::SkippedAtomRecords skipped;  // records of the models that do not read
    while (reader.next(text)) {
        RefinedModel model = refined_model_atoms(state, reader.format(), text);
        skipped.add(model.skipped);
        search(model);
    }
    RefinedModelsRead read = reader.end();
    read.skipped.add(skipped);
    return read;
}

void report_refined_models_end(State& state, const RefinedModelsRead& read) {
    if (read.too_many_atoms) {
        static const Format message(
            "(' RFPCTF> *Fatal* ','Number of atoms exceeded the ','maximum of',i6,/,' PROGRAM ABORT')");
        fatal(message, {max_model_atoms});
    }
    if (read.joined_models > 1) {
        // A refined model is the records up to the one that closes it: MODEL records inside it
        // are not models of their own.
        static const Format warning(
            "(' RFPCTF> *Warning* ','Refined model ',a,' of file ',a,"
            "' (the records up to its TER, END or REMARK) ','spans ',a,"
            "' MODEL records: their atoms are read as one molecule',/,' RFPCTF> ',"
            "'Put a TER after the atoms of each MODEL to search each one as a model of its own')");
        warning.write(state.terminal, {std::to_string(read.joined_model), trimmed(state.tfrftf.rf_file),
                                       std::to_string(read.joined_models)});
    }
    if (read.restarted_model > 0) {
        // Two files of atom records joined (zu's COOR OU writes no TER) make one model: its
        // serial numbers start again where the second begins.
        static const Format warning(
            "(' RFPCTF> *Warning* ','Refined model ',a,' of file ',a,"
            "' (the records up to its TER, END or REMARK): ','its atom serial numbers start again at record ',a,"
            "' (',a,' after ',a,'): the atoms of two models are read as one molecule',/,' RFPCTF> ',"
            "'Put a TER between the models (before record ',a,') to search each one as a model of its own')");
        warning.write(state.terminal,
                      {std::to_string(read.restarted_model), trimmed(state.tfrftf.rf_file),
                       std::to_string(read.restart_record), std::to_string(read.restart_serial),
                       std::to_string(read.serial_before), std::to_string(read.restart_record)});
    }
    foundations::warn_skipped_atom_records(state.terminal, read.skipped, "RFPCTF");
    if (!read.name_start.empty() && !read.too_many_models)
        foundations::warn_record_name_start(state.terminal, "RFPCTF", trimmed(state.tfrftf.rf_file),
                                            read.name_start_record, read.name_start_line, read.name_start);
    if (read.white_space_record > 0 && !read.too_many_models)
        foundations::warn_white_space_last_line(state.terminal, "RFPCTF", trimmed(state.tfrftf.rf_file),
                                                read.white_space_record);
    if (read.too_many_models) {
        static const Format warning(
            "(' RFPCTF> *Warning* ','More than 1000 models: ','the later models are not searched')");
        warning.write(state.terminal);
    }
}

int read_refined_models(State& state, std::istream& file, const std::function<void(RefinedModel&)>& search) {
    const RefinedModelsRead read = read_refined_model_records(state, file, search);
    report_refined_models_end(state, read);
    return read.models;
}

}  // namespace zu
