// Peak refinement (fitpks): each of the top peaks climbs the direct rotation function on a
// 3 x 3 x 3 stencil of trial orientations, at 1 degree and then 0.5 degree.
#include "kova/report/peak_refinement.hpp"

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/numerics/matrix.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "kova/records/reflection_files.hpp"
#include "foundations/reflections/resolution_shells.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "kova/rotation/direct_search.hpp"
#include "kova/records/data_settings.hpp"
#include "kova/setup/input_check.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"
#include "kova/grids/search_angles.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

namespace {

/// The stencil f(a, b, c), a, b, c = 1..3; the not-computed marker marks a value not yet evaluated.
class Stencil {
  public:
    // A new stencil starts with all 27 slots not computed, so the first evaluate_stencil call on
    // it computes every used point.
    Stencil() { values_.fill(foundations::not_computed); }
    real& operator()(int a, int b, int c) { return values_[slot(a, b, c)]; }
    real operator()(int a, int b, int c) const { return values_[slot(a, b, c)]; }
    static bool is_evaluated(real v) { return !foundations::is_not_computed(v); }

  private:
    // The slots are row-major with a outermost: (1,1,1) is slot 0, (3,3,3) is slot 26, and the
    // centre (2,2,2) is 9 + 3 + 1 = 13. Indices outside 1..3 are not checked.
    static std::size_t slot(int a, int b, int c) {
        return static_cast<std::size_t>((a - 1) * 9 + (b - 1) * 3 + (c - 1));
    }
    std::array<real, 27> values_{};
};

struct StencilPlace {
    int a, b, c;
};

/// The stencil indices used along one axis: only the middle one for an axis of one grid point.
std::pair<int, int> used_range(int points) {
    // An axis of one grid point never leaves index 2. Its slots 1 and 3 are never evaluated, so
    // highest can never choose them and that angle stays fixed.
    return points == 1 ? std::pair{2, 2} : std::pair{1, 3};
}

/// Evaluates, on the loop's threads, every used stencil point not yet evaluated.
void evaluate_stencil(Stencil& f, const Triple& centre, real step, const ClimbSettings& settings, real scale,
                      const TrialValue& value) {
    // Only the missing points are gathered, so values carried over by a shift or kept at a step
    // change are not computed again.
    std::vector<StencilPlace> places;
    const auto [a0, a1] = used_range(settings.ngrid[0]);
    const auto [b0, b1] = used_range(settings.ngrid[1]);
    const auto [c0, c1] = used_range(settings.ngrid[2]);
    for (int a = a0; a <= a1; ++a) {
        for (int b = b0; b <= b1; ++b) {
            for (int c = c0; c <= c1; ++c) {
                if (!Stencil::is_evaluated(f(a, b, c))) places.push_back({a, b, c});
            }
        }
    }
    // Each thread writes only its own results slot. The stencil itself is filled serially after
    // the loop, so it is never written from two threads.
    std::vector<real> results(places.size());
    const auto body = [&](std::int64_t first, std::int64_t last, int) {
        for (std::int64_t q = first; q < last; ++q) {
            const StencilPlace& s = places[static_cast<std::size_t>(q)];
            // Stencil index 1, 2, 3 maps to the offsets -step, 0, +step; for example, centre 30
            // with step 0.5 and a = 3 gives 30.5.
            const Triple angles{centre[0] + static_cast<real>(s.a - 2) * step,
                                centre[1] + static_cast<real>(s.b - 2) * step,
                                centre[2] + static_cast<real>(s.c - 2) * step};
            // Every value is multiplied by the run's scale. After the first cross peak fixes it,
            // the values of all peaks are on that one scale.
            results[static_cast<std::size_t>(q)] = value(angles) * scale;
        }
    };
    foundations::parallel_for(static_cast<std::int64_t>(places.size()), {settings.threads, 1}, body);
    for (std::size_t q = 0; q < places.size(); ++q) f(places[q].a, places[q].b, places[q].c) = results[q];
}

/// The highest evaluated value, a outermost and c innermost; only a strictly higher value
/// replaces the one found first.
StencilPlace highest(const Stencil& f) {
    // The centre is returned when nothing is evaluated. top is only a placeholder, since found
    // decides the first pick.
    StencilPlace best{2, 2, 2};
    bool found = false;
    real top = 0;
    for (int a = 1; a <= 3; ++a) {
        for (int b = 1; b <= 3; ++b) {
            for (int c = 1; c <= 3; ++c) {
                const real v = f(a, b, c);
                if (!Stencil::is_evaluated(v)) continue;
                // On a tie, the earlier point in a, b, c order wins. A neighbour before slot 13
                // that equals the centre therefore still moves the climb.
                if (!found || v > top) {
                    best = {a, b, c};
                    top = v;
                    found = true;
                }
            }
        }
    }
    return best;
}

/// The stencil after the centre moved to (am, bm, cm): what the shift carries over, the rest not
/// evaluated.
Stencil shifted(const Stencil& f, const StencilPlace& m) {
    // New point (a,b,c) takes old point (a+m.a-2, b+m.b-2, c+m.c-2). For m = (3,2,2), new a = 1
    // and 2 take old a = 2 and 3, and new a = 3 stays not computed. The new centre holds the old
    // best value.
    Stencil moved;
    const auto inside = [](int i) { return i >= 1 && i <= 3; };
    for (int a = 1; a <= 3; ++a) {
        for (int b = 1; b <= 3; ++b) {
            for (int c = 1; c <= 3; ++c) {
                const int oa = a + m.a - 2, ob = b + m.b - 2, oc = c + m.c - 2;
                if (inside(oa) && inside(ob) && inside(oc)) moved(a, b, c) = f(oa, ob, oc);
            }
        }
    }
    return moved;
}

// Ends the run through raise_fatal with the terminate kind; the message names FITPKS, what was
// unknown and its name.
[[noreturn]] void raise_unknown_angles(std::string_view what, std::string_view name) {
    static const Format f("(/, ' ', a6, '> *Fatal* ', 'Unknown ', a, a, /, ' PROGRAM ABORT')");
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(f.render({"FITPKS", what, name})));
}

