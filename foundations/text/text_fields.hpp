// Fixed-length text fields of the programs' records: the widths both programs give the same kind
// of field, and the routine that cuts or pads a text to its field.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foundations {

/// Width of a file-name field (print, map, reflection, coordinate and PELO files).
inline constexpr std::size_t file_name_length = 72;
/// Width of the contour plot file's name.
inline constexpr std::size_t plot_file_length = 60;

/// A text of a fixed-length record field: cut at `length` or padded with blanks.
std::string fixed_text(std::string_view text, std::size_t length);

}  // namespace foundations
