// Where a section's grid points fall on a plot page, and the dotted coordinate net drawn under the
// contour lines.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/constants.hpp"

namespace kova {

using foundations::real;

/// The search grid as a page shows it: start and step of each search angle, the grid counts, the
/// angles across and down the page, and how angles become plot coordinates.
struct SectionGrid {
    std::array<real, 3> start{};
    std::array<real, 3> end{};
    std::array<real, 3> step{};
    foundations::GridSizes ngrid{};
    int across = 1;  ///< search angle 1..3 across the page
    int down = 2;    ///< search angle 1..3 down the page
    bool tfun = false;   ///< a translation-function map: grid units times the grid counts
    bool polar = false;  ///< polar search angles: stereographic positions
    std::string polar_convention = "XZK";
};

/// The page placement: page centre (inches), inches per data unit, centre of the data range.
struct PagePlacement {
    real page_centre_x = 4.25f;
    real page_centre_y = 6.2f;
    real scale = 1.0f;
    real data_centre_x = 0.0f;
    real data_centre_y = 0.0f;
};

/// Plot coordinates (u, v) of an across value a and a down value b.
std::array<real, 2> plot_coordinates(const SectionGrid& grid, real a, real b);

/// Page position in inches of plot coordinates (u, v).
std::array<real, 2> page_position(const PagePlacement& page, const std::array<real, 2>& uv);

/// What the frame's crystal-axis labels of a polar self map depend on.
struct AxisLabelSetting {
    bool self = false;             ///< a self-rotation search
    int laue = 1;                  ///< Laue-class code of crystal A (gtlaue)
    std::string orthcd = "AXABZ";  ///< orthogonalisation code
};

/// The crystal-axis label at a position of a polar self map: position 0 the top pole, 1 the
/// bottom pole, 2 phi 0, 3 phi 180, 4 phi 90 on the equator; empty when there is none.
std::string crystal_axis_label(int position, std::string_view polar_convention, std::string_view orthcd, int laue);

/// border: the frame of a section: edges with a tick at every grid point, values at every
/// `interval`-th, the names of the two angles and, for polar self maps, the crystal-axis labels.
void border(std::ostream& out, const SectionGrid& grid, const PagePlacement& page, int interval,
            const AxisLabelSetting& labels);

/// stnett: the dotted net of lines of constant across and constant down value through every
/// `interval`-th grid point, projected for polar maps, straight otherwise.
void stnett(std::ostream& out, const SectionGrid& grid, const PagePlacement& page, int interval);

}  // namespace kova
