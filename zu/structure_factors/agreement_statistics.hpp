// The calculated structure-factor file of FUNC SFCA and the agreement between observed and
// calculated amplitudes and intensities by resolution shell and index parity.
#pragma once

#include "zu/state/state.hpp"

namespace zu {

/// newobs: writes the fixed pairs as the calculated structure-factor file (with the observed
/// amplitude when observed data were read) and prints the statistics when they were.
void newobs(State& state);

/// gtstat: correlation coefficients, scale factors and R factors by shell and parity class on the
/// print file, the totals on the terminal; nothing without observed data.
void gtstat(State& state);

}  // namespace zu
