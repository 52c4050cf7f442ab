// Reading command lines from a program's command input.
#include "foundations/command_input.hpp"

#include <istream>

namespace foundations {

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

}  // namespace foundations
