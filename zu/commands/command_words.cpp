// The words of one command line and the fixed-length text fields they fill.
#include "zu/commands/command_words.hpp"

#include <ostream>

#include "foundations/text/format.hpp"

namespace zu {

void store_text(std::string& field, std::string_view text, std::size_t length, std::ostream& terminal,
                std::string_view prefix) {
    field = fixed_text(text, length);
    const auto last = text.find_last_not_of(' ');
    if (last != std::string_view::npos && last >= length) {
        static const foundations::Format warning(
            "(a,'*Warning* ','Text longer than ',i2,' characters is cut  > ',"
            "a)");
        warning.write(terminal, {std::string(prefix), length, field});
    }
}

std::string enclosed_format(std::string_view text) {
    if (!text.empty() && text.front() == '(') return std::string(text);
    std::string format("(");
    format.append(text).append(")");
    return format;
}

}  // namespace zu
