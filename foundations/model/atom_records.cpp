// What the readers of PDB atom records say of the records they pass over.
#include "foundations/model/atom_records.hpp"

#include <ostream>

#include "foundations/text/format.hpp"

namespace foundations {

void warn_skipped_atom_records(std::ostream& terminal, const SkippedAtomRecords& skipped) {
    if (skipped.count == 0) return;
    static const Format warning(
        "(' ATMINP> *Warning*', i6, ' ATOM/HETATM lines with unreadable numbers were skipped', /, "
        "' ATMINP> The first is record ', a, ': ', a, '; mend ', a, ' and read the file again to keep ', a)");
    const bool one = skipped.count == 1;
    warning.write(terminal, {skipped.count, std::to_string(skipped.first_record), skipped.first_problem,
                             one ? "it" : "them", one ? "its atom" : "their atoms"});
}

}  // namespace foundations
