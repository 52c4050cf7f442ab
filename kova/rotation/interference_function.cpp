// The interference function G of the spherical integration volume (its table, grid and box, with
// their listings), the kernel matrix, and the rotation-function kernels that sum crystal B's (or
// C's) large terms against crystal A's look-up cube for one rotation.
#include "kova/rotation/interference_function.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "foundations/crystal/cell.hpp"
#include "foundations/text/format.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "foundations/text/pages.hpp"

namespace kova {

namespace {

using foundations::Format;
using foundations::FormatValue;
using foundations::Hkl;

constexpr double two_pi = 6.283185307179586;
/// The step of the interpolation grid in index units.
constexpr real grid_step = 0.1f;
constexpr int ggrid_plane = ggrid_points * ggrid_points;
using foundations::xxpand;

std::size_t at_index(int i) {
    return static_cast<std::size_t>(i);
}

std::size_t ggrid_offset(int j1, int j2, int j3) {
    return static_cast<std::size_t>((j1 - 1) + ggrid_points * (j2 - 1) + ggrid_plane * (j3 - 1));
}

/// H squared of a real index vector by crystal A's reciprocal metric (a*2, b*2, c*2, 2b*c* cos
/// alpha*, 2a*c* cos beta*, 2a*b* cos gamma*).
double h_squared(const std::array<double, 6>& rmet, double x, double y, double z) {
    return x * x * rmet[0] + y * y * rmet[1] + z * z * rmet[2] + y * z * rmet[3] + x * z * rmet[4] +
           x * y * rmet[5];
}

std::array<double, 6> crystal_a_metric(const State& state) {
    std::array<double, 6> rmet{};
    for (std::size_t i = 0; i < 6; ++i) rmet[i] = state.celdim.rmet[0][i];
    return rmet;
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
                nearest[i] = static_cast<int>((d[i] - g.gorig[i]) / grid_step + 1.5f);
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

/// Products of the box's cells and the G values beside them, summed over the rows into one set
/// of single-precision lanes (two sets, rows alternating between them, added at the end). The
/// first row starts at `first`; rows follow at `row` (along k) and `plane` (along l) apart.
template <int lanes, int fixed_half>
inline void box_lanes(typename LaneTypes<lanes>::Lanes& sum, const real* first, std::ptrdiff_t row,
                      std::ptrdiff_t plane, const real* g, const BoxShape& b) {
    using Lanes = typename LaneTypes<lanes>::Lanes;
    const real* aligned_g = static_cast<const real*>(__builtin_assume_aligned(g, g_alignment));
    const int along_k = fixed_half > 0 ? 2 * fixed_half + 1 : 2 * b.half[1] + 1;
    const int along_l = fixed_half > 0 ? 2 * fixed_half + 1 : 2 * b.half[2] + 1;
    Lanes even{};
    Lanes odd{};
    int r = 0;
    for (int e3 = 0; e3 < along_l; ++e3) {
        for (int e2 = 0; e2 < along_k; ++e2, ++r) {
            Lanes cells;
            Lanes g_values;
            load_lanes(cells, first + e2 * row + e3 * plane);
            load_lanes(g_values, aligned_g + r * lanes);
            const Lanes product = cells * g_values;
            if (r % 2 == 0) {
                even += product;
            } else {
                odd += product;
            }
        }
    }
    sum = even + odd;
}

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

/// Terms whose cells are located before any is summed, so that the reads of a batch overlap.
constexpr int term_batch = 8;
/// Terms of a batch whose indices are worked on together: as many as one machine vector holds.
#ifdef __AVX__
constexpr std::size_t index_lanes = 8;
#else
constexpr std::size_t index_lanes = 4;
#endif
static_assert(term_batch % index_lanes == 0, "a batch is a whole number of index vectors");
typedef real IndexReals __attribute__((vector_size(index_lanes * sizeof(real))));
typedef int IndexInts __attribute__((vector_size(index_lanes * sizeof(int))));

/// The kernel sum with G from the grid or at the integer box offsets, over a term list: for each
/// term, its index rotated by k transposed, the nearest crystal-A lattice point c and the
/// remainder d; I_A(c + e) G(d + e) over the box offsets e in single-precision lanes, times the
/// term's value, summed over a batch of terms in single precision, the batches in double lanes,
/// the lanes added in a fixed order at the end. With
/// matching tables the cells and the G values are read where they lie; without, they are
/// gathered term by term (the look-ups checked) into the same layout, and the same sum gives the
/// same value.
template <int lanes, int fixed_half>
real sum_box_terms(const State& state, const KernelTables* tables, const Matrix3& k, const TermList& terms,
                   bool grid) {
    using Lanes = typename LaneTypes<lanes>::Lanes;
    using Totals = typename LaneTypes<lanes>::Totals;
    const real* cube = state.xxpand.value_cells();
    if (cube == nullptr || terms.count <= 0) return 0;
    const geegee& g = state.geegee;
    const std::array<int, 3>& boxs = state.slimtz.boxs;
    const BoxShape b = box_shape(boxs);
    if (grid && g.ggrid.size() != static_cast<std::size_t>(ggrid_plane) * ggrid_points) {
        throw std::logic_error("rotation-function kernel: the G grid is not set up");
    }
    if (tables != nullptr && !tables_match(state, *tables)) tables = nullptr;
    // G values per sub-grid position (a constant for the usual box).
    const int block = fixed_half > 0 ? (2 * fixed_half + 1) * (2 * fixed_half + 1) * lanes : b.rows * lanes;
    if (tables != nullptr && grid && tables->grid_values.size() != static_cast<std::size_t>(sub_position_blocks * block)) {
        tables = nullptr;
    }
    const std::array<int, 3> first{first_sub_position(boxs, 0), first_sub_position(boxs, 1),
                                   first_sub_position(boxs, 2)};
    const std::array<int, 3> reach = tables != nullptr ? tables->reach : std::array<int, 3>{-1, -1, -1};
    const real* table_g = tables == nullptr ? nullptr : grid ? tables->grid_values.data() : tables->box_values.data();
    // Cell (c - half) of the tables at (c0 + reach_offset0) + row (c1 + reach_offset1) + plane (...).
    std::array<int, 3> reach_offset{};
    int table_row = 0;
    int table_plane = 0;
    if (tables != nullptr) {
        for (std::size_t i = 0; i < 3; ++i) reach_offset[i] = -b.half[i] - tables->low[i];
        table_row = static_cast<int>(tables->row);
        table_plane = static_cast<int>(tables->plane);
    }

    // Cells and G values gathered for the terms of a batch read without tables.
    constexpr std::size_t most = MAXBOX * MAXBOX * 8;
    std::array<std::array<real, most>, term_batch> gathered_cells{};
    struct alignas(g_alignment) GBlock {
        std::array<real, most> values;  // written whole before each read
        real* data() { return values.data(); }
    };
    std::array<GBlock, term_batch> gathered_g;
    const std::ptrdiff_t gathered_row = lanes;
    const std::ptrdiff_t gathered_plane = static_cast<std::ptrdiff_t>(2 * b.half[1] + 1) * lanes;
    if (tables == nullptr && !grid) {
        for (auto& slot : gathered_g) fill_g_block(g, b, false, {}, slot.data());
    }

    std::array<const real*, term_batch> first_cell{};
    std::array<std::ptrdiff_t, term_batch> row{};
    std::array<std::ptrdiff_t, term_batch> plane{};
    std::array<const real*, term_batch> g_block{};
    Totals total{};
    for (int batch_first = 0; batch_first < terms.count; batch_first += term_batch) {
        const int batch = std::min(term_batch, terms.count - batch_first);
        // Per axis i over the batch: h'_i = sum over j of hB_j K(j, i) (column i of K), the
        // nearest lattice point c_i, the remainder d_i = c_i + h'_i and its sub-grid position.
        // Each array below is written whole before it is read.
        std::array<std::array<real, term_batch>, 3> index;
        for (int t = 0; t < term_batch; ++t) {
            const Hkl& hb = terms.hkl[batch_first + std::min(t, batch - 1)];
            for (std::size_t j = 0; j < 3; ++j) index[j][at_index(t)] = static_cast<real>(hb[j]);
        }
        std::array<std::array<int, term_batch>, 3> c;
        std::array<std::array<int, term_batch>, 3> sub;
        // Where each term's cells and G values lie in the tables, and whether every term of the
        // batch is held there.
        std::array<int, term_batch> cell_offset;
        std::array<int, term_batch> g_offset;
        int held = 0;
        for (std::size_t part = 0; part < term_batch; part += index_lanes) {
            IndexReals hkl[3];
            for (std::size_t j = 0; j < 3; ++j) std::memcpy(&hkl[j], index[j].data() + part, sizeof hkl[j]);
            IndexInts c_lanes[3];
            IndexInts sub_lanes[3];
            for (std::size_t i = 0; i < 3; ++i) {
                const real k1 = k[3 * i], k2 = k[3 * i + 1], k3 = k[3 * i + 2];
                const IndexReals rotated = hkl[0] * k1 + hkl[1] * k2 + hkl[2] * k3;
                // The nearest integer to -rotated, halves away from zero (as lround), without a call.
                const IndexReals x = -rotated;
                const IndexInts toward_zero = __builtin_convertvector(x, IndexInts);
                const IndexReals fraction = x - __builtin_convertvector(toward_zero, IndexReals);  // exact
                const IndexInts ci = toward_zero - (fraction >= 0.5f) + (fraction <= -0.5f);
                const IndexReals d = __builtin_convertvector(ci, IndexReals) + rotated;
                // The nearest grid index, truncated, kept to the sub-grid positions' indices: the
                // bounds are whole numbers, so bounding before truncating gives the same index.
                const real lowest = static_cast<real>(first[i]);
                const real highest = static_cast<real>(first[i] + sub_positions - 1);
                IndexReals nearest = (d - g.gorig[i]) / grid_step + 1.5f;
                nearest = nearest > lowest ? nearest : lowest;
                nearest = nearest < highest ? nearest : highest;
                const IndexInts position = __builtin_convertvector(nearest, IndexInts) - first[i];
                c_lanes[i] = ci;
                sub_lanes[i] = position;
                std::memcpy(c[i].data() + part, &ci, sizeof ci);
                std::memcpy(sub[i].data() + part, &position, sizeof position);
            }
            const IndexInts offset = (c_lanes[0] + reach_offset[0]) + table_row * (c_lanes[1] + reach_offset[1]) +
                                     table_plane * (c_lanes[2] + reach_offset[2]);
            const IndexInts g_at =
                grid ? ((sub_lanes[2] * sub_positions + sub_lanes[1]) * sub_positions + sub_lanes[0]) * block
                     : IndexInts{};
            IndexInts inside = IndexInts{} - 1;
            for (std::size_t i = 0; i < 3; ++i) {
                const IndexInts magnitude = c_lanes[i] < 0 ? -c_lanes[i] : c_lanes[i];
                inside &= magnitude <= reach[i];
            }
            std::memcpy(cell_offset.data() + part, &offset, sizeof offset);
            std::memcpy(g_offset.data() + part, &g_at, sizeof g_at);
            for (std::size_t q = 0; q < index_lanes; ++q) held -= inside[q];
        }
        if (held == term_batch && batch == term_batch) {
            const real* held_cells = tables->cube.data();
            Lanes batch_sum{};
            for (std::size_t t = 0; t < term_batch; ++t) {
                Lanes box;
                box_lanes<lanes, fixed_half>(box, held_cells + cell_offset[t], table_row, table_plane,
                                             table_g + g_offset[t], b);
                batch_sum += terms.value[batch_first + static_cast<int>(t)] * box;
            }
            total += __builtin_convertvector(batch_sum, Totals);
            continue;
        }
        for (int t = 0; t < batch; ++t) {
            const std::size_t slot = at_index(t);
            const std::array<int, 3> cs{c[0][slot], c[1][slot], c[2][slot]};
            if (std::abs(cs[0]) <= reach[0] && std::abs(cs[1]) <= reach[1] && std::abs(cs[2]) <= reach[2]) {
                first_cell[slot] = tables->cube.data() + (cs[0] - b.half[0] - tables->low[0]) +
                                   tables->row * (cs[1] - b.half[1] - tables->low[1]) +
                                   tables->plane * (cs[2] - b.half[2] - tables->low[2]);
                row[slot] = tables->row;
                plane[slot] = tables->plane;
            } else if (const int side = one_side_inside(cs, b.half); side > 0) {
                // Wholly at l >= 0 inside the look-up cube: read where the cells lie.
                first_cell[slot] =
                    cube + xxpand::cell_offset(cs[0] - b.half[0], cs[1] - b.half[1], cs[2] - b.half[2]);
                row[slot] = xxpand::row_stride;
                plane[slot] = xxpand::plane_stride;
            } else {
                real* cells = gathered_cells[slot].data();
                if (side < 0) {
                    // Wholly at l < 0 inside the cube: the Friedel mates' cells.
                    const real* centre = cube + xxpand::cell_offset(-cs[0], -cs[1], -cs[2]);
                    int r = 0;
                    for (int e3 = -b.half[2]; e3 <= b.half[2]; ++e3) {
                        for (int e2 = -b.half[1]; e2 <= b.half[1]; ++e2, ++r) {
                            for (int e1 = -b.half[0]; e1 <= b.half[0]; ++e1) {
                                cells[r * lanes + e1 + b.half[0]] = centre[-xxpand::displacement(e1, e2, e3)];
                            }
                        }
                    }
                } else {
                    // Cell by cell, e1 outermost, an index outside the cube ending the run.
                    for (int e1 = -b.half[0]; e1 <= b.half[0]; ++e1) {
                        int r = 0;
                        for (int e3 = -b.half[2]; e3 <= b.half[2]; ++e3) {
                            for (int e2 = -b.half[1]; e2 <= b.half[1]; ++e2, ++r) {
                                cells[r * lanes + e1 + b.half[0]] =
                                    checked_look_up(state, cube, Hkl{cs[0] + e1, cs[1] + e2, cs[2] + e3});
                            }
                        }
                    }
                }
                first_cell[slot] = cells;
                row[slot] = gathered_row;
                plane[slot] = gathered_plane;
            }
            if (table_g != nullptr) {
                g_block[slot] =
                    table_g +
                    (grid ? ((sub[2][slot] * sub_positions + sub[1][slot]) * sub_positions + sub[0][slot]) * block : 0);
            } else {
                if (grid) {
                    fill_g_block(g, b, true, {first[0] + sub[0][slot], first[1] + sub[1][slot], first[2] + sub[2][slot]},
                                 gathered_g[slot].data());
                }
                g_block[slot] = gathered_g[slot].data();
            }
        }
        // The batch's terms times their values in single precision, then added in double.
        Lanes batch_sum{};
        for (int t = 0; t < batch; ++t) {
            const std::size_t slot = at_index(t);
            Lanes box;
            box_lanes<lanes, fixed_half>(box, first_cell[slot], row[slot], plane[slot], g_block[slot], b);
            batch_sum += terms.value[batch_first + t] * box;
        }
        total += __builtin_convertvector(batch_sum, Totals);
    }
    double sum = 0;
    for (int q = 0; q < lanes; ++q) sum += total[q];
    return static_cast<real>(sum);
}

/// The kernel sum of the grid or box type, the lane count chosen by the box.
real sum_box_terms(const State& state, const KernelTables* tables, const Matrix3& k, const TermList& terms,
                   bool grid) {
    const BoxShape b = box_shape(state.slimtz.boxs);
    if (b.lanes == 4) {
        // The usual box of 3 x 3 x 3 cells with its rows unrolled.
        return b.half[1] == 1 && b.half[2] == 1 ? sum_box_terms<4, 1>(state, tables, k, terms, grid)
                                                : sum_box_terms<4, 0>(state, tables, k, terms, grid);
    }
    return sum_box_terms<8, 0>(state, tables, k, terms, grid);
}

/// G of a vector with H squared h2, 1 below the given x threshold.
real g_of(double h2, double two_pi_r, double threshold) {
    const double x = two_pi_r * std::sqrt(h2);
    return static_cast<real>(x < threshold ? 1.0 : interference_function(x));
}

}  // namespace

double interference_function(double x) {
    return 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

real& ggrid_at(geegee& g, int j1, int j2, int j3) {
    return g.ggrid.at(ggrid_offset(j1, j2, j3));
}
real ggrid_at(const geegee& g, int j1, int j2, int j3) {
    return g.ggrid.at(ggrid_offset(j1, j2, j3));
}

real& gbox_at(geegee& g, int j1, int j2, int j3) {
    return g.gbox.at(at_index(j3 - 1)).at(at_index(j2 - 1)).at(at_index(j1 - 1));
}
real gbox_at(const geegee& g, int j1, int j2, int j3) {
    return g.gbox.at(at_index(j3 - 1)).at(at_index(j2 - 1)).at(at_index(j1 - 1));
}

void gtgfun(State& state) {
    geegee& g = state.geegee;
    const double radius = state.slimtz.radius;
    g.gstep = static_cast<real>((2.0 / radius) * (2.0 / radius) / 399.0);
    g.gtab[0] = 1.0f;
    for (int j = 2; j <= gtab_entries; ++j) {
        g.gtab[at_index(j - 1)] = g_of(static_cast<double>(j - 1) * g.gstep, two_pi * radius, 0.0);
    }
    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    static const Format heading("(//, 5x, 'The G function values are obtained by table ', 'look-up', /)");
    static const Format sampling(
        "(10x, 'The G function is sampled on a grid of ', e12.4, ' in H**2,  for a total of ', i4, "
        "' grid points', /)");
    static const Format reach(
        "(10x, 'This, coupled with a search radius of ', f5.1, ' Angstroms, produces a maximum value "
        "of H*radius of ', f5.2, //)");
    static const Format first("(10x, 'The first', i5, ' G function table values ', 'follow', //)");
    static const Format values("(10x, 10f8.4)");
    heading.write(print);
    sampling.write(print, {g.gstep, gtab_entries});
    reach.write(print, {state.slimtz.radius, 2.0f});
    first.write(print, {100});
    std::vector<FormatValue> listed(g.gtab.begin(), g.gtab.begin() + 100);
    values.write(print, listed);
}

void gtggrd(State& state) {
    geegee& g = state.geegee;
    const std::array<int, 3>& boxs = state.slimtz.boxs;
    g.ggrid.assign(static_cast<std::size_t>(ggrid_plane) * ggrid_points, 0.0f);
    for (std::size_t i = 0; i < 3; ++i) g.gorig[i] = -(static_cast<real>(boxs[i]) * 0.5f);
    const std::array<double, 6> rmet = crystal_a_metric(state);
    const double two_pi_r = two_pi * static_cast<double>(state.slimtz.radius);
    for (int j3 = 1; j3 <= 10 * boxs[2] + 1; ++j3) {
        const real z = g.gorig[2] + static_cast<real>(j3 - 1) * grid_step;
        for (int j2 = 1; j2 <= 10 * boxs[1] + 1; ++j2) {
            const real y = g.gorig[1] + static_cast<real>(j2 - 1) * grid_step;
            for (int j1 = 1; j1 <= 10 * boxs[0] + 1; ++j1) {
                const real x = g.gorig[0] + static_cast<real>(j1 - 1) * grid_step;
                ggrid_at(g, j1, j2, j3) = g_of(h_squared(rmet, x, y, z), two_pi_r, 0.001);
            }
        }
    }
    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    static const Format heading("(/, 5x, 'Calculation of the G Function Values ', //)");
    static const Format sampling(
        "(10x, 'The G function values are sampled on a grid of ', f5.2, ' in h, k, and l within the "
        "interpolation box', //, 10x, 'The radius of ', 'integration is ', f8.2, ' Angstroms.')");
    static const Format dump(
        "(//, 10x, 'Dumping of a Box around the Central Section ', '(l = ', i2, ' with k across and h "
        "down)', /)");
    static const Format columns("(13x, 15(i5, 2x))");
    static const Format row("(10x, i3, 15f7.3)");
    heading.write(print);
    sampling.write(print, {grid_step, state.slimtz.radius});
    const int central = 5 * boxs[2] + 1;
    dump.write(print, {central});
    const int k_first = std::max(5 * boxs[1] - 6, 1);
    const int k_last = std::min(10 * boxs[1] + 1, 5 * boxs[1] + 8);
    const int h_first = std::max(5 * boxs[0] - 6, 1);
    const int h_last = std::min(10 * boxs[0] + 1, 5 * boxs[0] + 8);
    std::vector<FormatValue> line;
    for (int j2 = k_first; j2 <= k_last; ++j2) line.emplace_back(j2);
    columns.write(print, line);
    for (int j1 = h_first; j1 <= h_last; ++j1) {
        line.clear();
        line.emplace_back(j1);
        for (int j2 = k_first; j2 <= k_last; ++j2) line.emplace_back(ggrid_at(g, j1, j2, central));
        row.write(print, line);
    }
}

void filbox(State& state) {
    geegee& g = state.geegee;
    const std::array<int, 3>& boxs = state.slimtz.boxs;
    const std::array<double, 6> rmet = crystal_a_metric(state);
    const double two_pi_r = two_pi * static_cast<double>(state.slimtz.radius);
    for (int j3 = 1; j3 <= boxs[2]; ++j3) {
        for (int j2 = 1; j2 <= boxs[1]; ++j2) {
            for (int j1 = 1; j1 <= boxs[0]; ++j1) {
                const double h2 =
                    h_squared(rmet, j1 - boxs[0] / 2 - 1, j2 - boxs[1] / 2 - 1, j3 - boxs[2] / 2 - 1);
                gbox_at(g, j1, j2, j3) = g_of(h2, two_pi_r, 0.01);
            }
        }
    }
    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    static const Format heading(
        "(//, 5x, 'The G function Values in the Integration Box ', '(Radius= ', f7.2, ') --', // 12x, "
        "'L sections, with H across')");
    static const Format section("(/, 15x, 'Section L = ', i2, /)");
    static const Format row("(15x, 15f10.5)");
    heading.write(print, {state.slimtz.radius});
    std::vector<FormatValue> line;
    for (int j3 = 1; j3 <= boxs[2]; ++j3) {
        section.write(print, {j3});
        for (int j2 = 1; j2 <= boxs[1]; ++j2) {
            line.clear();
            for (int j1 = 1; j1 <= boxs[0]; ++j1) line.emplace_back(gbox_at(g, j1, j2, j3));
            row.write(print, line);
        }
    }
}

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
    if (g.ggrid.size() == static_cast<std::size_t>(ggrid_plane) * ggrid_points) {
        t.grid_values.assign(block * sub_position_blocks, 0.0f);
        std::size_t at = 0;
        for (int s3 = 0; s3 < sub_positions; ++s3) {
            for (int s2 = 0; s2 < sub_positions; ++s2) {
                for (int s1 = 0; s1 < sub_positions; ++s1, at += block) {
                    fill_g_block(g, b, true,
                                 {first_sub_position(t.boxs, 0) + s1, first_sub_position(t.boxs, 1) + s2,
                                  first_sub_position(t.boxs, 2) + s3},
                                 t.grid_values.data() + at);
                }
            }
        }
    }

    // Crystal A's values over the box of its terms and their Friedel mates, with margins of twice
    // the box's half-width (and the extra lanes of the last row along h).
    const auto written = state.xxpand.written_box();
    const real* cells = state.xxpand.value_cells();
    if (!written || cells == nullptr) return t;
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
    t.cube.assign(static_cast<std::size_t>(t.plane) * static_cast<std::size_t>(count[2]), 0.0f);
    for (int l = 0; l < count[2]; ++l) {
        for (int kk = 0; kk < count[1]; ++kk) {
            for (int h = 0; h < count[0]; ++h) {
                Hkl index{t.low[0] + h, t.low[1] + kk, t.low[2] + l};
                if (index[2] < 0) index = {-index[0], -index[1], -index[2]};
                if (!xxpand::is_inside(index[0], index[1], index[2])) continue;
                t.cube[static_cast<std::size_t>(h + t.row * kk + t.plane * l)] =
                    cells[xxpand::cell_offset(index[0], index[1], index[2])];
            }
        }
    }
    // A box centre within the terms' box widened by the half-width reads only cells held here;
    // every such cell and its mate also lie inside the look-up cube (h and k within the cube's
    // lowest index and its negative, l within the cube's highest).
    constexpr std::array<int, 3> cube_reach{-xxpand::lowest[0], -xxpand::lowest[1], xxpand::highest[2]};
    for (std::size_t i = 0; i < 3; ++i) t.reach[i] = std::min(extent[i] + b.half[i], cube_reach[i] - b.half[i]);
    return t;
}

}  // namespace kova
