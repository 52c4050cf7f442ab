// The run's data settings as its stages ask for them.
#include "kova/records/data_settings.hpp"

namespace kova {

bool has_a_source(const State& state) {
    return state.cntrol.iaobs || state.fitfit.afit;
}
bool has_b_source(const State& state) {
    return state.cntrol.ibobs || state.fitfit.bfit;
}

foundations::LargeTermSettings large_term_settings(const State& state) {
    foundations::LargeTermSettings settings;
    settings.bigcut = state.slimtz.bigcut;
    settings.phased = state.tfuncn.tftype >= 2 || state.miscel.rsrfty > 0;
    settings.fast = state.cntrol.ifast != 0;
    settings.norm = state.cntrol.inorm != 0;
    settings.orig = state.cntrol.iorig != 0;
    settings.norm_cap = state.frfdat.ecap;
    return settings;
}

}  // namespace kova
