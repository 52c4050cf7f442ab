// Shared set-up of the rotation-function tests: a state with crystal A and B cells, a look-up cube
// and large terms made by hand, the print file captured in memory, and an independent summation
// of the Rossmann-Blow kernel.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/crystal/cell.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "kova/records/reflection_files.hpp"
#include "kova/records/state.hpp"

namespace kova::testing {

using foundations::Hkl;

/// The terminal lines of the fatal error that `action` raises (empty when it raises none).
inline std::vector<std::string> fatal_lines(const std::function<void()>& action) {
    try {
        action();
    } catch (const foundations::FatalError& error) {
        return error.lines();
    }
    return {};
}

/// A state with completed cells of crystals A and B, their (de)orthogonalisation matrices, a look-up
/// cube of crystal A filled by hand and a list of B large terms.
struct HandMadeCrystals {
    std::ostringstream terminal;
    std::ostringstream print;
    State state{terminal};
    /// Crystal A's intensities as registered, l >= 0 (the test's own look-up).
    std::map<Hkl, real> a_values;

    HandMadeCrystals(const foundations::CellValues& cell_a, const foundations::CellValues& cell_b) {
        static_cast<std::ostream&>(state.print).rdbuf(print.rdbuf());
        state.celdim.cell[0] = cell_a;
        state.celdim.cell[1] = cell_b;
        std::ostringstream listing;
        for (int crystal = 1; crystal <= 2; ++crystal)
            foundations::gtcell(crystal, state.celdim, listing, "T");
        foundations::gtomdm(1, state.celdim, "AXABZ", state.miscel.aorth, listing, listing);
        foundations::gtomdm(2, state.celdim, "AXABZ", state.miscel.bdeorth, listing, listing);
        kova::allocate_b_list(state.memory);
        kova::allocate_c_list(state.memory);
        state.xxpand.allocate();
        state.cntrol.iaobs = 1;
    }

    /// Registers crystal A's value of one index (l >= 0) in the cube and in the test's table.
    void set_a(const Hkl& hkl, real value) {
        state.xxpand.set(hkl[0], hkl[1], hkl[2], value, nullptr);
        a_values[hkl] = value;
    }

    /// Random crystal-A values for every index within `reach` of the origin, l >= 0.
    void fill_a(int reach, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(1.0f, 100.0f);
        for (int l = 0; l <= reach; ++l) {
            for (int k = -reach; k <= reach; ++k) {
                for (int h = -reach; h <= reach; ++h) set_a({h, k, l}, value(random));
            }
        }
    }

    void add_b(const Hkl& hkl, real value) {
        const auto n = static_cast<std::size_t>(state.bcryst.nbig++);
        state.memory.bhkl[n] = hkl;
        state.memory.bint[n] = value;
    }

    void add_c(const Hkl& hkl, real value) {
        const auto n = static_cast<std::size_t>(state.ccryst.nbig++);
        state.memory.chkl[n] = hkl;
        state.memory.cint[n] = value;
    }

    /// Crystal A's value of any index from the test's own table (Friedel mate for l < 0).
    double a_value(const Hkl& hkl) const {
        const Hkl index = hkl[2] < 0 ? Hkl{-hkl[0], -hkl[1], -hkl[2]} : hkl;
        const auto found = a_values.find(index);
        return found == a_values.end() ? 0.0 : found->second;
    }

    /// H squared of a real index vector in crystal A, from its direct cell (reciprocal basis
    /// vectors built here, not from the metric the program uses).
    double h_squared(const std::array<double, 3>& v) const {
        const auto& c = state.celdim.cell[0];
        const double pi = 3.141592653589793;
        const double ca = std::cos(c[3] * pi / 180), cb = std::cos(c[4] * pi / 180),
                     cg = std::cos(c[5] * pi / 180);
        const double sg = std::sin(c[5] * pi / 180);
        // Direct basis: a along x, b in the xy plane.
        const std::array<double, 3> a{c[0], 0, 0};
        const std::array<double, 3> b{c[1] * cg, c[1] * sg, 0};
        const double cx = c[2] * cb;
        const double cy = c[2] * (ca - cb * cg) / sg;
        const std::array<double, 3> cc{cx, cy, std::sqrt(c[2] * c[2] - cx * cx - cy * cy)};
        const auto cross = [](const std::array<double, 3>& u, const std::array<double, 3>& w) {
            return std::array<double, 3>{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                         u[0] * w[1] - u[1] * w[0]};
        };
        const auto bc = cross(b, cc), ca_ = cross(cc, a), ab = cross(a, b);
        const double volume = a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];
        std::array<double, 3> s{};
        for (std::size_t i = 0; i < 3; ++i) s[i] = (v[0] * bc[i] + v[1] * ca_[i] + v[2] * ab[i]) / volume;
        return s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
    }

    /// G of a real index vector from the closed form, 1 below `threshold` in x.
    double g_of(const std::array<double, 3>& v, double threshold) const {
        const double x = 2 * 3.141592653589793 * state.slimtz.radius * std::sqrt(h_squared(v));
        return x < threshold ? 1.0 : 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    }

    /// The kernel sum written out plainly: G given as a function of (d, e).
    double independent_sum(const foundations::Matrix3& k,
                           const std::function<double(const std::array<double, 3>&, const Hkl&)>& g) const {
        double total = 0;
        const auto& boxs = state.slimtz.boxs;
        for (int n = 0; n < state.bcryst.nbig; ++n) {
            const Hkl hb = state.memory.bhkl[static_cast<std::size_t>(n)];
            std::array<double, 3> rotated{};
            Hkl c{};
            std::array<double, 3> d{};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) rotated[i] += hb[j] * static_cast<double>(k[j + 3 * i]);
                c[i] = static_cast<int>(std::round(-rotated[i]));
                d[i] = c[i] + rotated[i];
            }
            for (int e1 = -boxs[0] / 2; e1 <= boxs[0] / 2; ++e1) {
                for (int e2 = -boxs[1] / 2; e2 <= boxs[1] / 2; ++e2) {
                    for (int e3 = -boxs[2] / 2; e3 <= boxs[2] / 2; ++e3) {
                        const double ia = a_value({c[0] + e1, c[1] + e2, c[2] + e3});
                        total += ia * state.memory.bint[static_cast<std::size_t>(n)] * g(d, Hkl{e1, e2, e3});
                    }
                }
            }
        }
        return total;
    }
};

}  // namespace kova::testing
