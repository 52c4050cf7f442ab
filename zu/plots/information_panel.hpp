// The information panel under a zu plot page: the section, the title, the function, the search
// limits, the map's statistics, the data settings and the contour levels.
#pragma once

#include <array>
#include <iosfwd>
#include <string_view>

#include "zu/state/state.hpp"

namespace zu {

/// The level sets a panel lists: start, end and step of each, and its line style.
struct PanelLevels {
    int count = 0;
    std::array<std::array<real, 3>, MAXLVL> level{};
    std::array<int, MAXLVL> style{};
};

/// The level sets of `contor` as they stand.
PanelLevels panel_levels(const contor& levels);

/// putinf: the panel of function ifun (1..7) for the section at `value` along `axis` (1..3; no
/// section label for another axis); ylo and yhi are the lowest and highest y of the drawing in
/// data units, placed with the scale and data centre of `plotss`. The title and the data file
/// name are escaped for their PostScript strings.
void putinf(std::ostream& out, const State& state, int ifun, real value, int axis, real ylo, real yhi,
            std::string_view name, const PanelLevels& levels);

}  // namespace zu
