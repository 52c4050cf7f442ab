// The peak search and listing of a reported translation-function map.
#include "zu/maps/translation_peaks.hpp"

#include <algorithm>
#include <ostream>
#include <utility>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/text/format.hpp"
#include "zu/packing/contacts.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::Format;

namespace {

/// Values of the grid maps below this are points removed by packing or a cut-off.
constexpr real removed_below = -900.0f;

// Functions 1 to 4 carry removed-point markers and take positions from the grid limits; the rest
// are Fourier maps, positioned by fractions of their own grid.
bool is_grid_map(int function) { return function >= 1 && function <= 4; }

/// While it lives, the searched molecule (flag R) is flagged T, so that the contact count takes
/// it with the fixed molecules; its flag and its atoms come back however the peak search ends.
class SearchedMoleculeAsFixed {
public:
    // Takes only the first molecule flagged R. Without one, searched_ stays null and neither
    // contact counts nor restoring do anything.
    explicit SearchedMoleculeAsFixed(atmdat& models) {
        for (Molecule& molecule : models.molecules) {
            if (molecule.molflg != 'R') continue;
            searched_ = &molecule;
            saved_ = molecule.atoms;
            molecule.molflg = 'T';
            break;
        }
    }
    // Runs on every return of pksear and during exception unwinding, as when contct ends fatally
    // between place and restore.
    ~SearchedMoleculeAsFixed() {
        if (searched_ == nullptr) return;
        searched_->atoms = saved_;
        searched_->molflg = 'R';
    }
    // A copy would restore the same molecule twice, from its own saved atoms.
    SearchedMoleculeAsFixed(const SearchedMoleculeAsFixed&) = delete;
    SearchedMoleculeAsFixed& operator=(const SearchedMoleculeAsFixed&) = delete;

    // A searched molecule without atoms counts as none, so contct is not called for it.
    bool has_atoms() const { return searched_ != nullptr && !saved_.empty(); }

    /// Places the molecule's atoms at their saved positions moved by t.
    void place(const Fractional& t) {
        // Always starts from the saved positions, so successive peaks don't add their shifts
        // together.
        for (std::size_t a = 0; a < saved_.size(); ++a)
            for (std::size_t i = 0; i < 3; ++i) searched_->atoms[a].xyz[i] = saved_[a].xyz[i] + t[i];
    }
    /// Puts the atoms back exactly where they were.
    void restore() {
        if (searched_ != nullptr) searched_->atoms = saved_;
    }

private:
    Molecule* searched_ = nullptr;
    std::vector<Atom> saved_;
};

/// The contact count of the searched molecule moved by t (0 without a searched molecule).
int contacts_at(State& state, SearchedMoleculeAsFixed& searched, const Fractional& t) {
    // Reset first so that both early exits and contct start from 0 contacts.
    state.svpeak.ncontact = 0;
    if (!searched.has_atoms()) return 0;
    searched.place(t);
    contct(state);
    // Puts the atoms back at once, so each peak's placement starts from the original model.
    searched.restore();
    return state.svpeak.ncontact;
}

}  // namespace

// Strict, so equal values never block each other, and ties in the sort keep their places.
bool is_better(int function, real a, real b) {
    return (function == 3 || function == 4) ? a < b : a > b;
}

