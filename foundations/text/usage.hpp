// The command-line arguments of the programs: they read their commands from standard input, so
// the only arguments they know ask for their usage text.
#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>

namespace foundations {

/// Exit status after the usage text was asked for ("-h", "--help") and after any other argument.
inline constexpr int usage_asked_status = 0;
inline constexpr int usage_refused_status = 2;

/// Looks at a program's arguments (argv[1..argc-1]): none, and the program runs (nullopt); exactly
/// one, "-h" or "--help", and `usage` is written on `out`, status 0; anything else, and `usage` is
/// written on `error`, status 2. The program ends with the status returned.
std::optional<int> find_usage_exit_status(int argc, const char* const* argv, std::string_view usage,
                                          std::ostream& out, std::ostream& error);

}  // namespace foundations
