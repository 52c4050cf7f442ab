// Reader of the format engine's case table.
#include "foundations/text/tests/format_case_table.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace foundations::format_cases {

// The whole file is read into memory, then walked line by line with `at` as the offset of the next
// unread character. Each block opens with "@@case " for output or "@@read " for input; any other
// line throws.
CaseTable load_case_table() {
    const std::string path = std::string(FOUNDATIONS_TEST_DATA) + "/format_cases.txt";
    // Binary mode keeps each line end a single '\n', so the searches for '\n' and "@@end\n" split
    // the records exactly.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path);
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();

    CaseTable table;
    std::size_t at = 0;
    // Returns the text up to the next '\n' and moves past it. A last line without a newline throws
    // instead of being returned short.
    auto next_line = [&] {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) throw std::runtime_error("truncated case table");
        std::string line = text.substr(at, end - at);
        at = end + 1;
        return line;
    };
    // Strips the first and last character, the bars that keep blanks at the ends of a value
    // visible; "|ab |" gives "ab ".
    auto between_bars = [](const std::string& rest) { return rest.substr(1, rest.size() - 2); };
    while (at < text.size()) {
        std::string line = next_line();
        if (line.rfind("@@case ", 0) == 0) {
            OutputCase c;
            c.label = line.substr(7);
            for (line = next_line(); line != "@@output"; line = next_line()) {
                // Output tags are the first four characters, so "@@fo" matches the format line,
                // whose text starts at column 9. Value tags include their trailing blank: "@@i 42"
                // parses "42".
                const std::string tag = line.substr(0, 4);
                const std::string rest = line.substr(4);
                if (tag == "@@fo") {
                    c.format = line.substr(9);
                } else if (tag == "@@i ") {
                    c.values.emplace_back(std::stoll(rest));
                } else if (tag == "@@d ") {
                    c.values.emplace_back(std::strtod(rest.c_str(), nullptr));
                } else if (tag == "@@s ") {
                    // strtof rounds the value to single precision before it is stored.
                    c.values.emplace_back(std::strtof(rest.c_str(), nullptr));
                } else if (tag == "@@a ") {
                    c.values.emplace_back(between_bars(rest));
                } else {
                    throw std::runtime_error("unknown line: " + line);
                }
            }
            // The expected output is every character after "@@output" up to "@@end\n", newlines
            // included and taken verbatim. `at` then skips the six characters of that marker.
            const std::size_t end = text.find("@@end\n", at);
            if (end == std::string::npos) throw std::runtime_error("missing @@end in " + c.label);
            c.expected = text.substr(at, end - at);
            at = end + 6;
            table.output.push_back(std::move(c));
        } else if (line.rfind("@@read ", 0) == 0) {
            InputCase c;
            c.label = line.substr(7);
            // Input tags run to the first blank, so they can be any length; a tag with no blank
            // gets an empty rest.
            for (line = next_line(); line != "@@end"; line = next_line()) {
                const std::size_t space = line.find(' ');
                const std::string tag = line.substr(0, space);
                const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
                if (tag == "@@format") {
                    c.format = rest;
                } else if (tag == "@@record") {
                    c.records.push_back(between_bars(rest));
                } else if (tag == "@@count") {
                    c.count = std::stoul(rest);
                } else if (tag == "@@lengths") {
                    std::istringstream lengths(rest);
                    // Whitespace-separated sizes are appended in order; reading stops at the first
                    // token that is not a number.
                    for (std::size_t n; lengths >> n;) c.text_lengths.push_back(n);
                } else if (tag == "@@result") {
                } else if (tag == "@@i") {
                    c.fields.emplace_back(std::stoll(rest));
                } else if (tag == "@@d") {
                    c.fields.emplace_back(std::strtod(rest.c_str(), nullptr));
                } else if (tag == "@@a") {
                    c.fields.emplace_back(between_bars(rest));
                } else if (tag == "@@error") {
                    // When neither @@error nor @@eof appears, the outcome stays at its default,
                    // fields.
                    c.outcome = InputCase::Outcome::error;
                } else if (tag == "@@eof") {
                    c.outcome = InputCase::Outcome::end_of_input;
                } else {
                    throw std::runtime_error("unknown line: " + line);
                }
            }
            table.input.push_back(std::move(c));
        } else {
            throw std::runtime_error("expected @@case or @@read, got: " + line);
        }
    }
    return table;
}

}  // namespace foundations::format_cases
