// The defined ends of an input's run: a fatal end of the package is one of the outcomes a harness
// expects, not a finding.
#pragma once

#include <functional>

namespace fuzz {

/// Runs one input's work, taking a fatal end of the package (a FatalError of any kind: the
/// readers', the number readers', the termination routine's) as one of its defined ends, after
/// which the harness goes on to the next input. Anything else escapes, for the fuzzer to report.
void run_to_defined_end(const std::function<void()>& work);

}  // namespace fuzz
