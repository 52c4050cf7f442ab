// The rotation-function kernels that sum crystal B's (or C's) large terms against crystal A's
// look-up cube for one rotation, the kernel matrix, and the look-up tables a search reads.
#include "kova/rotation/rotation_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/crystal/cell.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/wide_registers.hpp"
#include "kova/rotation/interference_function.hpp"

namespace kova {

namespace {

using foundations::Hkl;
using foundations::xxpand;

constexpr double two_pi = 6.283185307179586;

std::size_t at_index(int i) {
    return static_cast<std::size_t>(i);
}

/// Whether (h, k, l) lies in `box`.
bool is_in_box(const xxpand::WrittenBox& box, const Hkl& index) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (index[i] < box.low[i] || index[i] > box.high[i]) return false;
    }
    return true;
}

/// A large-term list: indices and (pre-scaled) intensities.
struct TermList {
    const Hkl* hkl = nullptr;
    const real* value = nullptr;
    int count = 0;
};

TermList b_terms(const State& state) {
    const int count = std::min(state.bcryst.nbig, static_cast<int>(state.memory.bint.size()));
    return {state.memory.bhkl.data(), state.memory.bint.data(), count};
}

TermList c_terms(const State& state) {
    const int count = std::min(state.ccryst.nbig, static_cast<int>(state.memory.cint.size()));
    return {state.memory.chkl.data(), state.memory.cint.data(), count};
}

/// One offset e of the integration box with what the kernels need of it, computed once per call.
struct BoxOffset {
    std::array<int, 3> e{};
    std::ptrdiff_t cube = 0;  ///< the same offset in the look-up cube
    int grid = 0;             ///< 10 (e1 + 51 e2 + 2601 e3): the same offset on the G grid
    real box_value = 0;       ///< G at the integer offset (box type)
};

enum class GType { table = 1, grid = 2, box = 3, formula = 4 };

/// The crystal-A value at hkl, folded to l >= 0; an index outside the cube ends the run with the
/// look-up's message.
real checked_look_up(const State& state, const real* cube, const Hkl& hkl) {
    const Hkl index = hkl[2] < 0 ? Hkl{-hkl[0], -hkl[1], -hkl[2]} : hkl;
    if (!xxpand::is_inside(index[0], index[1], index[2])) {
        return foundations::ckbhkl(state.xxpand, hkl);
    }
    return cube[xxpand::cell_offset(index[0], index[1], index[2])];
}

