// Helpers of the record fields.
#include "zu/records.hpp"

#include <algorithm>

namespace zu {

std::string fixed_text(std::string_view text, std::size_t length) {
    std::string field(text.substr(0, std::min(text.size(), length)));
    field.resize(length, ' ');
    return field;
}

}  // namespace zu
