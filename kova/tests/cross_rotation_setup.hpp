// A cross-rotation run set up as the driver and the input check set it up: the model's P1 box as
// crystal A, a crystal as crystal B, both read, crystal A's Patterson origin removed, both expanded
// to P1, the G grid filled and the B terms pre-scaled. Shared by the tests and the benchmark.
#pragma once

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "foundations/crystal/cell.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "kova/records/reflection_files.hpp"
#include "foundations/reflections/resolution_shells.hpp"
#include "foundations/crystal/space_groups.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"
#include "kova/records/state.hpp"

namespace kova::testing {

struct CrystalFile {
    std::filesystem::path file;
    foundations::CellValues cell;
    std::string_view group;
};

/// The name a file-name field is given for `file`: a file elsewhere is copied into the working
/// folder (every test has one of its own) and named there, so that the name fits the field
/// wherever the project lies.
inline std::string field_name_in_working_folder(const std::filesystem::path& file) {
    if (!file.has_parent_path()) return file.string();
    std::filesystem::copy_file(file, file.filename(), std::filesystem::copy_options::overwrite_existing);
    return file.filename().string();
}

/// The search grid set up from slim without a listing: points = (end - start) / step + 1.5.
inline void set_grid_from_limits(State& state) {
    for (std::size_t m = 0; m < 3; ++m) {
        auto& s = state.slimtz.slim[m];
        state.slimtz.ngrid[m] = s[2] <= 0 ? 1 : static_cast<int>((s[1] - s[0]) / s[2] + 1.5f);
    }
}

/// A cross-rotation run between crystal A (the model's box) and crystal B at dmax..dmin Angstrom.
struct CrossRotationRun {
    std::ostringstream terminal;
    std::ostringstream print;
    State state{terminal};

    CrossRotationRun(const CrystalFile& a, const CrystalFile& b, real dmax, real dmin, real radius) {
        static_cast<std::ostream&>(state.print).rdbuf(print.rdbuf());
        state.cntrol.icros = 1;
        state.cntrol.iself = 0;
        state.cntrol.iaobs = 1;
        state.cntrol.ibobs = 1;
        state.slimtz.radius = radius;
        state.slimtz.rcutlo = 500.0f;  // the input check's default for a cross search
        state.slimtz.rcuthi = 20.0f;
        auto table = std::make_unique<foundations::symspg>();
        foundations::inispg(*table);
        const CrystalFile* crystals[] = {&a, &b};
        for (int crystal = 1; crystal <= 2; ++crystal) {
            const CrystalFile& given = *crystals[crystal - 1];
            state.celdim.cell[static_cast<std::size_t>(crystal - 1)] = given.cell;
            foundations::gtcell(crystal, state.celdim, print, state.lunits.title);
            foundations::symnam(given.group, crystal, state.spgcym);
            foundations::spgsym(crystal, *table, state.spgcym, print, terminal);
        }
        foundations::gtomdm(1, state.celdim, "AXABZ", state.miscel.aorth, print, terminal);
        foundations::gtomdm(2, state.celdim, "AXABZ", state.miscel.bdeorth, print, terminal);

        acryst& ca = state.acryst;
        bcryst& cb = state.bcryst;
        ca.dmax = dmax;
        ca.dmin = dmin;
        ca.file = kova::text_field(field_name_in_working_folder(a.file));
        ca.format = kova::text_field("(3I4,2F8.2)");
        cb.file = kova::text_field(field_name_in_working_folder(b.file));
        cb.format = ca.format;
        cb.power = ca.power;
        cb.sigcut = ca.sigcut;
        cb.fmin = ca.fmin;
        foundations::LargeTermSettings settings;
        settings.bigcut = state.slimtz.bigcut;
        foundations::gtdgrd(state.dshell, ca.dmax, ca.dmin);
        kova::fobsin(1, ca, cb, state.dshell, state.memory, state.celdim, state.spgcym, settings,
                            state.lunits.title, print, terminal);
        kova::bobsin(ca, cb, state.memory, state.dshell, state.celdim, state.spgcym, settings,
                            state.lunits.title, print, terminal);
        kova::rmorgn(1, ca, state.memory, state.dshell, state.celdim);
        kova::expand(1, ca, state.memory, state.xxpand, state.spgcym, false, false, print, terminal);
        kova::expanb(cb, state.memory, state.spgcym, false, state.lunits.title, print, terminal);
        gtggrd(state);
        // Pre-scale: origin removed, box volume, B's mean intensity and term count.
        const auto& boxs = state.slimtz.boxs;
        const double s = 0.5 * boxs[0] * boxs[1] * boxs[2] * static_cast<double>(cb.avgint) * cb.nbig;
        ca.scale = static_cast<real>(1.0 / s);
        for (int n = 0; n < cb.nbig; ++n) state.memory.bint[static_cast<std::size_t>(n)] *= ca.scale;
    }

    void set_limits(const std::array<std::array<real, 3>, 3>& slim) {
        state.slimtz.slim = slim;
        set_grid_from_limits(state);
    }
};

}  // namespace kova::testing