/// The kernel sum over a term list for kernel matrix k, G by `type`. For each term: rotate its
/// index by k transposed, take the nearest crystal-A lattice point c and the remainder d, and add
/// I_A(c + e) I_term G(d + e) over the box offsets e (e1 outermost).
template <GType type>
real sum_terms(const State& state, const Matrix3& k, const TermList& terms) {
    const real* cube = state.xxpand.value_cells();
    if (cube == nullptr || terms.count <= 0) return 0;
    const geegee& g = state.geegee;
    const std::array<int, 3>& boxs = state.slimtz.boxs;
    const std::array<int, 3> half{boxs[0] / 2, boxs[1] / 2, boxs[2] / 2};
    for (const int size : boxs) {
        if (size < 1 || size > MAXBOX)
            throw std::logic_error("rotation-function kernel: box size outside 1..5");
    }
    const real* grid = nullptr;
    if constexpr (type == GType::grid) {
        if (g.ggrid.size() != static_cast<std::size_t>(ggrid_plane) * ggrid_points) {
            throw std::logic_error("rotation-function kernel: the G grid is not set up");
        }
        grid = g.ggrid.data();
    }

    std::array<BoxOffset, MAXBOX * MAXBOX * MAXBOX> box{};
    int offsets = 0;
    for (int e1 = -half[0]; e1 <= half[0]; ++e1) {
        for (int e2 = -half[1]; e2 <= half[1]; ++e2) {
            for (int e3 = -half[2]; e3 <= half[2]; ++e3) {
                BoxOffset& o = box[at_index(offsets++)];
                o.e = {e1, e2, e3};
                o.cube = xxpand::displacement(e1, e2, e3);
                o.grid = 10 * (e1 + ggrid_points * e2 + ggrid_plane * e3);
                if constexpr (type == GType::box) {
                    o.box_value = gbox_at(g, e1 + half[0] + 1, e2 + half[1] + 1, e3 + half[2] + 1);
                }
            }
        }
    }
    const std::array<double, 6> rmet = crystal_a_metric(state);
    const double gstep = g.gstep;
    const double two_pi_r = two_pi * static_cast<double>(state.slimtz.radius);

    double total = 0;
    for (int n = 0; n < terms.count; ++n) {
        const Hkl& hb = terms.hkl[n];
        const real hb1 = static_cast<real>(hb[0]);
        const real hb2 = static_cast<real>(hb[1]);
        const real hb3 = static_cast<real>(hb[2]);
        Hkl c{};
        std::array<real, 3> d{};
        for (std::size_t i = 0; i < 3; ++i) {
            // h'_i = sum over j of hB_j K(j, i): column i of K.
            const real rotated = hb1 * k[3 * i] + hb2 * k[3 * i + 1] + hb3 * k[3 * i + 2];
            c[i] = static_cast<int>(std::lround(-rotated));  // halves away from zero
            d[i] = static_cast<real>(c[i]) + rotated;
        }
        int grid_base = 0;
        if constexpr (type == GType::grid) {
            std::array<int, 3> nearest{};
            for (std::size_t i = 0; i < 3; ++i) {
                nearest[i] = static_cast<int>((d[i] - g.gorig[i]) / ggrid_step + 1.5f);
            }
            grid_base = static_cast<int>(ggrid_offset(nearest[0], nearest[1], nearest[2]));
        }
        // A box wholly on one side of l = 0 and inside the cube is read with fixed strides (its
        // Friedel mates' cells when l < 0); any other box cell by cell with the range test.
        int sign = 0;
        if (c[2] - half[2] >= 0) {
            sign = 1;
        } else if (c[2] + half[2] < 0) {
            sign = -1;
        }
        std::ptrdiff_t base = 0;
        if (sign != 0) {
            const int h = sign * c[0], kk = sign * c[1], l = sign * c[2];
            if (xxpand::is_box_inside(h, kk, l, half)) {
                base = xxpand::cell_offset(h, kk, l);
            } else {
                sign = 0;
            }
        }
        auto value_at = [&](const BoxOffset& o) -> real {
            if (sign != 0) return cube[base + sign * o.cube];
            return checked_look_up(state, cube, Hkl{c[0] + o.e[0], c[1] + o.e[1], c[2] + o.e[2]});
        };

        double term_sum = 0;
        for (int m = 0; m < offsets; ++m) {
            const BoxOffset& o = box[at_index(m)];
            if constexpr (type == GType::table) {
                const double h2 =
                    h_squared(rmet, static_cast<double>(d[0]) + o.e[0], static_cast<double>(d[1]) + o.e[1],
                              static_cast<double>(d[2]) + o.e[2]);
                const double entry = h2 / gstep + 1.0;
                if (!(entry < gtab_entries + 1)) continue;  // beyond H R = 2: skipped before the look-up
                const real ia = value_at(o);
                if (ia == 0.0f) continue;
                term_sum += static_cast<double>(ia) * g.gtab[static_cast<std::size_t>(entry) - 1];
            } else {
                const real ia = value_at(o);
                if (ia == 0.0f) continue;
                if constexpr (type == GType::grid) {
                    term_sum += static_cast<double>(ia) * grid[grid_base + o.grid];
                } else if constexpr (type == GType::box) {
                    term_sum += static_cast<double>(ia) * o.box_value;
                } else {
                    const double h2 =
                        h_squared(rmet, static_cast<double>(d[0]) + o.e[0],
                                  static_cast<double>(d[1]) + o.e[1], static_cast<double>(d[2]) + o.e[2]);
                    const double x = two_pi_r * std::sqrt(h2);
                    term_sum += static_cast<double>(ia) * (x < 0.01 ? 1.0 : interference_function(x));
                }
            }
        }
        total += static_cast<double>(terms.value[n]) * term_sum;
    }
    return static_cast<real>(total);
}

