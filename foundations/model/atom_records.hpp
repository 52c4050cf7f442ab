// What the readers of PDB atom records say of the ATOM and HETATM records they pass over because
// a number of them does not read, and of a last line that holds only the start of a record name.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "foundations/text/format.hpp"

namespace foundations {

/// The atom records of a file passed over because a number does not read: how many, and the
/// first of them in the file, so that the warning names a record to mend. Notes taken in any
/// order (models read on several threads) give the same first record.
struct SkippedAtomRecords {
    int count = 0;
    std::size_t first_record = 0;  ///< the file's record number of the first one
    std::string first_problem;     ///< what did not read in it ("F8.3, columns 47-54, ...")

    /// Notes record `record`, whose reading failed as `problem` says.
    void note(std::size_t record, std::string_view problem) {
        if (count++ == 0 || record < first_record) {
            first_record = record;
            first_problem = problem;
        }
    }
    /// Notes record `record`, whose reading in the PDB read list failed as `status` says, naming
    /// the item that does not read ("its z coordinate: F8.3, columns 47-54, ...").
    void note(std::size_t record, const FormatReadStatus& status);
    /// Adds the records noted in `other`.
    void add(const SkippedAtomRecords& other) {
        if (other.count == 0) return;
        if (count == 0 || other.first_record < first_record) {
            first_record = other.first_record;
            first_problem = other.first_problem;
        }
        count += other.count;
    }
};

/// What item `field` (1-based) of the read list of a PDB atom record is: "x coordinate",
/// "occupancy", "B value", ... (record name, serial number, atom name, alternate location, residue
/// name, chain, residue number, insertion code, x, y, z, occupancy, B).
std::string pdb_atom_item_name(std::size_t field);

/// Warns on `terminal`, under the message prefix of `routine` ("ATMINP"), that atom records were
/// passed over, naming the first and what to do (" ATMINP> *Warning*     2 ATOM/HETATM lines with
/// unreadable numbers were skipped", then " ATMINP> The first is record 10: its z coordinate:
/// ...; mend it and read the file again to keep its atom"); nothing when none were.
void warn_skipped_atom_records(std::ostream& terminal, const SkippedAtomRecords& skipped,
                               std::string_view routine);

/// Warns on `terminal`, under the message prefix of `routine`, that record `record` of file
/// `file_name`, its last line, holds only `line`, the start of record name `name` (a record cut by
/// the end of the file, whose line end an editor put back, would be passed over as a line of
/// another kind).
void warn_record_name_start(std::ostream& terminal, std::string_view routine, std::string_view file_name,
                            std::size_t record, std::string_view line, std::string_view name);

/// Warns on `terminal`, under the message prefix of `routine`, that record `record` of PDB file
/// `file_name`, its last line, holds only blanks and tabs without a line end, in the words every
/// reader uses (describe_white_space_line). No PDB record begins with a blank, so the line holds
/// no part of an atom record: the atoms before it are read, and the run goes on.
void warn_white_space_last_line(std::ostream& terminal, std::string_view routine, std::string_view file_name,
                                std::size_t record);

}  // namespace foundations