/// The rotation of search angles in the search type and convention.
Matrix3 trial_rotation(const angtyp& types, const Triple& angles) {
    // Angle type E accepts ZYZ or ZXZ and type P accepts XZK or XYK. Any other type or convention
    // ends the run.
    Matrix3 r{};
    real a1 = angles[0], a2 = angles[1], a3 = angles[2];
    if (types.srchty == "E") {
        if (types.eulcon == "ZYZ") {
            foundations::euler1(a1, a2, a3, r);
        } else if (types.eulcon == "ZXZ") {
            foundations::euler2(a1, a2, a3, r);
        } else {
            raise_unknown_angles("Euler angle type ", types.eulcon);
        }
    } else if (types.srchty == "P") {
        if (types.polcon == "XZK") {
            foundations::polar1(a1, a2, a3, r);
        } else if (types.polcon == "XYK") {
            foundations::polar2(a1, a2, a3, r);
        } else {
            raise_unknown_angles("Polar angle type ", types.polcon);
        }
    } else {
        raise_unknown_angles("search angle ", types.srchty);
    }
    return r;
}

/// Step 1 of the refinement: the data read again with the PKFI cut-off, expanded and scaled.
void read_data_again(State& state) {
    // ifast is cleared, and bigcut becomes the PKFI cut-off fitcut before the reads below.
    cntrol& c = state.cntrol;
    c.ifast = 0;
    state.slimtz.bigcut = state.svpeak.fitcut;
    // A map read back from its file skipped the second stage of the input check: crystal B of a
    // self function was never made, and the cut-offs never got their defaults.
    const bool second_stage_skipped = c.imapin != 0 || state.fitfit.impmap != 0;
    const foundations::LargeTermSettings settings = large_term_settings(state);
    const std::string& title = state.lunits.title;
    kova::fobsin(1, state.acryst, state.bcryst, state.dshell, state.memory, state.celdim, state.spgcym,
                        settings, title, state.print, state.terminal);
    // Crystal B comes from its own file for a cross function; for a self function it is built from
    // crystal A's data.
    if (!c.iself) {
        kova::bobsin(state.acryst, state.bcryst, state.memory, state.dshell, state.celdim, state.spgcym,
                            settings, title, state.print, state.terminal);
    } else {
        // gtself selects crystal B's terms itself when crystal A's data are switched on.
        const bool selected = second_stage_skipped && has_a_file(state);
        // Otherwise gtnbig picks B's large terms, unless gtself has already selected them.
        if (second_stage_skipped) gtself(state);
        if (!selected) {
            kova::gtnbig(2, state.acryst, state.bcryst, state.memory, state.dshell, state.celdim, settings,
                                state.print, state.terminal);
        }
    }
    if (c.icobs) {
        kova::cobsin(state.acryst, state.ccryst, state.memory, state.dshell, state.celdim, state.spgcym,
                            settings, title, state.print, state.terminal);
    }
    // The origin term is removed from crystal A only when iorig is set.
    if (c.iorig) kova::rmorgn(1, state.acryst, state.memory, state.dshell, state.celdim);
    if (second_stage_skipped) {
        slimtz& limits = state.slimtz;
        const bool locked = state.loksym.nloc > 1;
        // A zero rcutlo counts as unset: a self function gets -100 with local symmetry and 25
        // without, and a cross function gets 0 and 500.
        if (limits.rcutlo == 0) {
            if (c.iself)
                limits.rcutlo = locked ? -100.0f : 25.0f;
            else
                limits.rcutlo = locked ? 0.0f : 500.0f;
        }
        if (limits.rcuthi == 0) limits.rcuthi = 20.0f;
    }
    // The input check runs at stage 3 only after all the data and cut-offs above are in place.
    chekin(state, 3);
}