/// Sub-grid positions along one axis: the remainder d from -0.5 to 0.5 in steps of 0.1.
constexpr int sub_positions = 11;
constexpr int sub_position_blocks = sub_positions * sub_positions * sub_positions;

/// The integration box: offsets -half..half along each axis; a row of cells runs along h and is
/// read as `lanes` values (the lanes past the box meet G values of 0); rows run k, then l.
struct BoxShape {
    std::array<int, 3> half{};
    int lanes = 4;
    int rows = 1;
};

BoxShape box_shape(const std::array<int, 3>& boxs) {
    for (const int size : boxs) {
        if (size < 1 || size > MAXBOX) throw std::logic_error("rotation-function kernel: box size outside 1..5");
    }
    BoxShape b;
    b.half = {boxs[0] / 2, boxs[1] / 2, boxs[2] / 2};
    b.lanes = 2 * b.half[0] + 1 <= 4 ? 4 : 8;
    b.rows = (2 * b.half[1] + 1) * (2 * b.half[2] + 1);
    return b;
}

/// G on the grid at 1-based indices, 0 outside the grid (an even box size reaches past it).
real grid_value(const geegee& g, int j1, int j2, int j3) {
    if (j1 < 1 || j2 < 1 || j3 < 1 || j1 > ggrid_points || j2 > ggrid_points || j3 > ggrid_points) return 0;
    return g.ggrid[ggrid_offset(j1, j2, j3)];
}

/// The G values of every box offset, row by row, for the sub-grid position whose nearest grid
/// point is `nearest` (grid type), or at the integer offsets (box type).
void fill_g_block(const geegee& g, const BoxShape& b, bool grid, const std::array<int, 3>& nearest, real* out) {
    bool within = grid;
    for (std::size_t i = 0; i < 3; ++i) {
        within = within && nearest[i] - 10 * b.half[i] >= 1 && nearest[i] + 10 * b.half[i] <= ggrid_points;
    }
    if (within) {
        // Every offset on the grid: read at fixed strides.
        const real* centre = g.ggrid.data() + ggrid_offset(nearest[0], nearest[1], nearest[2]);
        int r = 0;
        for (int e3 = -b.half[2]; e3 <= b.half[2]; ++e3) {
            for (int e2 = -b.half[1]; e2 <= b.half[1]; ++e2, ++r) {
                for (int q = 0; q < b.lanes; ++q) {
                    const int e1 = q - b.half[0];
                    out[r * b.lanes + q] = e1 <= b.half[0] ? centre[10 * (e1 + ggrid_points * e2 + ggrid_plane * e3)] : 0;
                }
            }
        }
        return;
    }
    int r = 0;
    for (int e3 = -b.half[2]; e3 <= b.half[2]; ++e3) {
        for (int e2 = -b.half[1]; e2 <= b.half[1]; ++e2, ++r) {
            for (int q = 0; q < b.lanes; ++q) {
                const int e1 = q - b.half[0];
                real value = 0;
                if (e1 <= b.half[0]) {
                    value = grid ? grid_value(g, nearest[0] + 10 * e1, nearest[1] + 10 * e2, nearest[2] + 10 * e3)
                                 : gbox_at(g, e1 + b.half[0] + 1, e2 + b.half[1] + 1, e3 + b.half[2] + 1);
                }
                out[r * b.lanes + q] = value;
            }
        }
    }
}

/// The first nearest grid index (1-based) of the sub-grid positions along axis i.
int first_sub_position(const std::array<int, 3>& boxs, std::size_t i) {
    return 5 * boxs[i] + 1 - sub_positions / 2;
}

