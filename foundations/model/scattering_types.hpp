// The built-in scattering types of both programs' atomic models: name patterns and the
// four-Gaussian form-factor coefficients of International Tables for Crystallography Vol. C,
// Table 6.1.1.4, f(s) = sum of a_j exp(-b_j s^2) + c, s = sin(theta)/lambda.
#pragma once

#include <array>
#include <string_view>

#include "foundations/numerics/constants.hpp"

namespace foundations {

/// Types built in; a program may add its own after them.
inline constexpr int builtin_scattering_types = 13;
/// a1, b1, a2, b2, a3, b3, a4, b4, c.
inline constexpr int form_factor_terms = 9;

/// Name patterns of the built-in types, first matching first; '?' matches any character.
inline constexpr std::array<std::string_view, builtin_scattering_types> builtin_scattering_type_names = {
    "C???", "N???", "O???", "S???", "P???", "CA+?", "MG??", "F???", "CL??", "BR??", "I???", "FE??", "CU??"};

/// Form-factor coefficients of the built-in types, in the order of their names.
inline constexpr std::array<std::array<real, form_factor_terms>, builtin_scattering_types>
    builtin_form_factor_coefficients = {{
        {2.261f, 22.69f, 1.562f, 0.657f, 1.051f, 9.756f, 0.839f, 55.59f, 0.287f},
        {12.21f, 0.006f, 3.132f, 9.893f, 2.012f, 29.0f, 1.166f, 0.583f, -11.53f},
        {3.048f, 13.28f, 2.287f, 5.701f, 1.546f, 0.324f, 0.867f, 32.91f, 0.251f},
        {6.905f, 1.468f, 5.203f, 22.22f, 1.438f, 0.254f, 1.586f, 56.17f, 0.867f},
        {6.434f, 1.907f, 4.179f, 27.16f, 1.78f, 0.526f, 1.491f, 68.16f, 1.115f},
        {15.63f, -0.007f, 7.952f, 0.609f, 8.437f, 10.31f, 0.854f, 25.99f, -14.88f},
        {3.499f, 2.168f, 3.838f, 4.754f, 1.328f, 0.185f, 0.85f, 10.14f, 0.485f},
        {3.632f, 5.278f, 3.51f, 14.74f, 1.261f, 0.442f, 0.941f, 47.34f, 0.653f},
        {18.29f, 0.007f, 7.208f, 1.172f, 6.534f, 19.54f, 2.339f, 60.45f, -16.38f},
        {17.17f, 2.206f, 6.334f, 19.33f, 5.575f, 0.287f, 3.727f, 58.15f, 3.178f},
        {20.23f, 4.358f, 19.0f, 0.382f, 7.807f, 29.52f, 2.887f, 84.93f, 4.071f},
        {11.04f, 4.654f, 7.374f, 0.305f, 4.135f, 12.05f, 0.44f, 31.28f, 1.01f},
        {11.82f, 3.375f, 7.112f, 0.244f, 5.781f, 7.988f, 1.145f, 19.9f, 1.144f},
    }};

}  // namespace foundations
