// The contouring defaults set at start-up.
#pragma once

#include "kova/records/records.hpp"

namespace kova {

/// inicnt: contouring defaults (no level sets, line style 1, no section range, no plot file).
void inicnt(contor& levels, plotss& plots);

}  // namespace kova