/// Alignment of every block of G values (a block is a whole number of rows of 4 or 8 lanes).
constexpr std::size_t g_alignment = 16;
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= g_alignment, "the G tables' vectors must be aligned");

/// Single-precision lanes of one row of cells, and the double lanes their batch sums go into.
template <int lanes>
struct LaneTypes {
    typedef real Lanes __attribute__((vector_size(lanes * sizeof(real))));
    typedef double Totals __attribute__((vector_size(lanes * sizeof(double))));
};

/// `lanes` values from `at`, which need not be aligned.
template <typename Lanes>
inline void load_lanes(Lanes& v, const real* at) {
    std::memcpy(&v, at, sizeof v);
}

/// The bits of 0.49999997f, the float just below a half.
constexpr int just_below_half = 0x3effffff;

/// Whether the tables were made for the state's cube and box as they are now.
bool tables_match(const State& state, const KernelTables& t) {
    return t.lanes != 0 && t.boxs == state.slimtz.boxs && t.gorig == state.geegee.gorig &&
           t.cube_revision == state.xxpand.revision();
}

/// 1 when the box of cells around c lies wholly at l >= 0 inside the look-up cube (with the lanes
/// read past the box along h), -1 when wholly at l < 0 with its mates inside, 0 otherwise.
int one_side_inside(const std::array<int, 3>& c, const std::array<int, 3>& half) {
    int sign = 0;
    if (c[2] - half[2] >= 0) {
        sign = 1;
    } else if (c[2] + half[2] < 0) {
        sign = -1;
    }
    return sign != 0 && xxpand::is_box_inside(sign * c[0], sign * c[1], sign * c[2], half) ? sign : 0;
}

// The kernels at each register width, the wide ones taken when the machine has their registers.
namespace narrow_engine {
constexpr int register_reals = foundations::narrow_register_reals;
#include "kova/rotation/box_kernel_engine.inc"
}  // namespace narrow_engine

#if defined(FOUNDATIONS_WIDE_REGISTERS)
FOUNDATIONS_BEGIN_WIDE_REGISTERS
namespace wide_engine {
constexpr int register_reals = foundations::wide_register_reals;
#include "kova/rotation/box_kernel_engine.inc"
}  // namespace wide_engine
FOUNDATIONS_END_WIDE_REGISTERS
#endif

#if defined(FOUNDATIONS_WIDEST_REGISTERS)
FOUNDATIONS_BEGIN_WIDEST_REGISTERS
namespace widest_engine {
constexpr int register_reals = foundations::widest_register_reals;
#include "kova/rotation/box_kernel_engine.inc"
}  // namespace widest_engine
FOUNDATIONS_END_WIDEST_REGISTERS
#endif

/// The kernel sum of the grid or box type by the widest kernels the machine has (or, for a
/// register width `width` other than 0, by the kernels of that width).
real sum_box_terms(const State& state, const KernelTables* tables, const Matrix3& k, const TermList& terms,
                   bool grid, int width = 0) {
#if defined(FOUNDATIONS_WIDEST_REGISTERS)
    if (width == 0 ? foundations::machine_has_widest_registers() : width == widest_engine::register_reals) {
        return widest_engine::sum_box_kernel(state, tables, k, terms, grid);
    }
#endif
#if defined(FOUNDATIONS_WIDE_REGISTERS)
    if (width == 0 ? foundations::machine_has_wide_registers() : width == wide_engine::register_reals) {
        return wide_engine::sum_box_kernel(state, tables, k, terms, grid);
    }
#endif
    (void)width;
    return narrow_engine::sum_box_kernel(state, tables, k, terms, grid);
}

}  // namespace

Matrix3 kernel_matrix(const Matrix3& deorth, const Matrix3& m, const Matrix3& orth) {
    Matrix3 left{};
    Matrix3 k{};
    foundations::matmpy(deorth, m, left);
    foundations::matmpy(left, orth, k);
    for (real& x : k) {
        if (std::fabs(x) < 0.0001f) x = 0.0f;
        if (std::fabs(std::fabs(x) - 1.0f) < 0.0001f) x = std::copysign(1.0f, x);
    }
    return k;
}