// Returns peaks from a full scan in grid order, up to MAXPKS.
std::vector<int> find_peaks(const ReportedMap& map, real threshold, std::ostream& terminal) {
    const int f = map.function;
    const bool grid = is_grid_map(f);
    const auto& n = map.ngrid;
    auto value = [&](int i, int j, int k) {
        // Element i + n0 * (j + n1 * k): axis 1 varies fastest.
        return map.values[static_cast<std::size_t>(i + n[0] * (j + n[1] * k))];
    };
    std::vector<int> peaks;
    for (int k = 0; k < n[2]; ++k) {
        for (int j = 0; j < n[1]; ++j) {
            for (int i = 0; i < n[0]; ++i) {
                const real v = value(i, j, k);
                // Grid maps must be unremoved and strictly better than the threshold. Other maps
                // must be strictly above it whatever their function.
                const bool candidate = grid ? (v >= removed_below && is_better(f, v, threshold)) : v > threshold;
                if (!candidate) continue;
                bool peak = true;
                for (int dk = -1; dk <= 1 && peak; ++dk) {
                    for (int dj = -1; dj <= 1 && peak; ++dj) {
                        for (int di = -1; di <= 1 && peak; ++di) {
                            const int a = i + di, b = j + dj, c = k + dk;
                            // Neighbours outside the grid are skipped rather than wrapped, so edge
                            // points compare with fewer neighbours.
                            if ((di == 0 && dj == 0 && dk == 0) || a < 0 || b < 0 || c < 0 || a >= n[0] ||
                                b >= n[1] || c >= n[2])
                                continue;
                            const real w = value(a, b, c);
                            // Removed points neither block nor compete. In an R-factor map the
                            // -1e20 marker would otherwise be better than anything.
                            if (grid && w < removed_below) continue;
                            if (is_better(f, w, v)) peak = false;
                        }
                    }
                }
                if (!peak) continue;
                // The search stops at the first point beyond MAXPKS, so later grid sections are
                // never searched; the MAXPKS found so far are returned.
                if (static_cast<int>(peaks.size()) >= MAXPKS) {
                    static const Format too_many(
                        "(' PKSEAR> *Warning* ','More than ',i5,' peaks found ','already, skipping to output',/,"
                        "' PKSEAR> ','The ','PKCUT parameter of command PEAK should be increased')");
                    too_many.write(terminal, {MAXPKS});
                    return peaks;
                }
                // 1-based, the form that pakind decodes and that sort_best_first reads with index
                // - 1.
                peaks.push_back(1 + i + n[0] * (j + n[1] * k));
            }
        }
    }
    return peaks;
}

void sort_best_first(const ReportedMap& map, std::vector<int>& peaks) {
    // Exchange sort with O(n^2) comparisons. An equal later entry never moves forward, but swaps
    // can still reorder equal entries.
    auto value = [&](int index) { return map.values[static_cast<std::size_t>(index - 1)]; };
    for (std::size_t i = 0; i < peaks.size(); ++i)
        for (std::size_t j = i + 1; j < peaks.size(); ++j)
            if (is_better(map.function, value(peaks[j]), value(peaks[i]))) std::swap(peaks[i], peaks[j]);
}

