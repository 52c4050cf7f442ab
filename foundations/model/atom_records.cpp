// What the readers of PDB atom records say of the records they pass over.
#include "foundations/model/atom_records.hpp"

#include <ostream>

#include "foundations/text/format.hpp"

namespace foundations {

void warn_skipped_atom_records(std::ostream& terminal, const SkippedAtomRecords& skipped,
                               std::string_view routine) {
    if (skipped.count == 0) return;
    static const Format warning(
        "(1x, a, '> *Warning*', i6, ' ATOM/HETATM lines with unreadable numbers were skipped', /, "
        "1x, a, '> The first is record ', a, ': ', a, '; mend ', a, ' and read the file again to keep ', a)");
    const bool one = skipped.count == 1;
    warning.write(terminal, {routine, skipped.count, routine, std::to_string(skipped.first_record),
                             skipped.first_problem, one ? "it" : "them", one ? "its atom" : "their atoms"});
}

}  // namespace foundations
