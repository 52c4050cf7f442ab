// The check both programs make of the intensities F**p of a reading before their squares are
// summed: the first reflection whose intensity squared is beyond single precision, and the fatal
// end that names it, or the setting the user gave that took the intensities there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/numerics/constants.hpp"

namespace foundations {

/// A reflection of a file whose intensity does not fit single precision once squared (the intensity
/// itself may well fit: F = 1E18 gives 1E36).
struct TooLargeIntensity {
    std::size_t record = 0;  ///< the file's record the reflection starts in
    real f = 0;              ///< its amplitude as read
};

/// The squares of the intensities of a reading, summed in double, and the first reflection whose
/// squared intensity alone is beyond single precision.
class IntensitySquares {
  public:
    /// Adds the square of `intensity`, the intensity of the reflection of amplitude `f` read
    /// from file record `record`.
    void add(double intensity, std::size_t record, real f);
    double sum() const { return sum_; }
    const std::optional<TooLargeIntensity>& first_too_large() const { return first_too_large_; }

  private:
    double sum_ = 0.0;
    std::optional<TooLargeIntensity> first_too_large_;
};

/// "APOW [   7.00]": a setting the user gave and its value, in a field wide enough for any value
/// (a power of 1E10 reads "APOW [ 0.100E+11]").
std::string power_setting(std::string_view command, real power);

/// What the fatal end of intensities beyond single precision names.
struct IntensityOverflow {
    std::string_view routine;       ///< "FOBSIN", "BOBSIN", "COBSIN"
    bool blank_line_first;          ///< the program's fatal messages start with an empty line
    std::string file;               ///< the reflection file
    std::string settings;           ///< what the user gave that raised the intensities ("APOW [   7.00]"), or nothing
    std::string_view power_command; ///< the command of the power, when the user gave one
    std::string_view limit_command; ///< the command of the upper limit of F ("ACUT", "FREJ")
    std::optional<TooLargeIntensity> too_large;  ///< the first reflection whose square is too large alone
};

/// The fatal end of a reading whose intensities F**p are beyond single precision: the statistics
/// and scores would be Infinity or NaN. It names the first reflection whose squared intensity is
/// too large alone, or says
/// that their squares only sum beyond it, and what to do; a power is named only when given.
[[noreturn]] void raise_intensity_overflow(const IntensityOverflow& overflow);

}  // namespace foundations
