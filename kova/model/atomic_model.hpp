// kova's atomic search model: the PDB reader, the scattering-type table, the rigid groups of the
// P1PC refinement and the writer of the refined-model file.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/model/atom_records.hpp"
#include "foundations/model/scattering_types.hpp"
#include "kova/records/records.hpp"

namespace kova {

/// Scattering types in the table, and the columns of one type's coefficients.
inline constexpr int scattering_type_count = foundations::builtin_scattering_types;
inline constexpr int form_factor_coefficients = foundations::form_factor_terms;

/// attype: the scattering-type table: 4-character name patterns ("?" matches any character) and
/// the coefficients a1 b1 a2 b2 a3 b3 a4 b4 c of f(s) = sum a_j exp(-b_j s^2) + c,
/// s = sin(theta)/lambda (four-Gaussian fits as in International Tables Vol. C, 6.1.1.4).
struct attype {
    int ntype = scattering_type_count;
    std::array<std::string, scattering_type_count> tyname;
    std::array<std::array<real, form_factor_coefficients>, scattering_type_count> tycoef;
};

/// The fixed scattering-type table.
const attype& scattering_types();

/// The form factor of type `type` (1..13) at s squared = (sin(theta)/lambda)^2.
double form_factor(int type, double s_squared);

/// What the model reader found besides the atoms.
struct ModelReading {
    /// ATOM/HETATM lines skipped because a number on them does not read, and the first of them.
    foundations::SkippedAtomRecords unreadable;
};

/// atminp: reads the model file `pdbinp` into `model` (names, chain, insertion code, coordinates
/// centred at the origin, B after BO and BZ; types 0), listing it on `print` under a new page of
/// `title`. Leaves natom 0 when no atom is usable. Raises the fatal ends for a file that does not
/// open and for more than max_model_atoms atoms; warns on `terminal` once about unreadable lines.
ModelReading atminp(atmdat& model, const std::string& pdbinp, const std::string& title,
                    std::ostream& terminal, std::ostream& print);

/// atmfff: gives every atom its scattering type by the first table pattern, from the last type
/// down, that its name matches; unmatched atoms keep type 0 with a warning.
void atmfff(atmdat& model, std::ostream& terminal, std::ostream& print);

/// ckresi: residue-range test of atom `iatom` (1-based): with igrp 0 the search of the ranges'
/// start texts (a match sets igrp, irange, istate 0), with igrp > 0 the end test of the open
/// range, setting istate 1 (on the end residue) or 2 (past it).
void ckresi(const pcrefi& refinement, const atmdat& model, int& igrp, int& irange, int iatom, int& istate);

/// gtgrup: the rigid groups from the GROU ranges: igroup of every atom, gcen and ngroup; groups
/// of 100 atoms or fewer are dropped with a warning and the rest renumbered.
void gtgrup(pcrefi& refinement, atmdat& model, std::ostream& terminal, std::ostream& print);

/// One atom record of the refined-model file; the serial is written modulo 100000 so that every
/// record reads back.
std::string model_atom_record(long long serial, const std::array<std::string, 3>& names, char chain, char icode,
                              const Triple& xyz, real b);

/// A number of an atom record too wide for its field, which the record would hold as asterisks:
/// the atom (its number in the model and its names), what the number is and its value.
struct UnfitAtomValue {
    long long serial = 0;
    std::array<std::string, 3> names;
    const char* what = "";
    real value = 0;
};

/// The first number of the atom record model_atom_record makes that does not fit its field.
std::optional<UnfitAtomValue> find_unfit_atom_value(long long serial, const std::array<std::string, 3>& names,
                                                    char chain, char icode, const Triple& xyz, real b);

/// The warning of `routine` that the model for RF peak `peak` is not written to file `file_name`,
/// naming the atom and the number that does not fit.
void warn_unfit_model(std::ostream& terminal, std::string_view routine, int peak, const UnfitAtomValue& unfit,
                      const std::string& file_name);

/// atmout: the current P1PC model (every atom moved by the overall angles or its group's
/// parameters) as atom records and a TER line on `out`; nothing written, and the first number
/// that does not fit, when an atom record would hold asterisks.
std::optional<UnfitAtomValue> atmout(const atmdat& model, const pcrefi& refinement, const angtyp& types,
                                     std::ostream& out);

}  // namespace kova
