// Orientation entries and their rotation matrices.
#include "kova/commands/orientation_lists.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "foundations/text/format.hpp"
#include "foundations/numerics/rotation.hpp"
#include "kova/commands/command_words.hpp"

namespace kova {

using foundations::Format;

namespace {

/// The four rotation conventions an entry can be built in.
enum class Convention { zyz, zxz, xzk, xyk };

/// The matrix of the angles (t1, t2, t3) in one convention; the first angle is at least -999, so
/// the conversion builds.
Matrix3 rotation_matrix(Convention convention, Triple angles) {
    Matrix3 r{};
    switch (convention) {
        case Convention::zyz:
            foundations::euler1(angles[0], angles[1], angles[2], r);
            break;
        case Convention::zxz:
            foundations::euler2(angles[0], angles[1], angles[2], r);
            break;
        case Convention::xzk:
            foundations::polar1(angles[0], angles[1], angles[2], r);
            break;
        case Convention::xyk:
            foundations::polar2(angles[0], angles[1], angles[2], r);
            break;
    }
    return r;
}

/// The entry gtmatx works on: its numbers, type letter, code (none for a LOCS axis) and the place
/// its matrix goes to.
struct Entry {
    Triple angles;
    char letter;
    std::string* code;
    Matrix3* matrix;
};

Entry newest_entry(State& state, OrientationList list) {
    switch (list) {
        case OrientationList::locs: {
            const auto n = static_cast<std::size_t>(state.locaxs.naxis - 1);
            return {state.locaxs.axang[n], state.locaxs.axtype[n], nullptr, &state.loksym.locrot[n]};
        }
        case OrientationList::locu:
            return {state.updati.anlocu, state.updati.cdlocu.front(), &state.updati.cdlocu,
                    &state.updati.rmlocu};
        case OrientationList::loco:
            return {state.updati.anloco, state.updati.cdloco.front(), &state.updati.cdloco,
                    &state.updati.rmloco};
        default: {
            const OrientationListView view = orientation_list(state, list);
            const auto n = static_cast<std::size_t>(view.count - 1);
            return {view.angles[n], view.codes[n].front(), &view.codes[n], &view.matrices[n]};
        }
    }
}

/// Forgets the newest entry: a list or the LOCS axes shrink and their slot gets back its start-up
/// type (so the next entry given without a letter is not built with this one's letter), LOCU is
/// switched off. LOCO keeps its previous matrix; its caller restores the previous numbers.
void drop_entry(State& state, OrientationList list) {
    switch (list) {
        case OrientationList::locs: {
            locaxs& axes = state.locaxs;
            --axes.naxis;
            const auto n = static_cast<std::size_t>(axes.naxis);
            axes.axtype[n] = 'P';
            axes.axfold[n] = 2;
            break;
        }
        case OrientationList::locu:
            state.cntrol.ilocu = 0;
            state.updati.cdlocu = std::string(default_orientation_code);
            break;
        case OrientationList::loco:
            break;
        default: {
            const OrientationListView view = orientation_list(state, list);
            --view.count;
            view.codes[static_cast<std::size_t>(view.count)] = std::string(default_orientation_code);
            break;
        }
    }
}

void warn_unknown_axis_letter(std::ostream& terminal, char letter) {
    static const Format warning(
        "(' GTMATX> *Warning* Unknown Axis Specification <', a, '>, Only E, P, V, or D supported -- IGNORED')");
    warning.write(terminal, {std::string(1, letter)});
}

/// Polar angles (XZK) of a LOCS axis given as a vector ("V") or by direction values ("D"), with
/// kappa = 360 / fold; nothing, after a warning that says why, when the axis gives no usable
/// rotation.
bool axis_polar_angles(char letter, const Triple& numbers, int fold, Triple& polar, std::ostream& terminal) {
    const std::string name(1, letter);
    if (fold < 1) {
        // The rotation of such an axis is 360 / fold: a fold word under 1, or an angle of whole
        // turns, gives none.
        static const Format no_fold(
            "(' GTMATX> *Warning* The ', a, ' axis has no fold of 1 or more (a fold word under 1, or ', "
            "'an angle of whole turns) -- Axis IGNORED')");
        no_fold.write(terminal, {name});
        return false;
    }
    const double x = numbers[0];
    const double y = numbers[1];
    const double z = numbers[2];
    const double to_degrees = 1.0 / static_cast<double>(foundations::degrees_to_radians);
    const double phi = (std::fabs(x) > 0.01 || std::fabs(y) > 0.01) ? std::atan2(y, x) * to_degrees : 0.0;
    double cosine = z;
    if (letter == 'V') {
        const double length = std::sqrt(x * x + y * y + z * z);
        if (length <= 0) {
            static const Format zero(
                "(' GTMATX> *Warning* The V axis vector has zero length -- Axis IGNORED')");
            zero.write(terminal);
            return false;
        }
        cosine = std::clamp(z / length, -1.0, 1.0);
    } else if (z < -1 || z > 1) {
        static const Format outside(
            "(' GTMATX> *Warning* The third value of the D axis, ', f10.4, ', is no cosine (outside -1..1) ', "
            "'-- Axis IGNORED')");
        outside.write(terminal, {numbers[2]});
        return false;
    }
    polar = {static_cast<real>(phi), static_cast<real>(std::acos(cosine) * to_degrees),
             static_cast<real>(360.0 / fold)};
    return true;
}

}  // namespace

OrientationListView orientation_list(State& state, OrientationList list) {
    shouit& lists = state.shouit;
    switch (list) {
        case OrientationList::locr:
            return {lists.nlocr, lists.cdlocr, lists.anlocr, lists.rmlocr};
        case OrientationList::matr:
            return {lists.nmatr, lists.cdmatr, lists.anmatr, lists.rmmatr};
        case OrientationList::angl:
            return {lists.nangl, lists.cdangl, lists.anangl, lists.rmangl};
        case OrientationList::syms:
            return {state.shosym.nsyms, state.shosym.cdsyms, state.shosym.ansyms, state.shosym.rmsyms};
        case OrientationList::btoc:
            return {state.ccryst.nbtoc, state.ccryst.angcod, state.ccryst.angles, state.ccryst.rotmat};
        default:
            throw std::logic_error("orientation_list: LOCS, LOCU and LOCO are single entries");
    }
}

bool gtmatx(State& state, OrientationList list) {
    const Entry entry = newest_entry(state, list);
    const bool axis = list == OrientationList::locs;
    Triple angles = entry.angles;
    std::string convention;
    Convention kind = Convention::zyz;

    // An E or P axis carries its rotation in its angles: a fold word that gives no fold (under 1,
    // or an angle of whole turns) leaves the fold 0, which the local-symmetry set-up takes from the
    // rotation. A V or D axis needs its fold for its rotation.
    if (entry.letter == 'E' || entry.letter == 'P') {
        const bool euler = entry.letter == 'E';
        convention = euler ? state.angtyp.eulcon : state.angtyp.polcon;
        if (euler && convention == "ZYZ") {
            kind = Convention::zyz;
        } else if (euler && convention == "ZXZ") {
            kind = Convention::zxz;
        } else if (!euler && convention == "XZK") {
            kind = Convention::xzk;
        } else if (!euler && convention == "XYK") {
            kind = Convention::xyk;
        } else {
            static const Format unknown_euler(
                "(' GTMATX> *Warning* Unknown Euler Angle Type <', a, '> -- Axis IGNORED')");
            static const Format unknown_polar(
                "(' GTMATX> *Warning* Unknown Polar Angle Type <', a, '> -- Axis IGNORED')");
            (euler ? unknown_euler : unknown_polar).write(state.terminal, {convention});
            drop_entry(state, list);
            return false;
        }
        // A first angle below -999 would ask the conversion to derive the angles instead of building
        // the matrix: bring it into range by whole turns, which leaves the rotation the same.
        if (angles[0] < -999.0f) angles[0] = reduce_degrees(angles[0]);
    } else if (axis && (entry.letter == 'V' || entry.letter == 'D')) {
        const int fold = state.locaxs.axfold[static_cast<std::size_t>(state.locaxs.naxis - 1)];
        if (!axis_polar_angles(entry.letter, entry.angles, fold, angles, state.terminal)) {
            drop_entry(state, list);
            return false;
        }
        kind = Convention::xzk;
    } else {
        if (axis) {
            warn_unknown_axis_letter(state.terminal, entry.letter);
        } else {
            static const Format unknown_type(
                "(' GTMATX> *Warning* Unknown Angle Type <', a, '>, Only E or P supported -- IGNORED')");
            unknown_type.write(state.terminal, {std::string(1, entry.letter)});
        }
        drop_entry(state, list);
        return false;
    }

    *entry.matrix = rotation_matrix(kind, angles);
    if (entry.code != nullptr) *entry.code = std::string(1, entry.letter) + convention;
    return true;
}

}  // namespace kova