real rotfu1(const State& state, const Matrix3& k) {
    return sum_terms<GType::table>(state, k, b_terms(state));
}
real rotfu2(const State& state, const Matrix3& k) {
    return sum_box_terms(state, nullptr, k, b_terms(state), true);
}
real rotfu3(const State& state, const Matrix3& k) {
    return sum_box_terms(state, nullptr, k, b_terms(state), false);
}
real rotfu4(const State& state, const Matrix3& k) {
    return sum_terms<GType::formula>(state, k, b_terms(state));
}

real kernel_value(const State& state, const Matrix3& k) {
    switch (state.geegee.gtype) {
        case 1:
            return rotfu1(state, k);
        case 2:
            return rotfu2(state, k);
        case 3:
            return rotfu3(state, k);
        case 4:
            return rotfu4(state, k);
        default:
            throw std::logic_error("kernel_value: G type outside 1..4");
    }
}

real rotfu6(const State& state, const Matrix3& k) {
    return sum_box_terms(state, nullptr, k, c_terms(state), true);
}

namespace {

real gtcsum_with(const State& state, const KernelTables* tables, const Matrix3& r) {
    double value = 0;
    const int relationships = std::min(state.ccryst.nbtoc, kova::max_b_to_c);
    for (int m = 0; m < relationships; ++m) {
        Matrix3 tr{};
        foundations::matmpy(state.ccryst.rotmat[at_index(m)], r, tr);
        value += sum_box_terms(state, tables, kernel_matrix(state.ccryst.deorth, tr, state.miscel.aorth),
                               c_terms(state), true);
    }
    return static_cast<real>(value);
}

}  // namespace

real gtcsum(const State& state, const Matrix3& r) {
    return gtcsum_with(state, nullptr, r);
}

real gtcsum(const State& state, const KernelTables& tables, const Matrix3& r) {
    return gtcsum_with(state, &tables, r);
}

std::vector<int> kernel_register_widths() {
    std::vector<int> widths{narrow_engine::register_reals};
#if defined(FOUNDATIONS_WIDE_REGISTERS)
    if (foundations::machine_has_wide_registers()) widths.push_back(wide_engine::register_reals);
#endif
#if defined(FOUNDATIONS_WIDEST_REGISTERS)
    if (foundations::machine_has_widest_registers()) widths.push_back(widest_engine::register_reals);
#endif
    return widths;
}

real kernel_value_at_width(const State& state, const KernelTables* tables, const Matrix3& k, int width) {
    const std::vector<int> widths = kernel_register_widths();
    if (std::find(widths.begin(), widths.end(), width) == widths.end()) {
        throw std::invalid_argument("rotation-function kernel: no kernels of register width " +
                                    std::to_string(width));
    }
    const int type = state.geegee.gtype;
    if (type != 2 && type != 3) throw std::invalid_argument("rotation-function kernel: G type 2 or 3 only");
    return sum_box_terms(state, tables, k, b_terms(state), type == 2, width);
}

real kernel_value(const State& state, const KernelTables& tables, const Matrix3& k) {
    switch (state.geegee.gtype) {
        case 2:
            return sum_box_terms(state, &tables, k, b_terms(state), true);
        case 3:
            return sum_box_terms(state, &tables, k, b_terms(state), false);
        default:
            return kernel_value(state, k);
    }
}

