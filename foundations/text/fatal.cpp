// The fatal-error exception, its helpers, and the fatal end of a program's run.
#include "foundations/text/fatal.hpp"

#include <ostream>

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

void write_fatal_lines(std::ostream& terminal, const FatalError& error) {
    for (const auto& line : error.lines()) terminal << line << '\n';
    terminal.flush();
}

bool run_and_terminate(std::ostream& terminal, const std::function<void()>& run,
                       const std::function<void()>& terminate) {
    try {
        run();
    } catch (const FatalError& error) {
        write_fatal_lines(terminal, error);
        if (error.kind() == FatalKind::terminate) {
            try {
                terminate();
            } catch (const FatalError& again) {
                write_fatal_lines(terminal, again);
            }
        }
        return false;
    }
    return true;
}

}  // namespace foundations
