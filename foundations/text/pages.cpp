// Print pages and the unbuffered terminal.
#include "foundations/text/pages.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "foundations/text/format.hpp"
#include "foundations/text/text_fields.hpp"

namespace foundations {

void nupage(std::ostream& print, const std::string& title) {
    static const Format header("(/, /, '1', /, a, /, /)");
    std::string line = title;
    // The title is padded or cut to title_columns, so every page heading is exactly 132 characters
    // wide.
    line.resize(title_columns, ' ');
    header.write(print, {line});
}

std::string initial_title(std::size_t indent, std::string_view heading, std::string_view version) {
    std::string title = std::string(indent, ' ').append(heading);
    // A heading that reaches past column 110 is cut there. The 22-character version then fills
    // columns 111 to 132.
    title.resize(110, ' ');
    return title + fixed_text(version, 22);
}

void stamp_date_time(std::string& title, const std::tm& when) {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char stamp[32];
    // Each field is taken modulo 100 so it prints as two digits. The year 2026 prints as 26. The
    // month index is wrapped into 0 to 11, so even a negative tm_mon selects a name.
    std::snprintf(stamp, sizeof stamp, "%02d-%s-%02d %02d:%02d:%02d", when.tm_mday % 100,
                  months[(when.tm_mon % 12 + 12) % 12], (when.tm_year + 1900) % 100, when.tm_hour % 100,
                  when.tm_min % 100, when.tm_sec % 100);
    if (title.size() < title_columns) title.resize(title_columns, ' ');
    // The stamp "14-Dec-26 15:41:19" is 18 characters and replaces indexes 1 to 18. A short title
    // is padded first, so this range always exists.
    title.replace(1, 18, stamp, 18);
}

void outbuf() {
    // If setvbuf fails, the run goes on with buffered output, and only the reason is written to
    // standard error.
    if (std::setvbuf(stdout, nullptr, _IONBF, 0) != 0) {
        std::fprintf(stderr, "setvbuf failed: %s\n", std::strerror(errno));
    }
}

}  // namespace foundations
