// Fixed-length text fields of the programs' records.
#include "foundations/text/text_fields.hpp"

#include <algorithm>

namespace foundations {

std::string fixed_text(std::string_view text, std::size_t length) {
    std::string field(text.substr(0, std::min(text.size(), length)));
    field.resize(length, ' ');
    return field;
}

}  // namespace foundations
