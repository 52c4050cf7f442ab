// The words of one command line and the fixed-length text fields they fill.
#include "zu/command_words.hpp"

#include <ostream>

#include "foundations/text/format.hpp"

namespace zu {

namespace {

const foundations::NumberReaderOptions number_options{foundations::CommandVariant::translation, nullptr};

}  // namespace

std::string_view CommandWords::word(int k) const {
    return foundations::word_text(line_, words_, k);
}

std::string_view CommandWords::typed(int k) const {
    return foundations::word_text(copy_, words_, k);
}

int CommandWords::length(int k) const {
    return foundations::word_length(words_, k);
}

std::string_view CommandWords::upper_from(int first) const {
    return foundations::words_text(line_, words_, first, count());
}

std::string_view CommandWords::typed_from(int first) const {
    return foundations::words_text(copy_, words_, first, count());
}

real CommandWords::real_value(int k) const {
    real x = 0;
    foundations::rrread(word(k), length(k), x, number_options);
    return x;
}

int CommandWords::integer_value(int k) const {
    int i = 0;
    foundations::iiread(word(k), length(k), i, number_options);
    return i;
}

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