// Starts a new page, prints the heading with fitcut and n (and a terminal line), then the two
// angle conventions and their column names.
void write_heading(State& state, int n) {
    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    static const Format head(
        "(5x, 'Fine searches around peaks with the slow rotation function --', //, 10x, "
        "'The large-term cut-off is ', f5.2, //, 5x, 'Listing of the fitted angles of the top ', i4, "
        "' peaks --', //, 10x, 'No.', 12x, ' Old Angles ', 16x, 'S A N G L E', 19x, 'O A N G L E', 12x, "
        "'Old Ht.', 3x, ' New Ht. ')");
    head.write(print, {state.svpeak.fitcut, n});
    static const Format terminal("(' FITPKS> Fine searches around the top ', i3, ' peaks')");
    terminal.write(state.terminal, {n});
    const ListingColumnNames names = listing_column_names(state.angtyp);
    static const Format conventions(
        "(53x, '(', a, ', ', a, ')', 18x, '(', a, ', ', a, ')', /, 49x, a, 5x, a, 5x, a, 8x, a, 5x, a, 5x, a, /)");
    conventions.write(print, {names.first_type, names.first_convention, names.second_type, names.second_convention,
                              names.first[0], names.first[1], names.first[2], names.second[0], names.second[1],
                              names.second[2]});
}

}  // namespace

// Each pass fills the stencil, then moves the centre to the highest point. When the centre itself
// is highest, a step of 1 drops to 0.5 and a step of 0.5 ends the climb.
ClimbResult climb_peak(int peak, const Triple& start, const ClimbSettings& settings, real& scale,
                       const TrialValue& value, std::ostream& terminal) {
    ClimbResult result;
    result.centre = start;
    Stencil f;
    real step = 1.0f;
    int cycle = 1;
    while (true) {
        evaluate_stencil(f, result.centre, step, settings, scale, value);
        // This branch runs only at the very start: step 1 before any move. The 0.7 bound separates
        // the steps 1 and 0.5 without comparing floats for equality.
        if (step > 0.7f && cycle == 1) {
            if (settings.sets_scale) {
                const real middle = f(2, 2, 2);
                // A centre of 0 or less cannot fix a scale; the scale is left unchanged and the
                // climb stops at once.
                if (middle <= 0) {
                    static const Format refused(
                        "(' FITPKS> *Warning* Rotation function value is less than 0', /, "
                        "' FITPKS> Peak fitting will not be done')");
                    refused.write(terminal);
                    result.refused = true;
                    return result;
                }
                // For example, a centre of 250 gives factor 4. The scale is replaced, not
                // multiplied; fitpks passes 1 here, so later values, computed as value times 4,
                // match the rescaled ones.
                const real factor = 1000.0f / middle;
                scale = factor;
                for (int a = 1; a <= 3; ++a) {
                    for (int b = 1; b <= 3; ++b) {
                        for (int c = 1; c <= 3; ++c) {
                            if (Stencil::is_evaluated(f(a, b, c))) f(a, b, c) *= factor;
                        }
                    }
                }
            }
            // The old height is the start's value, after any rescaling.
            result.old_height = f(2, 2, 2);
        }
        const StencilPlace best = highest(f);
        if (best.a == 2 && best.b == 2 && best.c == 2) {
            if (step <= 0.7f) break;
            step = 0.5f;
            cycle = 1;
            // The neighbours at step 1 do not lie on the 0.5 stencil, so only the centre's value
            // is kept.
            const real middle = f(2, 2, 2);
            f = Stencil();
            f(2, 2, 2) = middle;
            continue;
        }
        result.centre[0] += static_cast<real>(best.a - 2) * step;
        result.centre[1] += static_cast<real>(best.b - 2) * step;
        result.centre[2] += static_cast<real>(best.c - 2) * step;
        // The point just moved to becomes the new centre, with its value carried over.
        f = shifted(f, best);
        // cycle counts moves at the current step and goes back to 1 when the step halves. It
        // reaches 11 on the tenth move, which ends the climb there.
        ++cycle;
        if (cycle > maximum_climb_moves) {
            static const Format too_many(
                "(' FITPKS> *Warning* Too many cycles for peak number ', i3, ', skipping search')");
            too_many.write(terminal, {peak});
            result.too_many_moves = true;
            break;
        }
    }
    // After too many moves, this is the value of the point just moved to, which was evaluated.
    result.new_height = f(2, 2, 2);
    return result;
}

