// The peaks of a reported translation-function map: local maxima (minima of the R-factor maps)
// beyond a threshold in standard deviations, sorted best first and listed with their position,
// height and the contacts of the searched molecule placed there.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "zu/crystal/crystal_neighbours.hpp"
#include "zu/state/state.hpp"

namespace zu {

/// A map as the peak search reads it: function 1 F1F1 .. 7 ECEC; one value per grid point at its
/// packed index - 1 (functions 1 to 4: values below -900 are points removed by packing or a
/// cut-off; functions 5 to 7: on the unscaled scale); the point counts of its grid; the map scale
/// of the report (1 for functions 1 to 4).
struct ReportedMap {
    int function = 1;
    std::vector<real> values;
    std::array<int, 3> ngrid{1, 1, 1};
    real scale = 1.0f;
};

/// The R factor and correlation coefficient on amplitudes (percent) of the model with the
/// searched molecule moved by t (gtccr2), for the Fourier maps.
using AmplitudeAgreement = std::function<void(const Fractional& t, real& rf, real& ccf)>;

/// True when value a is better than b for the function: greater for the correlation and Fourier
/// maps, smaller for the R-factor maps (3, 4).
bool is_better(int function, real a, real b);

/// The packed indices (1-based) of the peaks of the map beyond `threshold` (unscaled), in the order
/// of the grid (axis 3 outermost, axis 1 innermost), at most MAXPKS (then the warning on
/// `terminal`). A peak has no strictly better neighbour among its up to 26 within the grid.
std::vector<int> find_peaks(const ReportedMap& map, real threshold, std::ostream& terminal);

/// The peaks sorted best first: entries i and j > i change places when j is strictly better.
void sort_best_first(const ReportedMap& map, std::vector<int>& peaks);

/// pksear: finds, sorts and lists the peaks of the map with the report's mean and standard
/// deviation, and the contact count of the searched molecule at each listed peak. The searched
/// molecule takes part as a fixed one while the contacts are counted; its flag and its atoms are
/// restored after each peak and on every way out.
void pksear(State& state, const ReportedMap& map, real mean, real sd, const std::string& name,
            const AmplitudeAgreement& gtccr2);

}  // namespace zu
