// The run's data settings as its stages ask for them.
#include "kova/records/data_settings.hpp"

namespace kova {

bool has_a_source(const State& state) {
    return state.cntrol.iaobs || state.fitfit.afit;
}
bool has_b_source(const State& state) {
    return state.cntrol.ibobs || state.fitfit.bfit;
}

bool has_a_file(const State& state) {
    return state.cntrol.iaobs != 0;
}
bool has_b_file(const State& state) {
    return state.cntrol.ibobs != 0;
}

std::string find_missing_crystal(const State& state) {
    if (!has_a_file(state)) {
        // Without crystal A's file, the answer is the letter in cross_data_missing when that is
        // non-zero, else "A"; crystal B's file is checked only when a cross function is set
        // (icros).
        return std::string(1, state.cross_data_missing != 0 ? state.cross_data_missing : 'A');
    }
    if (state.cntrol.icros && !has_b_file(state)) return "B";
    return {};
}

foundations::LargeTermSettings large_term_settings(const State& state) {
    foundations::LargeTermSettings settings;
    settings.bigcut = state.slimtz.bigcut;
    // Phases are read when the translation function's type is 2 or more, or when any real-space
    // search is set (rsrfty above 0); the readers then store F**(p/2) with the phases.
    settings.phased = state.tfuncn.tftype >= 2 || state.miscel.rsrfty > 0;
    settings.fast = state.cntrol.ifast != 0;
    settings.norm = state.cntrol.inorm != 0;
    settings.orig = state.cntrol.iorig != 0;
    settings.norm_cap = state.frfdat.ecap;
    return settings;
}

}  // namespace kova
