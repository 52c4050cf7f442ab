// Reading command lines from a program's command input.
#include "foundations/text/command_input.hpp"

#include <istream>
#include <sstream>

#include "foundations/text/format.hpp"

namespace foundations {

namespace {

/// Columns of a cut line that its warning quotes.
constexpr std::size_t quoted_columns = 40;

}  // namespace

bool read_command_line(std::istream& input, std::string& line, bool& cut, int columns) {
    line.clear();
    cut = false;
    const auto width = static_cast<std::size_t>(columns < 0 ? 0 : columns);
    int c = 0;
    bool any = false;
    bool carriage_return = false;  // a '\r' held back: it is dropped when the line ends after it
    while ((c = input.get()) != std::char_traits<char>::eof()) {
        any = true;
        if (c == '\n') break;
        if (carriage_return) {
            carriage_return = false;
            if (line.size() < width) {
                line.push_back('\r');
            } else {
                cut = true;
            }
        }
        if (c == '\r') {
            carriage_return = true;
            continue;
        }
        if (line.size() < width) {
            line.push_back(static_cast<char>(c));
        } else if (c != ' ') {
            cut = true;
        }
    }
    if (!any) return false;
    line.resize(width, ' ');
    return true;
}

void warn_cut_line(std::ostream& terminal, std::string_view prefix, std::string_view line) {
    // The start of the line names it: its first 40 columns as typed, trailing blanks left out.
    std::string_view start = line.substr(0, quoted_columns);
    start = start.substr(0, start.find_last_not_of(' ') + 1);
    static const Format warning(
        "(a, '*Warning* Command line longer than 80 columns; the text after column 80 is ignored',"
        " '  > ', a, '...')");
    warning.write(terminal, {prefix, start});
}

void read_command_lines(std::istream& input, std::ostream& terminal, std::string_view prefix,
                        const ParserOptions& options, parsin& words, const CommandInterpreter& interpret) {
    std::string line;
    bool cut = false;
    while (read_command_line(input, line, cut, max_line_columns)) {
        if (cut) warn_cut_line(terminal, prefix, line);
        const std::string copy = line;
        int n = max_line_columns;
        parser(line, copy, n, words, options);
        interpret(line, copy, n);
        if (n < 0) break;
    }
}

void list_echoed_commands(std::ostream& print, const std::string& echoed, CommandVariant variant) {
    static const Format heading("(5x, 'Listing of input commands ---', //)");
    static const Format listed_line("(10x, a)");
    heading.write(print);
    std::istringstream lines(echoed);
    std::string record;
    parsin words;
    while (std::getline(lines, record)) {
        std::string line = as_command_line(record);
        parser(line, line, -max_line_columns, words, {variant, nullptr, nullptr});
        if (words.nword == 0) continue;
        listed_line.write(print, {words_text(line, words, 1, words.nword)});
    }
}

}  // namespace foundations
