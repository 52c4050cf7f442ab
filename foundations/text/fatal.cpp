// The fatal-error exception and its helpers.
#include "foundations/text/fatal.hpp"

namespace foundations {

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace

FatalError::FatalError(FatalKind kind, std::vector<std::string> lines)
    : std::runtime_error(joined(lines)), kind_(kind), lines_(std::move(lines)) {}

void raise_fatal(FatalKind kind, std::vector<std::string> lines) { throw FatalError(kind, std::move(lines)); }

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace foundations
