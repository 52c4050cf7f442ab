// Print pages and the unbuffered terminal.
#pragma once

#include <ctime>
#include <iosfwd>
#include <string>
#include <string_view>

namespace foundations {

/// Width of the page title line.
inline constexpr int title_columns = 132;

/// nupage: starts a new print page (two empty lines, the page mark "1", the title, two empty lines).
void nupage(std::ostream& print, const std::string& title);

/// Stamps a date ("14-Dec-26") into columns 2..10 and the time of day ("15:41:19") into columns
/// 12..19 of a page title, column 11 blank; the rest of the title is unchanged.
void stamp_date_time(std::string& title, const std::tm& when);

/// The page title a run starts with: `heading` after `indent` blanks, blanks up to column 110, then
/// the first 22 characters of `version` (blank-padded).
std::string initial_title(std::size_t indent, std::string_view heading, std::string_view version);

/// outbuf: makes standard output unbuffered so that terminal messages appear at once.
void outbuf();

}  // namespace foundations