KernelTables make_kernel_tables(const State& state) {
    KernelTables t;
    const geegee& g = state.geegee;
    t.boxs = state.slimtz.boxs;
    t.gorig = g.gorig;
    t.cube_revision = state.xxpand.revision();
    const BoxShape b = box_shape(t.boxs);
    t.lanes = b.lanes;
    t.rows = b.rows;
    const std::size_t block = static_cast<std::size_t>(b.rows * b.lanes);
    t.box_values.assign(block, 0.0f);
    fill_g_block(g, b, false, {}, t.box_values.data());
    // G by sub-grid position, one sub-grid plane a task (written whole: allocated unset).
    const bool grid_type = g.ggrid.size() == static_cast<std::size_t>(ggrid_plane) * ggrid_points;
    if (grid_type) t.grid_values.resize(block * sub_position_blocks);
    const auto fill_sub_grid_plane = [&](int s3) {
        std::size_t at = block * static_cast<std::size_t>(s3) * sub_positions * sub_positions;
        for (int s2 = 0; s2 < sub_positions; ++s2) {
            for (int s1 = 0; s1 < sub_positions; ++s1, at += block) {
                fill_g_block(g, b, true,
                             {first_sub_position(t.boxs, 0) + s1, first_sub_position(t.boxs, 1) + s2,
                              first_sub_position(t.boxs, 2) + s3},
                             t.grid_values.data() + at);
            }
        }
    };
    const int sub_grid_planes = grid_type ? sub_positions : 0;

    // Crystal A's values over the box of its terms and their Friedel mates, with margins of twice
    // the box's half-width (and the extra lanes of the last row along h).
    const auto written = state.xxpand.written_box();
    const real* cells = state.xxpand.value_cells();
    if (!written || cells == nullptr) {
        for (int s3 = 0; s3 < sub_grid_planes; ++s3) fill_sub_grid_plane(s3);
        return t;
    }
    std::array<int, 3> extent{};
    std::array<int, 3> count{};
    for (std::size_t i = 0; i < 3; ++i) {
        extent[i] = std::max(std::abs(written->low[i]), std::abs(written->high[i]));
        t.low[i] = -extent[i] - 2 * b.half[i];
        count[i] = 2 * (extent[i] + 2 * b.half[i]) + 1;
    }
    count[0] += b.lanes;
    t.row = count[0];
    t.plane = static_cast<std::ptrdiff_t>(count[0]) * count[1];
    // Allocated unset and written whole, plane by plane on the run's threads (the sub-grid planes
    // of G as further tasks): each plane of the copy is its own, and its pages are first touched
    // by the thread that fills it. A cell outside the written box is 0 without reading it: the
    // look-up cube's pages there were never written, and reading them would only map zero pages
    // one by one.
    t.cube.resize(static_cast<std::size_t>(t.plane) * static_cast<std::size_t>(count[2]));
    foundations::parallel_for(count[2] + sub_grid_planes, {std::max(state.threads, 1), 1},
                              [&](std::int64_t first, std::int64_t last, int) {
        for (int l = static_cast<int>(first); l < static_cast<int>(last); ++l) {
            if (l >= count[2]) {
                fill_sub_grid_plane(l - count[2]);
                continue;
            }
            for (int kk = 0; kk < count[1]; ++kk) {
                for (int h = 0; h < count[0]; ++h) {
                    Hkl index{t.low[0] + h, t.low[1] + kk, t.low[2] + l};
                    if (index[2] < 0) index = {-index[0], -index[1], -index[2]};
                    t.cube[static_cast<std::size_t>(h + t.row * kk + t.plane * l)] =
                        is_in_box(*written, index) ? cells[xxpand::cell_offset(index[0], index[1], index[2])]
                                                   : 0.0f;
                }
            }
        }
    });
    // A box centre within the terms' box widened by the half-width reads only cells held here;
    // every such cell and its mate also lie inside the look-up cube (h and k within the cube's
    // lowest index and its negative, l within the cube's highest).
    constexpr std::array<int, 3> cube_reach{-xxpand::lowest[0], -xxpand::lowest[1], xxpand::highest[2]};
    for (std::size_t i = 0; i < 3; ++i) t.reach[i] = std::min(extent[i] + b.half[i], cube_reach[i] - b.half[i]);
    return t;
}

}  // namespace kova
