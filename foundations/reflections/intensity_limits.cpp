// The check of the intensities of a reading against single precision.
#include "foundations/reflections/intensity_limits.hpp"

#include <cmath>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/read_limits.hpp"

namespace foundations {

// The square is taken in double, so squares beyond single precision still add to the sum; only the
// first reflection whose square alone fails the check is kept, later ones leave it unchanged.
void IntensitySquares::add(double intensity, std::size_t record, real f) {
    const double square = intensity * intensity;
    sum_ += square;
    if (!first_too_large_ && !has_single_precision_sum_of_squares(square)) first_too_large_ = TooLargeIntensity{record, f};
}

std::string power_setting(std::string_view command, real power) {
    // f7.2 shows powers from -99.99 to 999.99; others in E form rather than asterisks.
    static const Format fixed("(a, ' [', f7.2, ']')");
    static const Format exponent("(a, ' [', e10.3, ']')");
    // A power of 500 fits, while -150 and 1000 fail the test and are shown in E form.
    const bool fits = std::fabs(power) < 99.995f || (power > 0 && power < 999.995f);
    std::string text = (fits ? fixed : exponent).render({std::string(command), power});
    // The setting is placed inside other text, so the line end of the rendered record is dropped.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void raise_intensity_overflow(const IntensityOverflow& overflow) {
    const std::string routine(overflow.routine);
    const std::string limit(overflow.limit_command);
    const std::string power(overflow.power_command);
    std::string text;
    // With no settings the heading names no cause; otherwise it names what the user gave.
    if (overflow.settings.empty()) {
        static const Format head("(1x, a, '> *Fatal* ', 'Intensities beyond single precision')");
        text += head.render({routine});
    } else {
        static const Format head("(1x, a, '> *Fatal* ', 'Intensities beyond single precision with ', a)");
        text += head.render({routine, overflow.settings});
    }
    // A reflection too large alone is named by its record and F; without one, only the sum of the
    // squares went beyond single precision.
    if (overflow.too_large) {
        static const Format record(
            "(1x, a, '> ', 'Record ', a, ' of reflection file ', a, ' holds F =', e11.4, "
            "': the square of its intensity is beyond single precision')");
        text += record.render({routine, std::to_string(overflow.too_large->record), overflow.file,
                               overflow.too_large->f});
        // Without a power command the advice can only point at the upper limit of F.
        if (power.empty()) {
            static const Format advice("(1x, a, '> ', 'Mend the record, or leave it out with the upper limit of F of ', a)");
            text += advice.render({routine, limit});
        } else {
            static const Format advice(
                "(1x, a, '> ', 'Give a smaller ', a, ', or mend the record or leave it out with the upper limit of F ', "
                "'of ', a)");
            text += advice.render({routine, power, limit});
        }
    } else {
        static const Format sum(
            "(1x, a, '> ', 'No squared intensity of reflection file ', a, ' is beyond single precision alone, ', "
            "'but the sum of the squares is')");
        text += sum.render({routine, overflow.file});
        if (power.empty()) {
            static const Format advice("(1x, a, '> ', 'Leave out the largest amplitudes with the upper limit of F of ', a)");
            text += advice.render({routine, limit});
        } else {
            static const Format advice(
                "(1x, a, '> ', 'Give a smaller ', a, ', or leave out the largest amplitudes with the upper limit of ', "
                "'F of ', a)");
            text += advice.render({routine, power, limit});
        }
    }
    static const Format end("(' PROGRAM ABORT')");
    text += end.render();
    // The rendered text is split into lines so an empty line can go first when the program's fatal
    // messages start that way; this function does not return.
    std::vector<std::string> lines = split_lines(text);
    if (overflow.blank_line_first) lines.insert(lines.begin(), "");
    raise_fatal(FatalKind::terminate, std::move(lines));
}

}  // namespace foundations
