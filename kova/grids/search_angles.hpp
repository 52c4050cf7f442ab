// The angles of a point of the search grid and the rotation they give in the search type and its
// convention; the output angles of a rotation; the names over the angle columns of a listing.
#pragma once

#include <array>
#include <string>

#include "foundations/crystal/packed_indices.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// The search values (angles, offsets or fractions) of grid point `point`: start + (index - 1) step.
Triple search_values(const slimtz& limits, const foundations::GridPoint& point);

/// The rotation matrix of three search angles in the search type and its convention.
Matrix3 search_rotation(const angtyp& types, const Triple& angles);

/// The output angles of rotation r in the output type and convention, checked by rebuilding r.
Triple output_angles(State& state, const Matrix3& rotation);

/// The names over the two angle columns of a rotation listing: the type and convention of the
/// search angles and of the output angles, and the three angle names of each.
struct ListingColumnNames {
    std::string first_type;
    std::string first_convention;
    std::string second_type;
    std::string second_convention;
    std::array<const char*, 3> first{};
    std::array<const char*, 3> second{};
};
ListingColumnNames listing_column_names(const angtyp& types);

}  // namespace kova
