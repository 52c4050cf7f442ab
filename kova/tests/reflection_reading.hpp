// The reading fixture of the reflection-file tests: crystals A, B and C of one cell and group,
// read by kova's readers into their records.
#pragma once

#include <sstream>
#include <string_view>

#include "foundations/reflections/resolution_shells.hpp"
#include "foundations/reflections/tests/reflection_fixtures.hpp"
#include "kova/records/records.hpp"
#include "kova/records/reflection_files.hpp"

namespace foundations::reading_fixture {

using kova::acryst;
using kova::bcryst;
using kova::ccryst;
using kova::memory;
using testing::set_cell;
using testing::set_group;

/// The records and streams of one reading, crystals A, B and C sharing one cell and group.
struct Reading {
    celdim cells;
    spgcym symmetry;
    acryst a;
    bcryst b;
    ccryst c;
    dshell shells;
    memory work;
    LargeTermSettings settings;
    std::ostringstream print;
    std::ostringstream terminal;

    Reading(const CellValues& cell, std::string_view group) {
        for (int crystal = 1; crystal <= 3; ++crystal) {
            set_cell(cells, crystal, cell);
            set_group(symmetry, crystal, group);
        }
        b.power = c.power = 2.0f;
        b.sigcut = c.sigcut = 1.0f;
        b.fmin = c.fmin = 1.0f;
        b.format = c.format = a.format;
    }
    void fobsin(int crystal) {
        gtdgrd(shells, a.dmax, a.dmin);
        kova::fobsin(crystal, a, b, shells, work, cells, symmetry, settings, "TITLE", print, terminal);
    }
    void bobsin() {
        gtdgrd(shells, a.dmax, a.dmin);
        kova::bobsin(a, b, work, shells, cells, symmetry, settings, "TITLE", print, terminal);
    }
    void cobsin() {
        gtdgrd(shells, a.dmax, a.dmin);
        kova::cobsin(a, c, work, shells, cells, symmetry, settings, "TITLE", print, terminal);
    }
    /// Entry i (1-based) of the crystal-A list: index, value, phase.
    Hkl hkl(int i) const { return unpack_hkl(work.apack[static_cast<std::size_t>(i - 1)]); }
    real value(int i) const { return work.aint[static_cast<std::size_t>(i - 1)]; }
    real phase(int i) const { return work.aphase[static_cast<std::size_t>(i - 1)]; }
};

// A cubic cell of 8 Angstrom: 1/d**2 of (h, k, l) is (h*h + k*k + l*l) / 64, exact in floats.
inline constexpr CellValues cubic{8, 8, 8, 90, 90, 90};

/// A reading that accepts every record with a non-zero index: values and phases come back as read.
inline Reading accept_everything() {
    Reading run(cubic, "P1");
    run.a.dmax = 1000.0f;
    run.a.dmin = 0.01f;
    run.a.sigcut = 0.0f;
    run.a.fmin = -1.0e6f;
    run.settings.phased = true;  // with p = 2 the stored value is F itself
    return run;
}

}  // namespace foundations::reading_fixture
