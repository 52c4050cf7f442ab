// What the readers of PDB atom records say of the records they pass over, and of a last line
// that holds only the start of a record name or only white space.
#include "foundations/model/atom_records.hpp"

#include <array>
#include <ostream>

#include "foundations/text/cut_records.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

// Maps a 1-based item of the read list to its name, so field 11 gives "z coordinate"; any field
// outside 1..13, including 0, gives "field N" instead.
std::string pdb_atom_item_name(std::size_t field) {
    static constexpr std::array<const char*, 13> items{
        "record name",  "serial number",  "atom name",      "alternate location", "residue name",
        "chain",        "residue number", "insertion code", "x coordinate",       "y coordinate",
        "z coordinate", "occupancy",      "B value"};
    // Testing field >= 1 first keeps field - 1 from wrapping round the unsigned index when field
    // is 0.
    if (field >= 1 && field <= items.size()) return items[field - 1];
    return "field " + std::to_string(field);
}

void SkippedAtomRecords::note(std::size_t record, const FormatReadStatus& status) {
    // Puts the item name before the detail and hands the text to the other overload, which keeps
    // the problem of the lowest record number noted.
    note(record, "its " + pdb_atom_item_name(status.field) + ": " + status.detail);
}

void warn_skipped_atom_records(std::ostream& terminal, const SkippedAtomRecords& skipped,
                               std::string_view routine) {
    if (skipped.count == 0) return;
    // Parsed once, at first use; its a and i fields take, in order, the routine, the count (i6, so
    // 2 prints as five blanks and a 2), the routine again, the record, the problem and the two
    // wordings chosen below.
    static const Format warning(
        "(1x, a, '> *Warning*', i6, ' ATOM/HETATM lines with unreadable numbers were skipped', /, "
        "1x, a, '> The first is record ', a, ': ', a, '; mend ', a, ' and read the file again to keep ', a)");
    // A single record takes "it" and "its atom"; two or more take "them" and "their atoms".
    const bool one = skipped.count == 1;
    // The record number goes through std::to_string into an a field, which writes it without
    // padding ("record 10").
    warning.write(terminal, {routine, skipped.count, routine, std::to_string(skipped.first_record),
                             skipped.first_problem, one ? "it" : "them", one ? "its atom" : "their atoms"});
}

void warn_record_name_start(std::ostream& terminal, std::string_view routine, std::string_view file_name,
                            std::size_t record, std::string_view line, std::string_view name) {
    static const Format warning(
        "(1x, a, '> *Warning* Record ', a, ' of file ', a, ', its last line, holds only \"', a, '\", the start of ', "
        "'the record name ', a, /, 1x, a, '> The file may have been cut there and its last line ended by an ', "
        "'editor: copy it or write it again if it was cut; if not, remove the line')");
    warning.write(terminal, {routine, std::to_string(record), file_name, line, name, routine});
}

void warn_white_space_last_line(std::ostream& terminal, std::string_view routine, std::string_view file_name,
                                std::size_t record) {
    static const Format warning(
        "(1x, a, '> *Warning* File ', a, ': ', a, /, 1x, a, '> No PDB record begins with a blank: the line holds ', "
        "'no part of an atom record, and the atoms before it are read')");
    warning.write(terminal, {routine, file_name, describe_white_space_line(record), routine});
}

}  // namespace foundations
