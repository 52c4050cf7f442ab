// The format engine's case table: outputs and reads whose results the Fortran run time gave
// (data/format_cases.txt, written by data/make_format_cases.f90 with gfortran).
#pragma once

#include <string>
#include <vector>

#include "foundations/text/format.hpp"

namespace foundations::format_cases {

// Output: data/format_cases.txt, written by data/make_format_cases.f90 (gfortran).

struct OutputCase {
    std::string label;
    std::string format;
    std::vector<FormatValue> values;
    std::string expected;
};

// A read of `count` items from `records`; gfortran's result is `fields`, or an error or the end
// of the input.
struct InputCase {
    std::string label;
    std::string format;
    std::vector<std::string> records;
    std::size_t count = 0;
    std::vector<std::size_t> text_lengths;
    enum class Outcome { fields, error, end_of_input } outcome = Outcome::fields;
    std::vector<FormatField> fields;
};

struct CaseTable {
    std::vector<OutputCase> output;
    std::vector<InputCase> input;
};

/// Reads data/format_cases.txt (layout described in data/make_format_cases.f90).
CaseTable load_case_table();

}  // namespace foundations::format_cases
