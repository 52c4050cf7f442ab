// The translation search along a local-symmetry axis (TFUN): the set-up (tserch), the Fourier
// coefficients of its three types (tfunc1, tfunc2, tfunc3), their coefficient file and the P1
// synthesis handed to the report stage.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kova/records/state.hpp"

namespace kova {

/// The largest amplitude of a scaled coefficient list, for every type.
inline constexpr real largest_coefficient = 1400.0f;

/// tserch: the rotation of the TFUN angles, the set-up listing and the coefficient routine of the
/// type. True when a map was computed and reported; false after a warning that no coefficient
/// (or no map) came out.
bool tserch(State& state);

/// tfunc1: coefficients of the translation element along the axis (c: crystal A fractional to
/// crystal B fractional), their file "tfun1.dat" and their map. True when a map was reported.
bool tfunc1(State& state, const Matrix3& c);
/// tfunc2: coefficients of the position of the axis, given the translation t along it in crystal
/// B's fractional coordinates; with local-symmetry operators one pass per operator L2..Ln and c the
/// orthogonal rotation. File "tfun2.dat".
bool tfunc2(State& state, const Matrix3& c, const Triple& t);
/// tfunc3: coefficients of the position of the second molecule, given the first at tfpar, tfpar2.
/// File "tfun3.dat".
bool tfunc3(State& state, const Matrix3& c);

/// chkfft: the coefficient map of a translation search (compute_coefficient_map), taken as the
/// search grid (fractions of the cell edges, from 0 in steps of 1/n) and passed to the report stage.
/// False when no map was made (too many grid points).
bool chkfft(State& state);

/// The coefficient list being filled: one slot per distinct packed index (of a reflection kept
/// with l > 0, or l = 0 and k > 0, or k = l = 0 and h >= 0), its two values summed in double.
/// The count the list would hold if every contribution were appended and the list merged only
/// when full (MAXREF entries) is kept beside it: that count is listed, and the list overflows
/// exactly when merging a full list would free nothing.
class CoefficientAccumulator {
  public:
    /// For translation-search type 1, 2 or 3 (type 1 keeps no second value).
    explicit CoefficientAccumulator(int type);

    /// Adds one contribution; fatal (TFUNCn) when a full list holds MAXREF distinct indices.
    void add(int packed, double first, double second);

    /// Entries the list holds since its last merge, as listed.
    std::int64_t appended() const { return appended_; }
    std::int64_t contributions() const { return contributions_; }
    int distinct() const { return static_cast<int>(index_.size()); }

    /// Moves the sums into crystal A's list (type 1 with second value 0), sorted by packed index
    /// (refsum); sets ntfref.
    void store(memory& work, int& ntfref) const;

  private:
    /// Slots of the index table (open addressing, a power of two) before it first grows.
    static constexpr std::size_t initial_table_size = std::size_t{1} << 12;

    /// The first slot to probe for a packed index (Fibonacci hashing).
    std::size_t table_position(int packed) const {
        return (static_cast<std::size_t>(static_cast<std::uint32_t>(packed)) * 11400714819323198485ull) >>
               (64 - std::countr_zero(keys_.size()));
    }
    void grow_table();
    [[noreturn]] void overflow() const;

    int type_;
    std::vector<int> keys_;
    std::vector<int> slots_;
    std::vector<int> index_;
    std::vector<double> first_;
    std::vector<double> second_;
    std::int64_t appended_ = 0;
    std::int64_t contributions_ = 0;
};

/// Contributions and distinct indices of the last coefficient list built (for the benchmark).
struct CoefficientCounts {
    std::int64_t contributions = 0;
    int indices = 0;
};

/// The coefficient list of one type alone, left merged and sorted in crystal A's list with ntfref
/// set, without the listing, the scaling, the file and the map: the passes over crystal B's large
/// terms (all of them with `c`; for type 2 with operators, c is the orthogonal rotation and each
/// operator makes a pass). False after the "No usable reflection found" warning.
bool build_coefficient_list(State& state, int type, const Matrix3& c, const Triple& t,
                            CoefficientCounts* counts = nullptr);

}  // namespace kova