real trial_orientation_value(const State& state, const Triple& angles) {
    Matrix3 r = trial_rotation(state.angtyp, angles);
    // With a pre-rotation, the matrix is r times prerot in that order.
    if (state.cntrol.iprer) {
        Matrix3 pre_rotated{};
        foundations::matmpy(r, state.proret.prerot, pre_rotated);
        r = pre_rotated;
    }
    const loksym& local = state.loksym;
    if (local.nloc <= 1) {
        real v = plain_point_value(state, r);
        if (state.cntrol.icobs) {
            const real g = gtcsum(state, r);
            // The product is v times g, except that two negative factors give a negative result: v
            // = -2, g = -3 gives -6, not 6.
            v = (v < 0 && g < 0) ? -(v * g) : v * g;
        }
        return v;
    }
    // A cross function uses every operator as l·r. A self function starts at the second operator,
    // uses r·l·rᵀ, and skips any matrix that cksymm flags at the rcuthi cut-off.
    const bool cross = state.cntrol.icros != 0;
    Matrix3 transposed{};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) foundations::at(transposed, i, j) = foundations::at(r, j, i);
    }
    double sum = 0;
    int used = 0;
    for (int op = cross ? 1 : 2; op <= local.nloc; ++op) {
        const Matrix3& l = local.locrot.at(static_cast<std::size_t>(op - 1));
        Matrix3 m{};
        if (cross) {
            foundations::matmpy(l, r, m);
        } else {
            Matrix3 left{};
            foundations::matmpy(r, l, left);
            foundations::matmpy(left, transposed, m);
            if (foundations::cksymm(m, state.spgcym, state.slimtz.rcuthi)) continue;
        }
        sum += plain_point_value(state, m);
        ++used;
    }
    // The mean is summed in double. When every operator was skipped, the result is the
    // skipped-by-cutoff marker.
    return used == 0 ? foundations::skipped_by_cutoff : static_cast<real>(sum / used);
}

void fitpks(State& state) {
    svpeak& peaks = state.svpeak;
    // Peaks are not refined when there are none, or for real-space or translation maps.
    if (peaks.npeak < 1 || state.miscel.rsrfty > 0 || state.tfuncn.tftype > 0) return;
    read_data_again(state);
    // The heading is printed before the n < 1 check, so it appears even when nfit is 0.
    const int n = std::min(peaks.npeak, peaks.nfit);
    write_heading(state, n);
    // The scale starts at 1. The climb that sets it stores it back here, and every later peak is
    // climbed with it.
    state.acryst.scale = 1.0f;
    if (n < 1) return;

    ClimbSettings settings;
    settings.ngrid = state.slimtz.ngrid;
    settings.threads = state.threads;
    // value is called from the stencil's threads, all reading the same state.
    const TrialValue value = [&state](const Triple& angles) { return trial_orientation_value(state, angles); };
    static const Format row("(10x, i3, 3x, 3f9.3, 3x, 3f9.3, 3x, 3f9.3, 3x, f7.2, 3x, f7.2)");
    for (int p = 1; p <= n; ++p) {
        const foundations::GridPoint point =
            foundations::pakind(peaks.ipeak[static_cast<std::size_t>(p - 1)], state.slimtz.ngrid);
        const Triple old_angles = search_values(state.slimtz, point);
        // Only the first peak of a cross function fixes the scale.
        settings.sets_scale = p == 1 && state.cntrol.icros != 0;
        real scale = state.acryst.scale;
        const ClimbResult climb = climb_peak(p, old_angles, settings, scale, value, state.terminal);
        state.acryst.scale = scale;
        // A refusal can happen only for peak 1, so nothing has been listed or saved in pkang yet.
        // ipkfi is cleared and no peak is refined.
        if (climb.refused) {
            state.cntrol.ipkfi = 0;
            return;
        }
        // The refined angles are saved even when the climb ran out of moves.
        peaks.pkang[static_cast<std::size_t>(p - 1)] = climb.centre;
        // The output angles come from trial_rotation of the refined angles, without the
        // pre-rotation that trial_orientation_value applies.
        const Triple out = output_angles(state, trial_rotation(state.angtyp, climb.centre));
        row.write(state.print, {p, old_angles[0], old_angles[1], old_angles[2], climb.centre[0], climb.centre[1],
                                climb.centre[2], out[0], out[1], out[2], climb.old_height, climb.new_height});
    }
}

}  // namespace kova
