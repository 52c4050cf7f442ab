// The information panel of a plot page: section label, title and the search's settings.
#pragma once

#include <iosfwd>

#include "kova/plots/section_page.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// putinf: the section label (section value `value` of search angle `axis`), the title above the
/// drawing (which spans ylo to yhi in data units) and the two columns of search information.
/// Title and file names are escaped inside their PostScript strings.
void putinf(std::ostream& out, const State& state, const PagePlacement& page, real value, int axis, real ylo,
            real yhi);

}  // namespace kova