void pksear(State& state, const ReportedMap& map, real mean, real sd, const std::string& name,
            const AmplitudeAgreement& gtccr2) {
    // Built first, so that the early returns and any exception restore the searched molecule.
    SearchedMoleculeAsFixed searched(state.atmdat);
    std::ostream& print = print_unit(state);
    const int f = map.function;
    const bool grid = is_grid_map(f);
    slimtz& limits = state.slimtz;
    svpeak& peaks = state.svpeak;
    static const Format heading(
        "(//,5x,a,' FUNCTION MAP PEAK SEARCH --',//,10x,'Peaks are cut off at ',f5.2,' sigma level ',"
        "', or on absolute scale, at ',f6.2)");
    static const Format grid_header(
        "(/,10x,'Listing of the top ',i4,' peaks --',//,15x,'No.',4x,'  I ','  J ','  K ',9x,'x',9x,'y',9x,'z',9x,"
        "'Height',2x,'Ht/Sigma',2x,'Contact'/)");
    static const Format fourier_header(
        "(/,10x,'Listing of the top ',i4,' peaks --',//,15x,'No.',4x,'  I ','  J ','  K ',9x,'x',9x,'y',9x,'z',9x,"
        "'Height',2x,'Ht/Sigma',2x,'CC_F',5x,'R_F',4x,'Contact'/)");
    static const Format grid_line("(15x,i3,4x,3i4,4x,3f10.4,4x,f7.2,3x,f6.2,i9)");
    static const Format fourier_line("(15x,i3,4x,3i4,4x,3f10.4,4x,f7.2,3x,f6.2,2f8.2,i7)");

    // Skips the search altogether, lists height 1000 and 0 sigmas, and leaves svpeak unchanged.
    if (state.spgcym.nsym == 1 && sd < -999.0f) {
        // P1 and a Fourier translation function: the origin is the only position.
        real rf = 0.0f, ccf = 0.0f;
        const Fractional origin{0.0f, 0.0f, 0.0f};
        // Without a callback, rf and ccf stay 0.
        if (gtccr2) gtccr2(origin, rf, ccf);
        const int contacts = contacts_at(state, searched, origin);
        nupage(state);
        heading.write(print, {name, 0.0f, 0.0f});
        fourier_header.write(print, {1});
        fourier_line.write(print, {1, 1, 1, 1, 0.0f, 0.0f, 0.0f, 1000.0f, 0.0f, ccf, rf, contacts});
        return;
    }

    // For example, mean 16, sd 7 and pkcut 1.9 give 16 + 13.3 = 29.3. The R-factor maps go below
    // the mean: 44 - 1 x 3 = 41.
    const real d = limits.pkcut * sd;
    real threshold = (f == 3 || f == 4) ? mean - d : mean + d;
    // The map values are unscaled, so the threshold is divided by the scale, which is 1 for the
    // grid maps, before comparing.
    threshold /= map.scale;
    peaks.peaks = find_peaks(map, threshold, state.terminal);
    peaks.npeak = static_cast<int>(peaks.peaks.size());
    // The heading reports the threshold back on the report's scale.
    heading.write(print, {name, limits.pkcut, threshold * map.scale});
    if (peaks.npeak == 0) {
        static const Format none("(//,10x,'No peaks found in the function map')");
        none.write(print);
        // The map is still the task's product; the terminal says that it holds no peak.
        static const Format none_terminal("(' PKSEAR> ','No peaks found in the function map')");
        none_terminal.write(state.terminal);
        return;
    }
    sort_best_first(map, peaks.peaks);
    static const Format count_terminal("(' PKSEAR> ','Number of peaks in TF map',i4)");
    count_terminal.write(state.terminal, {peaks.npeak});
    static const Format count_print("(/,10x,'Total number of peaks found ',i4)");
    count_print.write(print, {peaks.npeak});
    static const Format criterion(
        "(/,10x,'Contact criterion for peaks -- Distance ','cut-off',f5.2,'A (keeping every',i2,'th Ca atom)')");
    criterion.write(print, {limits.contact_distance, limits.calpha_step});

    // At most npklst lines, e.g. 5 of 12 peaks, while the printed count stays 12.
    const int listed = std::min(peaks.npeak, limits.npklst);
    (grid ? grid_header : fourier_header).write(print, {listed});
    const foundations::GridSizes sizes{map.ngrid[0], map.ngrid[1], map.ngrid[2]};
    for (int n = 0; n < listed; ++n) {
        const int index = peaks.peaks[static_cast<std::size_t>(n)];
        // Turns the packed index back into 1-based I, J, K, e.g. index 2 on a 5 x 1 x 1 grid gives
        // I = 2.
        const foundations::GridPoint point = foundations::pakind(index, sizes, foundations::GridIndexOptions{false});
        const std::array<int, 3> ijk{point.i, point.j, point.k};
        Fractional t{};
        real height = map.values[static_cast<std::size_t>(index - 1)];
        real rf = 0.0f, ccf = 0.0f;
        for (std::size_t a = 0; a < 3; ++a) {
            // A grid map gives start + (I - 1) x step, so I = 2 with step 0.1 from 0 is x = 0.1. A
            // Fourier map gives the fraction (I - 1) / n of the cell.
            t[a] = grid ? limits.slim[a][0] + static_cast<real>(ijk[a] - 1) * limits.slim[a][2]
                        : static_cast<real>(ijk[a] - 1) / static_cast<real>(map.ngrid[a]);
        }
        if (!grid) {
            // Fourier values are scaled to the report scale before they are printed and compared
            // with the mean.
            height *= map.scale;
            if (gtccr2) gtccr2(t, rf, ccf);
        }
        // A map without spread has no height in standard deviations: 0, never a division by 0.
        real sigmas = 0.0f;
        // The sign follows the direction of "better", so the R-factor peaks also list positive
        // sigmas, e.g. (44 - 30) / 3 = 4.67.
        if (sd > 0.0f) sigmas = (f == 3 || f == 4) ? (mean - height) / sd : (height - mean) / sd;
        // Counted for each listed peak only; unlisted peaks get no contact count.
        const int contacts = contacts_at(state, searched, t);
        if (grid) {
            grid_line.write(print, {n + 1, point.i, point.j, point.k, t[0], t[1], t[2], height, sigmas, contacts});
        } else {
            fourier_line.write(print,
                               {n + 1, point.i, point.j, point.k, t[0], t[1], t[2], height, sigmas, ccf, rf, contacts});
        }
    }
}

}  // namespace zu
