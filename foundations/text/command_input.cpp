// Reading command lines from a program's command input.
#include "foundations/text/command_input.hpp"

#include <istream>
#include <sstream>

#include "foundations/text/format.hpp"

namespace foundations {

namespace {

/// Columns of a cut line that its warning quotes.
constexpr std::size_t quoted_columns = 40;

/// The index of the stream word that says the last line read from a stream ended at a "\r".
int carriage_return_word() {
    static const int index = std::ios_base::xalloc();
    return index;
}

}  // namespace

bool read_command_line(std::istream& input, std::string& line, bool& cut, int columns) {
    line.clear();
    cut = false;
    const auto width = static_cast<std::size_t>(columns < 0 ? 0 : columns);
    // A line ends at "\n", "\r\n" or a lone "\r". The "\n" of a "\r\n" is passed over when the
    // next line is read, not looked for now: a command typed at a terminal or sent through a pipe
    // is taken as soon as its line end arrives.
    long& after_carriage_return = input.iword(carriage_return_word());
    int c = 0;
    bool any = false;
    while ((c = input.get()) != std::char_traits<char>::eof()) {
        const bool second_half = c == '\n' && after_carriage_return != 0;
        after_carriage_return = 0;
        if (second_half) continue;
        any = true;
        if (c == '\n') break;
        if (c == '\r') {
            after_carriage_return = 1;
            break;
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
