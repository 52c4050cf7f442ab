// Page positions of a section and its coordinate net.
#include "kova/plots/section_page.hpp"

#include <ostream>

#include "foundations/numerics/rotation.hpp"
#include "foundations/text/format.hpp"

namespace kova {

using foundations::Format;

namespace {

real grid_value(const SectionGrid& grid, int angle, int k) {
    const auto m = static_cast<std::size_t>(angle - 1);
    return grid.start[m] + static_cast<real>(k - 1) * grid.step[m];
}

int grid_count(const SectionGrid& grid, int angle) { return grid.ngrid[static_cast<std::size_t>(angle - 1)]; }

// One family of net lines: constant `held` angle, running over the grid values of `running`.
void net_lines(std::ostream& out, const SectionGrid& grid, const PagePlacement& page, int interval, bool held_is_across) {
    static const Format point_line("(1x, f10.4, ' inch ', f10.4, ' inch ', a)");
    static const Format word_line("(1x, a)");
    const int held = held_is_across ? grid.across : grid.down;
    const int running = held_is_across ? grid.down : grid.across;
    const int running_count = grid_count(grid, running);
    const bool curved = grid.polar && !grid.tfun;
    for (int i = 1; i <= grid_count(grid, held); ++i) {
        if (i % interval != 1 % interval) continue;
        const real fixed = grid_value(grid, held, i);
        for (int j = 1; j <= running_count; ++j) {
            if (!curved && j != 1 && j != running_count) continue;
            const real moving = grid_value(grid, running, j);
            const auto uv = held_is_across ? plot_coordinates(grid, fixed, moving) : plot_coordinates(grid, moving, fixed);
            const auto xy = page_position(page, uv);
            point_line.write(out, {static_cast<double>(xy[0]), static_cast<double>(xy[1]), j == 1 ? "moveto" : "lineto"});
        }
        if (curved) word_line.write(out, {"stroke"});
    }
    if (!curved) word_line.write(out, {"stroke"});
}

}  // namespace

std::array<real, 2> plot_coordinates(const SectionGrid& grid, real a, real b) {
    if (grid.tfun) {
        return {a * static_cast<real>(grid_count(grid, grid.across)), b * static_cast<real>(grid_count(grid, grid.down))};
    }
    if (grid.polar) {
        std::array<real, 2> uv{};
        foundations::stproj(a, b, uv[0], uv[1], grid.polar_convention);
        return uv;
    }
    return {a, b};
}

std::array<real, 2> page_position(const PagePlacement& page, const std::array<real, 2>& uv) {
    return {page.page_centre_x + (uv[0] - page.data_centre_x) * page.scale,
            page.page_centre_y + (uv[1] - page.data_centre_y) * page.scale};
}

void stnett(std::ostream& out, const SectionGrid& grid, const PagePlacement& page, int interval) {
    static const Format word_line("(1x, a)");
    word_line.write(out, {"gsave 0.1 setlinewidth [1 2] 0 setdash"});
    net_lines(out, grid, page, interval, true);
    net_lines(out, grid, page, interval, false);
    word_line.write(out, {"grestore"});
}

}  // namespace kova
