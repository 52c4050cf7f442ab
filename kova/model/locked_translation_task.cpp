// The generalized locked translation function task: the orientations (peaks or grid points), the
// CA/P atoms of the packing test, the map of each orientation with its statistics, peaks and
// listing (gltfpk, gltfpc), and the placed copies in the refined-model file (ltfout, pcgltf).
#include "kova/model/locked_translation_task.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/search_map.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/text/run_files.hpp"
#include "kova/model/atomic_model.hpp"
#include "kova/model/refined_model_file.hpp"
#include "kova/grids/fourier_grids.hpp"
#include "kova/records/data_settings.hpp"
#include "kova/records/reflection_files.hpp"
#include "kova/grids/reported_map.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

namespace {

// Multiplies the matrix by the vector, y_i = sum_j m(i, j) x_j, reading the matrix through
// foundations::at with indices running 1 to 3 while the Triple components are 0-based.
Triple apply(const Matrix3& m, const Triple& x) {
    Triple y{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            y[static_cast<std::size_t>(i - 1)] += foundations::at(m, i, j) * x[static_cast<std::size_t>(j - 1)];
    return y;
}

// Drops only trailing blanks and keeps leading ones; an empty or all-blank text gives the empty
// string, so " model.pdb  " becomes " model.pdb".
std::string trimmed(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Only the first of the three names is looked at, in its four-character form, and it must equal
// "CA" or "P" padded with blanks, so names such as "CB" or "PA" do not match.
bool is_ca_or_p(const std::array<std::string, 3>& names) {
    const std::string name = foundations::fixed_text(names[0], 4);
    return name == "CA  " || name == "P   ";
}

// Stops the run through a fatal error of kind terminate with the three-line storage message, so
// the function never returns to its caller.
[[noreturn]] void raise_storage(const char* what) {
    foundations::raise_fatal(FatalKind::terminate, {std::string(" PCGLTF> *Fatal* ") + what,
                                                    " PCGLTF> Increase MAXGRD and re-compile program",
                                                    " Program Abort"});
}

}  // namespace

// Collects the local maxima of the rescaled map at or above `cut` into glpctf: at most
// max_ltf_peaks of them, highest first, with heights in ltfht and 1-based grid indices in ltfpk;
// nltfpk is reset first, so peaks of an earlier orientation are dropped.
void gltfpc(glpctf& settings, const LockedSearch& search, const std::vector<real>& map, real cut) {
    settings.nltfpk = 0;
    const SearchBox& box = search.box;
    const std::array<int, 3>& k = box.points;
    // Reads the map with x fastest: in a 10 x 8 x 5 box, point (2, 3, 1) sits at 2 + 10 * (3 + 8 *
    // 1) = 112.
    auto value = [&](int i, int j, int l) {
        return map[static_cast<std::size_t>(i + std::int64_t{k[0]} * (j + std::int64_t{k[1]} * l))];
    };
    std::vector<Triple> scratch;
    int& held = settings.nltfpk;
    for (int l = 0; l < k[2]; ++l)
        for (int j = 0; j < k[1]; ++j)
            for (int i = 0; i < k[0]; ++i) {
                const real v = value(i, j, l);
                // Written as a negated comparison, so a NaN value is skipped along with values
                // below the cut.
                if (!(v >= cut)) continue;
                // A full list takes only a peak above its lowest.
                if (held == max_ltf_peaks && !(v > settings.ltfht[max_ltf_peaks - 1])) continue;
                // A point is a peak when no in-box neighbour among the 26 around it is strictly
                // higher; neighbours outside the box are ignored, and equal neighbours do not
                // disqualify it, so a flat top can give several peaks.
                bool highest = true;
                for (int dl = -1; dl <= 1 && highest; ++dl)
                    for (int dj = -1; dj <= 1 && highest; ++dj)
                        for (int di = -1; di <= 1 && highest; ++di) {
                            const int a = i + di, b = j + dj, c = l + dl;
                            if (a < 0 || b < 0 || c < 0 || a >= k[0] || b >= k[1] || c >= k[2]) continue;
                            if (value(a, b, c) > v) highest = false;
                        }
                if (!highest) continue;
                // The same x-fastest index that `value` uses, turned into a translation by
                // box.position for the packing test.
                const std::int64_t p = i + std::int64_t{k[0]} * (j + std::int64_t{k[1]} * l);
                // Mode 3 tests contacts with other copies and with lattice neighbours; a nonzero
                // ncont marks a clash, and the point is then dropped before it can take a slot.
                if (search.packing != nullptr && ltfpak(*search.packing, box.position(p), 3, scratch).ncont != 0)
                    continue;
                // The new peak goes in front of the first held height that is strictly lower, so
                // among equal heights the point found earlier keeps the higher rank.
                int at = 0;
                while (at < held && !(settings.ltfht[static_cast<std::size_t>(at)] < v)) ++at;
                if (at >= max_ltf_peaks) continue;
                // Shifts the lower entries down by one; with a full list the loop starts at slot 9
                // and overwrites it, so the lowest peak falls off, e.g. held 10 and at 3 moves
                // slots 3..8 into 4..9.
                const int last = std::min(held, max_ltf_peaks - 1);
                for (int q = last; q > at; --q) {
                    settings.ltfht[static_cast<std::size_t>(q)] = settings.ltfht[static_cast<std::size_t>(q - 1)];
                    settings.ltfpk[static_cast<std::size_t>(q)] = settings.ltfpk[static_cast<std::size_t>(q - 1)];
                }
                settings.ltfht[static_cast<std::size_t>(at)] = v;
                // Stored from 1, which gltfpk and ltfout undo with index - 1 when they turn it
                // back into a translation.
                settings.ltfpk[static_cast<std::size_t>(at)] = {i + 1, j + 1, l + 1};
                // held rises by one until the list is full; after that each accepted peak replaces
                // the lowest one.
                held = std::min(held + 1, max_ltf_peaks);
            }
}

// Counts the map's points by kind, prints the statistics, rescales the computed values in place,
// then finds and lists the peaks; ltfout later reads the peaks this leaves in glpctf.
void gltfpk(State& state, const LockedSearch& search, std::vector<real>& map) {
    std::ostream& print = state.print;
    std::ostream& terminal = state.terminal;
    glpctf& settings = state.glpctf;
    settings.nltfpk = 0;
    const std::int64_t total = search.box.size();
    std::int64_t outside = 0, packing = 0, available = 0;
    double sum = 0, squares = 0;
    real low = 0, high = 0;
    for (std::int64_t p = 0; p < total; ++p) {
        const real v = map[static_cast<std::size_t>(p)];
        // The split at -1.0e15 separates the shell marker (-1.0e20) from the packing marker
        // (-1.0e10); everything at or above excluded_below counts as computed.
        if (v < -1.0e15f) {
            ++outside;
        } else if (v < ltf_excluded_below) {
            ++packing;
        } else {
            // The first computed value seeds both low and high, so a map whose values are all
            // negative still gets its true extremes.
            low = available == 0 ? v : std::min(low, v);
            high = available == 0 ? v : std::max(high, v);
            sum += v;
            // Accumulated in double so that the variance taken from these sums over up to
            // max_ltf_points values keeps its precision.
            squares += double{v} * v;
            ++available;
        }
    }
    // Guards against an empty box: with total 0 the division uses 1, so every percentage is 0.
    auto percent = [total](std::int64_t count) {
        return static_cast<real>(100.0 * static_cast<double>(count) / static_cast<double>(std::max<std::int64_t>(total, 1)));
    };
    static const Format points_line("(/, 10x, 'Total number of grid points ', i8, /)");
    static const Format outside_line(
        "(10x, 'Total number of grid points skipped for lying ', 'outside sphere', i8, ' (', f5.1, '%)', /)");
    static const Format packing_line(
        "(10x, 'Total number of grid points skipped due to    ', 'packing       ', i8, ' (', f5.1, '%)', /)");
    static const Format available_line(
        "(10x, 'Total number of grid points available for ', 'calculation       ', i8, ' (', f5.1, '%)', /)");
    points_line.write(print, {static_cast<long long>(total)});
    outside_line.write(print, {static_cast<long long>(outside), percent(outside)});
    packing_line.write(print, {static_cast<long long>(packing), percent(packing)});
    available_line.write(print, {static_cast<long long>(available), percent(available)});
    // Returning here leaves nltfpk at 0, so ltfout writes only its no-peak remark for this
    // orientation.
    if (available == 0) {
        static const Format none("(' GLTFPK> *Warning* ', 'No grid points available')");
        none.write(terminal);
        return;
    }
    static const Format maximum_line(
        "(10x, 'The maximum value of the GLTF ', e14.5, /, 10x, 'This will be re-scaled to make it 1000', /)");
    if (low == 0 && high == 0) {
        // A map of zeros (no pair of copies contributes) has nothing to scale and no peak.
        maximum_line.write(print, {high});
        static const Format zero("(' GLTFPK> *Warning* Maximum value of the locked TF is zero: no peaks')");
        zero.write(terminal);
        return;
    }
    // As in the report stage: a factor brings a positive maximum to 1000; a map whose maximum is
    // zero or negative is shifted to run from 0 to 1000, so that its highest point stays its top
    // peak and no value of it reaches the exclusion markers.
    const Rescaling rescaling = rescaling_to(rescaled_maximum, low, high);
    // A shifted rescaling comes with a warning on the terminal that tells a negative maximum apart
    // from a zero one.
    if (rescaling.is_shifted()) {
        if (high < 0) {
            static const Format negative("(' GLTFPK> *Warning* Maximum value of the locked TF is less than zero')");
            negative.write(terminal);
        } else {
            static const Format zero("(' GLTFPK> *Warning* Maximum value of the locked TF is zero')");
            zero.write(terminal);
        }
        // When every computed value is equal (low == high), the whole map goes to the top, so the
        // reported minimum is rescaled_maximum rather than 0.
        const real shifted_low = low < high ? 0.0f : rescaled_maximum;
        static const Format shifted_terminal(
            "(' GLTFPK> The map is shifted and scaled to run from ', f6.1, ' to ', f6.1)");
        shifted_terminal.write(terminal, {shifted_low, rescaled_maximum});
        static const Format shifted(
            "(10x, 'The maximum value of the GLTF ', e14.5, /, 10x, 'The minimum value of the GLTF ', e14.5, /, "
            "10x, 'A constant of ', e12.5, ' will be added and the sums multiplied by ', e12.5, /, 10x, "
            "'to make the minimum ', f6.1, ' and the maximum ', f6.1, /)");
        shifted.write(print, {high, low, rescaling.offset, rescaling.factor, shifted_low, rescaled_maximum});
    } else {
        maximum_line.write(print, {high});
    }
    const double count = static_cast<double>(available);
    const double mean = sum / count;
    // The mean is moved like every value, first by the offset and then by the factor; the standard
    // deviation below takes only the factor, since a shift does not change the spread, and the
    // variance is held at 0 or above against rounding.
    const double average = (mean + rescaling.offset) * rescaling.factor;
    const double deviation = rescaling.factor * std::sqrt(std::max(squares / count - mean * mean, 0.0));
    static const Format statistics(
        "(10x, 'The minimum of the GLTF is ', f8.2, /, 10x, 'The average of the GLTF is ', f8.2, /, 10x, "
        "'The s.  d.  of the GLTF is ', f8.2, /)");
    // Reports the rescaled minimum, so every figure in this block is on the rescaled scale.
    statistics.write(print, {rescaling.applied_to(low), static_cast<real>(average), static_cast<real>(deviation)});
    // A value far below a small positive maximum is kept above the exclusion markers.
    for (real& v : map)
        if (v > ltf_excluded_below) v = std::max(rescaling.applied_to(v), lowest_rescaled_ltf);
    // The cut is average + 3 sd, but never more than 300: average 200 and sd 50 give 350, so 300
    // is used. It is on the rescaled scale, which is why the map is rescaled before gltfpc reads
    // it.
    const auto cut = static_cast<real>(std::min(300.0, average + 3.0 * deviation));
    static const Format cut_line("(10x, 'Peak height cut-off ', f6.1, /)");
    cut_line.write(print, {cut});
    gltfpc(settings, search, map, cut);

    if (settings.nltfpk == 0) {
        static const Format none_terminal("(' GLTFPK> ', 'No peaks found in locked TF')");
        none_terminal.write(terminal);
        static const Format none("(10x, 'No peaks found in the locked TF')");
        none.write(print);
        return;
    }
    static const Format header(
        "(10x, 'Listing of the top ', i2, ' peaks', //, 12x, 'No.', '   I ', '   J ', '   K ', 3x, '    X   ', "
        "'    Y   ', '    Z   ', 3x, '  Height ', ' Ht/Sigma', ' Overlap', '  Cell', /)");
    header.write(print, {settings.nltfpk});
    static const Format count_line("(' GLTFPK> ', 'Number of peaks in the locked TF', i4)");
    count_line.write(terminal, {settings.nltfpk});
    static const Format peak_line("(13x, i2, 3i5, 3x, 3f8.2, 3x, f9.2, 3x, f6.2, i6, i8)");
    std::vector<Triple> scratch;
    for (int q = 0; q < settings.nltfpk; ++q) {
        const auto& index = settings.ltfpk[static_cast<std::size_t>(q)];
        const real height = settings.ltfht[static_cast<std::size_t>(q)];
        Triple t{};
        for (std::size_t a = 0; a < 3; ++a)
            t[a] = search.box.start[a] + static_cast<real>(index[a] - 1) * search.box.step[a];
        // A map of equal values has no spread: its heights are 0 standard deviations from the mean.
        const real sigmas = deviation > 0 ? static_cast<real>((height - average) / deviation) : 0.0f;
        PackingResult contacts;
        // Mode 2 counts contacts without stopping at a clash; with no packing test both columns
        // print 0.
        if (search.packing != nullptr) contacts = ltfpak(*search.packing, t, 2, scratch);
        peak_line.write(print, {q + 1, index[0], index[1], index[2], t[0], t[1], t[2], height, sigmas,
                                contacts.ncont, contacts.lattice});
    }
}

// Writes, for each of the first min(nltfpk, noutpk) peaks, every copy L_m (R x + t) of the model
// as atom records followed by TER; at the first atom whose values cannot be written it stops and
// returns that value, leaving the block incomplete.
std::optional<UnfitAtomValue> ltfout(const State& state, const LockedSearch& search, const Matrix3& rotation,
                                     std::ostream& out) {
    const glpctf& settings = state.glpctf;
    if (settings.nltfpk == 0) {
        static const Format none("('REMARK No peaks found in the locked TF', /, 'TER')");
        none.write(out);
        return std::nullopt;
    }
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    const atmdat& model = state.atmdat;
    // At least one copy is written, even when loksym lists no operator.
    const int copies = std::max(state.loksym.nloc, 1);
    const int written = std::min(settings.nltfpk, settings.noutpk);
    static const Format peak_line("(a, 2x, i5)");
    for (int q = 0; q < written; ++q) {
        peak_line.write(out, {"REMARK Coordinates for locked TF peak #", q + 1});
        const auto& index = settings.ltfpk[static_cast<std::size_t>(q)];
        Triple t{};
        for (std::size_t a = 0; a < 3; ++a)
            t[a] = search.box.start[a] + static_cast<real>(index[a] - 1) * search.box.step[a];
        for (int m = 0; m < copies; ++m) {
            const Matrix3& l = state.loksym.locrot[static_cast<std::size_t>(m)];
            for (int i = 0; i < model.natom; ++i) {
                const auto a = static_cast<std::size_t>(i);
                // ioutp 2 restricts the output to the CA and P atoms.
                if (settings.ioutp == 2 && !is_ca_or_p(model.aname[a])) continue;
                const Triple turned = apply(rotation, {model.xyzb[a][0], model.xyzb[a][1], model.xyzb[a][2]});
                const Triple placed = apply(l, {turned[0] + t[0], turned[1] + t[1], turned[2] + t[2]});
                // A chain character that is not in `letters` is treated as the blank at its end.
                std::size_t own = letters.find(model.chain[a]);
                if (own == std::string_view::npos) own = letters.size() - 1;
                // Each copy shifts the chain character along `letters`, wrapping after 37: chain
                // 'A' with m = 2 gives 'C', and chain '9' with m = 2 wraps to 'A'.
                const char chain = letters[(own + static_cast<std::size_t>(m)) % letters.size()];
                // Serials are numbered per copy in blocks of natom, so they differ between copies;
                // atoms skipped by ioutp 2 leave gaps in the numbering.
                const long long serial = static_cast<long long>(m) * model.natom + i + 1;
                if (auto unfit = find_unfit_atom_value(serial, model.aname[a], chain, model.icode[a], placed,
                                                       model.xyzb[a][3]))
                    return unfit;
                out << model_atom_record(serial, model.aname[a], chain, model.icode[a], placed, model.xyzb[a][3])
                    << '\n';
            }
        }
        // Each peak's copies end with their own TER.
        out << "TER\n";
    }
    return std::nullopt;
}

// Fills atwork and nca with the CA and P atoms of the model for the packing test; when there are
// many of them it keeps only every second or third atom and lowers novmax to match.
void keep_packing_atoms(State& state) {
    atmdat& model = state.atmdat;
    glpctf& settings = state.glpctf;
    std::vector<Triple> kept;
    for (int i = 0; i < model.natom; ++i) {
        const auto a = static_cast<std::size_t>(i);
        if (is_ca_or_p(model.aname[a])) kept.push_back({model.xyzb[a][0], model.xyzb[a][1], model.xyzb[a][2]});
    }
    model.nca = static_cast<int>(kept.size());
    static const Format terminal_count("(' PCGLTF> ', 'Number of Ca or P atoms ', i4)");
    static const Format print_count("(10x, 'Number of Ca or P atoms in atomic model', i4, /)");
    terminal_count.write(state.terminal, {model.nca});
    print_count.write(state.print, {model.nca});
    // Rounds nca / 200 and caps it at 3: 250 atoms give 1 (all kept), 350 give 2, and 500 or more
    // give 3.
    const int every = std::min(static_cast<int>(model.nca / 200.0 + 0.5), 3);
    if (every >= 2) {
        static const Format too_many("(' PCGLTF> *Warning* Too many Ca or P atoms. Every ', a, ' one will be kept')");
        too_many.write(state.terminal, {every == 2 ? "second" : "third"});
        static const Format saved("(10x, 'Every ', a, ' Ca or P atom will be saved', /)");
        saved.write(state.print, {every == 2 ? "second" : "third"});
        // The clash limit is cut along with the atoms: with novmax 20, every second atom gives 13
        // (integer division) and every third atom gives 10.
        settings.novmax = every == 2 ? 2 * settings.novmax / 3 : settings.novmax / 2;
        std::vector<Triple> thinned;
        // Counting from 1 keeps the atoms whose position is a multiple of `every`, e.g. the 2nd,
        // 4th, 6th and so on.
        for (std::size_t j = 1; j <= kept.size(); ++j)
            if (j % static_cast<std::size_t>(every) == 0) thinned.push_back(kept[j - 1]);
        kept = std::move(thinned);
        model.nca = static_cast<int>(kept.size());
        static const Format terminal_kept("(' PCGLTF> ', 'Number of Ca or P atoms kept ', i4)");
        static const Format print_kept("(10x, 'Number of Ca or P atoms kept for packing check', i4, /)");
        terminal_kept.write(state.terminal, {model.nca});
        print_kept.write(state.print, {model.nca});
    }
    model.atwork = std::move(kept);
}

// Replaces svpeak's list with up to MAXPKS points of the reported map above height * mapmax,
// highest first, stored as 1-based map indices; any unused slot holds -1.
void select_grid_points(State& state, real height) {
    svpeak& peaks = state.svpeak;
    peaks.ipeak.fill(-1);
    peaks.npeak = 0;
    const real threshold = height * state.miscel.mapmax;
    const std::span<real> map = reported_map(state);
    const std::int64_t points = foundations::MapLayout{state.slimtz.ngrid}.points();
    std::vector<real> values;
    std::vector<int> indices;
    for (std::int64_t p = 0; p < points; ++p) {
        const real v = map[static_cast<std::size_t>(p)];
        // Points marked skipped_after_report and values not above the threshold (NaN included) are
        // passed over.
        if (v == skipped_after_report || !(v > threshold)) continue;
        if (static_cast<int>(values.size()) == MAXPKS && v < values.back()) continue;
        // values stays in descending order; a new value goes in front of the values equal to it,
        // and the overflow check below then drops the lowest entry.
        const auto at = std::lower_bound(values.begin(), values.end(), v, [](real a, real b) { return a > b; });
        const auto offset = at - values.begin();
        values.insert(at, v);
        indices.insert(indices.begin() + offset, static_cast<int>(p + 1));
        if (static_cast<int>(values.size()) > MAXPKS) {
            values.pop_back();
            indices.pop_back();
        }
    }
    std::copy(indices.begin(), indices.end(), peaks.ipeak.begin());
    peaks.npeak = static_cast<int>(indices.size());
    static const Format terminal_line("(' PCGLTF> ', 'Number of RF grid points selected ', i4)");
    static const Format print_line("(/, 10x, 'Total number of RF grid points ', i4)");
    terminal_line.write(state.terminal, {peaks.npeak});
    print_line.write(state.print, {peaks.npeak});
}

namespace {

/// The task ends without a calculation: a warning, and status 1 at the end of the run.
void produce_nothing(State& state, const char* reason) {
    // Sets task_produced_nothing, which the header comment says gives status 1 at the end of the
    // run; the warning names the reason on the terminal.
    static const Format warning("(' PCGLTF> *Warning* ', a, ': no GLTF calculation')");
    warning.write(state.terminal, {reason});
    state.task_produced_nothing = true;
}

}  // namespace

// Checks that the run is a plain cross-rotation search with at least two local-symmetry operators,
// reads the model and crystal B, sets up the box and storage, then for each orientation computes
// the map, finds its peaks and writes the placed copies.
void pcgltf(State& state) {
    const cntrol& c = state.cntrol;
    std::ostream& terminal = state.terminal;
    std::ostream& print = state.print;
    glpctf& settings = state.glpctf;
    if (!c.icros || state.miscel.rsrfty > 0 || state.tfuncn.tftype > 0 || c.iprer || c.imapin) {
        produce_nothing(state, "GLTF follows a cross-rotation function search only");
        return;
    }
    if (state.loksym.nloc < 2) {
        produce_nothing(state, "Fewer than two local symmetry operators");
        return;
    }
    // An nrfpe of 2000 or more asks for grid points of the rotation map rather than its peaks, and
    // the part above 2000 sets their height.
    const bool grid_points = settings.nrfpe >= 2000;
    if (state.svpeak.npeak < 1 && !grid_points) {
        produce_nothing(state, "No rotation function peaks");
        return;
    }
    if (!grid_points) {
        static const Format count("(' PCGLTF> ', 'GLTF calculation of ', i3, ' rotation peaks')");
        count.write(terminal, {std::min(settings.nrfpe, state.svpeak.npeak)});
    }

    atmdat& model = state.atmdat;
    atminp(model, state.pcrefi.pdbinp, state.lunits.title, terminal, print);
    // A model without atoms ends the task with status 1 and no warning of its own.
    if (model.natom < 1) {
        state.task_produced_nothing = true;
        return;
    }
    static const Format atoms("(' PCGLTF> ', 'Number of atoms in search model ', i5)");
    atoms.write(terminal, {model.natom});
    atmfff(model, terminal, print);

    // Crystal B read again with the GLTF cut-off and expanded to P1; the grid is chosen for the
    // expanded terms.
    state.slimtz.bigcut = settings.glcut;
    const foundations::LargeTermSettings large = large_term_settings(state);
    bobsin(state.acryst, state.bcryst, state.memory, state.dshell, state.celdim, state.spgcym, large,
           state.lunits.title, print, terminal);
    expanb(state.bcryst, state.memory, state.spgcym, large.phased, state.lunits.title, print, terminal);
    inifft(state);
    foundations::nupage(print, state.lunits.title);

    // Only used when nrfpe is above 1000: nrfpe 2250 gives (250 / 100) - 2 = 0.5, so grid points
    // above half of mapmax are chosen.
    const real height = static_cast<real>((settings.nrfpe - 2000) / 100.0 - 2.0);
    if (grid_points) {
        static const Format heading(
            "(/, 5x, 'GLTF calculation of rotation function grid ', 'points with heights > ', f6.2, /)");
        heading.write(print, {height});
    } else {
        static const Format heading("(/, 5x, 'GLTF calculation of ', i3, ' rotation ', 'function peaks', /)");
        heading.write(print, {std::min(settings.nrfpe, state.svpeak.npeak)});
    }
    LockedSearch search;
    // search_box also fills ngltf and gslim, which the region listing below prints, so it has to
    // run before that listing.
    search.box = search_box(settings);
    search.rmin = settings.rmin;
    search.rmax = settings.rmax;
    search.pack = c.ipack != 0;
    search.threads = state.threads;

    const int operators = state.loksym.nloc;
    // Each term takes 2 reals per operator; 20000 large terms and 30 operators need 1.2 million
    // reals.
    if (2 * std::int64_t{state.bcryst.nbig} * operators > max_ltf_structure_factor_reals)
        raise_storage("Too many reflections and local symmetry operators");
    if (search.box.size() > max_ltf_points) raise_storage("Too many LTF search grid points");

    // Must run before the check below, which uses the nca left after thinning.
    keep_packing_atoms(state);
    // The packing test's storage, checked once for the whole task.
    if (3 * std::int64_t{model.nca} * operators > max_packing_reals)
        foundations::raise_fatal(FatalKind::terminate,
                                 {" LTFPAK> *Fatal* Too many Ca or P atoms", " Program Abort"});

    // The refined-model file is checked only once the storage is known to suffice; it is made (and
    // an earlier run's replaced) at the first model written.
    static const Format written("(' PCGLTF> Atomic coordinates after GLTF are written to file -> ', a)");
    static const Format cannot_open(
        "(' PCGLTF> *Fatal* Error opening output coordinate file ', a, /, ' Program Abort')");
    static const Format cannot_write(
        "(' PCGLTF> *Fatal* Error writing output coordinate file ', a, /, ' Program Abort')");
    std::optional<RefinedModelFile> out;
    const std::string output_name = trimmed(state.pcrefi.pdbout);
    // An empty output name means no refined-model file, and ltfout is never called.
    if (!output_name.empty())
        out.emplace(terminal, "PCGLTF", output_name, output_name, trimmed(state.pcrefi.pdbinp),
                    RefinedModelFileFormats{written, cannot_open, cannot_write});

    static const Format limits(
        "(10x, 'Maximum radius for GLTF search  ', f5.1, //, 10x, 'Minimum radius allowed for GLTF ', f5.1, //, "
        "10x, 'Maximum number of close contacts allowed', i4, //, 10x, 'Minimum contact distance', f5.1, //, 10x, "
        "'Search Region --', /)");
    limits.write(print, {settings.rmax, settings.rmin, settings.novmax, settings.dcont});
    static const Format axis_line(
        "(15x, 'Coordinate', i2, ' -- Starting : ', f9.2, ', Ending : ', f9.2, ', Increment : ', f6.2, ', Number ', "
        "'of grid points ', i3)");
    for (std::size_t a = 0; a < 3; ++a)
        axis_line.write(print, {static_cast<int>(a + 1), settings.gslim[a][0], settings.gslim[a][1],
                                settings.gslim[a][2], settings.ngltf[a]});
    static const Format cut_line("(/, 10x, 'Large-term cut-off for GLTF calculation ', f6.2)");
    cut_line.write(print, {state.slimtz.bigcut});

    cntrol& flags = state.cntrol;
    // 25 or more operators force direct summation; idire is changed in the shared control flags,
    // not only for this call.
    if (operators >= 25 && !flags.idire) {
        static const Format too_many(
            "(' PCGLTF> *Warning* ', 'Too many NCS operators', /, ' PCGLTF> ', 'Direct summation will be used')");
        too_many.write(terminal);
        flags.idire = 1;
    }
    static const Format method("(' PCGLTF> ', 'The locked TF will be calculated by ', a)");
    method.write(terminal, {flags.idire ? "direct summation" : "FFT"});

    memory& work = state.memory;
    const int count = std::max(state.bcryst.nbig, 0);
    const double factor = 1.0e-6 / double{state.bcryst.avgint};
    // Rescales the large-term intensities in place by 1e-6 / avgint once, before any orientation
    // is summed.
    for (int k = 0; k < count; ++k) work.bint[static_cast<std::size_t>(k)] = static_cast<real>(work.bint[static_cast<std::size_t>(k)] * factor);

    // Above 1000 the orientations come from grid points of the reported map, which replace
    // svpeak's list.
    if (settings.nrfpe > 1000) select_grid_points(state, height);

    const foundations::GridFftPlan plan(state.fft3do);
    std::vector<real> grid;
    std::vector<real> map(static_cast<std::size_t>(search.box.size()));
    // Each term's Hermitian-grid position and its mate's, taken from columns 1 and 2 of chkl,
    // which ltffft uses to place the terms.
    std::vector<std::array<int, 2>> positions(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < positions.size(); ++k) positions[k] = {work.chkl[k][1], work.chkl[k][2]};
    std::vector<Matrix3> local(state.loksym.locrot.begin(), state.loksym.locrot.begin() + operators);
    LockedTranslationTerms terms;
    const int orientations = grid_points ? state.svpeak.npeak : std::min(settings.nrfpe, state.svpeak.npeak);
    bool any_peak = false;
    for (int p = 1; p <= orientations; ++p) {
        static const Format working("(' PCGLTF> ', 'Working on rotation function peak ', i3)");
        working.write(terminal, {p});
        // Refined angles are used only for real peaks; grid points keep their grid orientation.
        ltfset(state, p, !grid_points, plan, grid, terms);
        // The packing atoms depend on R, so they are rebuilt for each orientation; search.packing
        // points at this local and is cleared at the end of the iteration so that it never
        // outlives it.
        const PackingTest packing = packing_test(state, terms.rotation);
        search.packing = &packing;
        if (flags.idire) {
            // gltfun evaluates only points that still hold ltf_not_computed, so the map is reset
            // for every orientation; ltffft sets every point itself.
            std::fill(map.begin(), map.end(), ltf_not_computed);
            gltfun(terms, search, map, terminal);
        } else {
            ltffft(terms, search, positions, state.miscel.bdeorth, local, plan, grid, map, terminal);
        }
        // Rescales the map and leaves this orientation's peaks in glpctf for ltfout.
        gltfpk(state, search, map);
        any_peak = any_peak || settings.nltfpk > 0;
        if (out) {
            // The copies for one orientation are written whole or, when a record would hold
            // asterisks, not at all (the run then ends with status 1).
            std::ostringstream block;
            static const Format remark("(a, i3)");
            block << "REMARK\n";
            remark.write(block, {"REMARK Atomic model after GLTF for RF peak #", p});
            block << "REMARK\n";
            if (const auto unfit = ltfout(state, search, terms.rotation, block)) {
                // The unfit value and peak number go to leave_out, and model_file_lost records
                // that a model was left out of the file.
                out->leave_out(p, *unfit);
                state.model_file_lost = true;
            } else if (settings.nltfpk == 0) {
                // An orientation without a peak places no model: its lines wait for one that does.
                out->hold(block.str());
            } else {
                out->write(block.str());
            }
        }
        search.packing = nullptr;
    }
    if (!any_peak) {
        static const Format none(
            "(' PCGLTF> *Warning* No locked TF peak for any orientation: no position found')");
        none.write(terminal);
        state.task_produced_nothing = true;
    }
    // Closes the refined-model file once every orientation has been handled.
    if (out) out->close();
}

}  // namespace kova
