// P1 expansion of reflection data and the reflection look-up cube.
#include "foundations/crystal/p1_expansion.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <span>
#include <vector>

#include "foundations/numerics/large_pages.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"

namespace foundations {

namespace {

constexpr std::size_t cube_plane = static_cast<std::size_t>(xxpand::plane_stride);

/// The position of cell (h, k, l), inside the cube, in either cube.
std::size_t cell_index(int h, int k, int l) {
    return static_cast<std::size_t>(xxpand::cell_offset(h, k, l));
}

std::size_t at_index(int i) {
    return static_cast<std::size_t>(i);
}

}  // namespace

void xxpand::allocate() {
    if (words_) return;
    revision_ += 1;
    // calloc hands out zero pages that take memory only when written.
    words_.reset(static_cast<real*>(std::calloc(2 * cube_cells, sizeof(real))));
    if (!words_) throw std::bad_alloc();
    written_low_ = cube_edge;
    written_high_ = -1;
    written_hk_low_ = {cube_edge, cube_edge};
    written_hk_high_ = {-cube_edge, -cube_edge};
    grid_borrowed_ = false;
}

real xxpand::xpval(int h, int k, int l) const {
    return words_ ? words_[cell_index(h, k, l)] : 0.0f;
}

real xxpand::xpphs(int h, int k, int l) const {
    return words_ ? words_[cube_cells + cell_index(h, k, l)] : 0.0f;
}

void xxpand::set(int h, int k, int l, real value, const real* phase) {
    prepare_cells({{h, k, l}, {h, k, l}});
    set_cell(h, k, l, value, phase);
}

void xxpand::prepare_cells(const WrittenBox& box) {
    allocate();
    revision_ += 1;
    written_low_ = std::min(written_low_, box.low[2]);
    written_high_ = std::max(written_high_, box.high[2]);
    written_hk_low_ = {std::min(written_hk_low_[0], box.low[0]), std::min(written_hk_low_[1], box.low[1])};
    written_hk_high_ = {std::max(written_hk_high_[0], box.high[0]), std::max(written_hk_high_[1], box.high[1])};
}

void xxpand::set_cell(int h, int k, int l, real value, const real* phase) {
    words_[cell_index(h, k, l)] = value;
    if (phase != nullptr) words_[cube_cells + cell_index(h, k, l)] = *phase;
}

std::optional<xxpand::WrittenBox> xxpand::written_box() const {
    if (!words_ || grid_borrowed_ || written_low_ > written_high_) return std::nullopt;
    return WrittenBox{{written_hk_low_[0], written_hk_low_[1], written_low_},
                      {written_hk_high_[0], written_hk_high_[1], written_high_}};
}

void xxpand::clear_values() {
    if (!words_) return;
    revision_ += 1;
    if (grid_borrowed_) {
        // A borrowed grid may have been written anywhere: fresh zero pages are cheaper than
        // clearing a gigabyte. Only cells without a term lose their stale phases.
        words_.reset();
        allocate();
        return;
    }
    if (written_low_ <= written_high_) {
        std::memset(words_.get() + cube_plane * at_index(written_low_), 0,
                    cube_plane * at_index(written_high_ - written_low_ + 1) * sizeof(real));
    }
    written_low_ = cube_edge;
    written_high_ = -1;
    written_hk_low_ = {cube_edge, cube_edge};
    written_hk_high_ = {-cube_edge, -cube_edge};
    grid_borrowed_ = false;
}

std::span<real> xxpand::grid() {
    allocate();
    revision_ += 1;
    grid_borrowed_ = true;
    return {words_.get(), 2 * cube_cells};
}

Equivalents expan1(const Hkl& hkl, int crystal, const spgcym& symmetry, bool fast) {
    if (crystal < 1 || crystal > 3) {
        static const Format f("(' EXPAN1> *Fatal* ', 'Unknown crystal name ', i3, /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines(f.render({crystal})));
    }
    const std::size_t c = at_index(crystal - 1);
    const int nsym = std::clamp(symmetry.nsym[c], 0, max_symmetry_operators);
    // Crystals B and C, and every crystal in the fast function, keep one of each Friedel pair on
    // the plane l = 0.
    const bool one_of_pair = crystal > 1 || fast;
    Equivalents list;
    for (int sign : {1, -1}) {
        const std::array<int, 3> v{sign * hkl[0], sign * hkl[1], sign * hkl[2]};
        for (int m = 1; m <= nsym; ++m) {
            const IntegerMatrix3& r = symmetry.irot[c][at_index(m - 1)];
            // The image is the row vector v times R.
            auto column = [&](int j) { return v[0] * at(r, 1, j) + v[1] * at(r, 2, j) + v[2] * at(r, 3, j); };
            const int l = column(3);
            if (l < 0) continue;
            const int k = column(2);
            if (one_of_pair && l == 0 && k < 0) continue;
            const int h = column(1);
            if (one_of_pair && l == 0 && k == 0 && h < 0) continue;
            const Hkl image{h, k, l};
            const auto listed = list.term.begin() + list.count;
            if (std::any_of(list.term.begin(), listed, [&](const Equivalent& e) { return e.hkl == image; }))
                continue;
            if (list.count >= max_symmetry_operators) {
                static const Format f(
                    "(' EXPAN1> *Fatal* ', 'Can not be more than ', i2, "
                    "' Patterson symmetry pairs', /, ' PROGRAM ABORT')");
                raise_fatal(FatalKind::terminate, split_lines(f.render({max_symmetry_operators})));
            }
            list.term[at_index(list.count)] = {image, sign * m};
            list.count += 1;
        }
    }
    return list;
}

real equivalent_phase(const Hkl& hkl, real phi, const Equivalent& term, int crystal, const spgcym& symmetry) {
    const Twelfths& t = symmetry.itrn[at_index(crystal - 1)][at_index(std::abs(term.op) - 1)];
    // phi(hR) = phi(h) - 360 h.t with t in twelfths; the remainder keeps the dividend's sign.
    const int shift = (-30 * (hkl[0] * t[0] + hkl[1] * t[1] + hkl[2] * t[2])) % 360;
    return term.op > 0 ? phi + static_cast<real>(shift) : -phi - static_cast<real>(shift);
}

namespace {

/// A term about to be registered in the cube: its index (l >= 0), value and phase.
struct Registration {
    Hkl index{};
    real value = 0;
    real phase = 0;
};

/// The registrations gathered on one thread before they are written (about half a megabyte for a
/// list of 20000 terms), on large pages from a quarter megabyte on: gathering them takes a fault
/// instead of a hundred.
using RegistrationBatch = std::vector<Registration, LargePageAllocator<Registration>>;

/// The index ckahkl registers a term under (a negative l folded to the Friedel mate, the phase
/// negated); fatal outside the indices a term may have.
Registration registration_of(const Hkl& hkl, real value, real phase) {
    Hkl index = hkl;
    if (index[2] < 0) {
        index = {-index[0], -index[1], -index[2]};
        phase = -phase;
    }
    static const Format f(
        "(/, ' CKAHKL> *Fatal* ', 'Can not pack the ', a, ' index --', i5, '. Current MAX', a1, "
        "' is ', i5, /, ' PROGRAM ABORT')");
    static constexpr std::array<const char*, 3> letters{"H", "K", "L"};
    // A term is registered from the cube's lowest index up to the largest packed index.
    static constexpr std::array<int, 3> high{MAXH, MAXK, MAXL};
    for (std::size_t i = 0; i < 3; ++i) {
        if (index[i] < xxpand::lowest[i] || index[i] > high[i]) {
            raise_fatal(FatalKind::terminate,
                        split_lines(f.render({letters[i], index[i], letters[i], high[i]})));
        }
    }
    return {index, value, phase};
}

}  // namespace

void ckahkl(xxpand& cube, const Hkl& hkl, real value, real phase, bool phased) {
    const Registration term = registration_of(hkl, value, phase);
    const Hkl& index = term.index;
    phase = term.phase;
    cube.allocate();
    if (cube.xpval(index[0], index[1], index[2]) != 0.0f) return;
    cube.set(index[0], index[1], index[2], value, phased ? &phase : nullptr);
}

real ckbhkl(const xxpand& cube, const Hkl& hkl) {
    const Hkl index = hkl[2] < 0 ? Hkl{-hkl[0], -hkl[1], -hkl[2]} : hkl;
    static const Format f(
        "(' CKBHKL> *Fatal* ', a, ' too small', /, ' CKBHKL> ', "
        "'Increase it in kova and recompile ', 'program')");
    static constexpr std::array<const char*, 3> names{"MAXH", "MAXK", "MAXL"};
    for (std::size_t i = 0; i < 3; ++i) {
        if (index[i] < xxpand::lowest[i] || index[i] > xxpand::highest[i]) {
            raise_fatal(FatalKind::terminate, split_lines(f.render({names[i]})));
        }
    }
    return cube.xpval(index[0], index[1], index[2]);
}

CubeTerm ckchkl(const xxpand& cube, const Hkl& hkl) {
    const bool folded = hkl[2] < 0;
    const Hkl index = folded ? Hkl{-hkl[0], -hkl[1], -hkl[2]} : hkl;
    // An index outside the cube holds no term.
    if (!xxpand::is_inside(index[0], index[1], index[2])) return {};
    const real phase = cube.xpphs(index[0], index[1], index[2]);
    return {cube.xpval(index[0], index[1], index[2]), folded ? -phase : phase};
}

namespace {

/// Registrations gathered before they are written: past this many the gathered ones are written
/// and the gathering starts again, which bounds the memory a list of many operators takes.
constexpr std::size_t registrations_per_batch = std::size_t{1} << 18;
/// Fewer registrations than this are written on the calling thread alone.
constexpr std::size_t registrations_worth_threads = 4096;

/// Writes a batch of registrations (in list order, inside `box`) in the cube, one l plane a task
/// on the run's threads: in each plane the terms come in list order, and the first with a value
/// other than 0 wins its cell, as ckahkl registers them one by one. Which cells are won is kept
/// in a bit per cell of the box (`won`, one set a plane) rather than read back from the cube,
/// whose pages are then written once and never read.
void write_registrations(std::span<const Registration> batch, const xxpand::WrittenBox& box,
                         std::vector<std::vector<bool>>& won, xxpand& cube, bool phased, int threads) {
    const std::size_t planes = won.size();
    const std::size_t count = batch.size();
    // The terms of each plane, in list order (a counting sort by l).
    std::vector<std::size_t> plane_start(planes + 1, 0);
    for (const Registration& term : batch) plane_start[at_index(term.index[2] - box.low[2]) + 1] += 1;
    for (std::size_t p = 0; p < planes; ++p) plane_start[p + 1] += plane_start[p];
    std::vector<std::size_t> next(plane_start.begin(), plane_start.end() - 1);
    std::vector<const Registration*> order(count);
    for (const Registration& term : batch) order[next[at_index(term.index[2] - box.low[2])]++] = &term;
    const std::size_t row = at_index(box.high[0] - box.low[0] + 1);
    // A few terms are written sooner than threads start.
    const int workers = count < registrations_worth_threads ? 1 : threads;
    parallel_for(static_cast<std::int64_t>(planes), {workers, 1}, [&](std::int64_t first, std::int64_t last, int) {
        for (auto p = static_cast<std::size_t>(first); p < static_cast<std::size_t>(last); ++p) {
            std::vector<bool>& plane = won[p];
            for (std::size_t n = plane_start[p]; n < plane_start[p + 1]; ++n) {
                const Registration& term = *order[n];
                const Hkl& index = term.index;
                const std::size_t bit = at_index(index[0] - box.low[0]) + row * at_index(index[1] - box.low[1]);
                if (plane[bit]) continue;
                cube.set_cell(index[0], index[1], index[2], term.value, phased ? &term.phase : nullptr);
                if (term.value != 0.0f) plane[bit] = true;
            }
        }
    });
}

}  // namespace

int expand(int crystal, const PackedReflections& list, xxpand& cube, const spgcym& symmetry, bool fast,
           bool phased, std::ostream& print, std::ostream& terminal, int threads) {
    if (list.count < 0 || static_cast<std::size_t>(list.count) > list.packed.size() ||
        list.values.size() < list.packed.size() || (phased && list.phases.size() < list.packed.size())) {
        throw std::out_of_range("expand: the crystal-A list holds fewer entries than nref");
    }
    cube.allocate();
    cube.clear_values();
    // The terms of entry i as ckahkl registers them, in order.
    const auto for_each_term_of = [&](std::size_t i, const auto& take) {
        const Hkl hkl = unpack_hkl(list.packed[i]);
        const Equivalents equivalents = expan1(hkl, crystal, symmetry, fast);
        for (int t = 0; t < equivalents.count; ++t) {
            const Equivalent& term = equivalents.term[at_index(t)];
            const real phase = phased ? equivalent_phase(hkl, list.phases[i], term, crystal, symmetry) : 0.0f;
            take(registration_of(term.hkl, list.values[i], phase));
        }
    };
    const auto widen = [](xxpand::WrittenBox& box, const Hkl& index) {
        for (std::size_t m = 0; m < 3; ++m) {
            box.low[m] = std::min(box.low[m], index[m]);
            box.high[m] = std::max(box.high[m], index[m]);
        }
    };
    // A term outside the cube ends the run before any is registered.
    int terms = 0;
    xxpand::WrittenBox box{xxpand::highest, xxpand::lowest};
    // The cells of the box made ready in the cube, and a bit per cell of each l plane for the
    // cells won so far.
    const auto prepare_box = [&] {
        cube.prepare_cells(box);
        const std::size_t plane_cells =
            at_index(box.high[0] - box.low[0] + 1) * at_index(box.high[1] - box.low[1] + 1);
        return std::vector<std::vector<bool>>(at_index(box.high[2] - box.low[2] + 1),
                                              std::vector<bool>(plane_cells, false));
    };
    const auto entries = static_cast<std::size_t>(list.count);
    const auto operators = static_cast<std::size_t>(
        std::clamp(symmetry.nsym[at_index(std::clamp(crystal, 1, 3) - 1)], 1, max_symmetry_operators));
    if (entries * 2 * operators <= registrations_per_batch) {
        // One batch holds every registration the list can make: they are gathered in list order
        // with the box they span (on this thread: gathering takes a millisecond for 25000 entries,
        // less than starting threads for it), then written.
        RegistrationBatch batch;
        batch.reserve(entries * 2 * operators);
        for (std::size_t i = 0; i < entries; ++i) {
            for_each_term_of(i, [&](const Registration& term) {
                batch.push_back(term);
                widen(box, term.index);
            });
        }
        terms = static_cast<int>(batch.size());
        if (terms > 0) {
            std::vector<std::vector<bool>> won = prepare_box();
            write_registrations(batch, box, won, cube, phased, threads);
        }
    } else {
        // A list of more registrations than a batch: the box is found first, and the
        // registrations are written a batch at a time.
        for (std::size_t i = 0; i < entries; ++i) {
            for_each_term_of(i, [&](const Registration& term) {
                terms += 1;
                widen(box, term.index);
            });
        }
        if (terms > 0) {
            std::vector<std::vector<bool>> won = prepare_box();
            RegistrationBatch batch;
            batch.reserve(std::min(registrations_per_batch, static_cast<std::size_t>(terms)));
            const auto flush = [&] {
                write_registrations(batch, box, won, cube, phased, threads);
                batch.clear();
            };
            for (std::size_t i = 0; i < entries; ++i) {
                for_each_term_of(i, [&](const Registration& term) { batch.push_back(term); });
                // A batch ends only between entries: an entry's terms stay together.
                if (batch.size() >= registrations_per_batch) flush();
            }
            if (!batch.empty()) flush();
        }
    }
    if (crystal != 1 && crystal != 2) return list.count;
    const char* letter = crystal == 1 ? "A" : "B";
    static const Format listing(
        "(/, 10x, a, ' Crystal :  ', i8, ' input reflections ', 'have been expanded to ', i9, "
        "' terms')");
    listing.write(print, {letter, list.count, terms});
    static const Format count(
        "(' EXPAND> ', 'Number of ', a, ' crystal reflections ', 'after expansion to P1 ', i8)");
    count.write(terminal, {letter, terms});
    return terms;
}

namespace {

/// Expands entries 1..count of a large-term list in place; returns the new count. `is_b` selects
/// crystal B (with phases in phased mode) or C.
int expand_large_terms(bool is_b, const LargeTerms& terms, const spgcym& symmetry, bool phased) {
    const int crystal = is_b ? 2 : 3;
    const int count = terms.count;
    const std::span<Hkl> indices = terms.indices;
    const std::span<real> values = terms.values;
    const bool with_phase = is_b && phased;
    if (count < 0 || static_cast<std::size_t>(count) > values.size() || indices.size() < values.size() ||
        (with_phase && terms.phases.size() < values.size())) {
        throw std::out_of_range("large-term expansion: count outside the list");
    }
    int total = count;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        const Hkl hkl = indices[i];
        const real phi = with_phase ? terms.phases[i] : 0.0f;
        const Equivalents list = expan1(hkl, crystal, symmetry, false);
        for (int t = 0; t < list.count; ++t) {
            const Equivalent& term = list.term[at_index(t)];
            std::size_t slot = i;
            if (t > 0) {
                if (total >= MAXBIG) {
                    static const Format fb(
                        "(/, ' EXPANB> *Fatal* ', 'Number of reflections ', "
                        "'exceeded the limit of ', i9, /, ' PROGRAM ABORT')");
                    static const Format fc(
                        "(/, ' EXPANC> *Fatal* ', 'Number of reflections ', "
                        "'exceeded the limit of ', i9, /, ' PROGRAM ABORT')");
                    raise_fatal(FatalKind::terminate, split_lines((is_b ? fb : fc).render({MAXBIG})));
                }
                slot = at_index(total);
                total += 1;
                values[slot] = values[i];
            }
            indices[slot] = term.hkl;
            if (with_phase) terms.phases[slot] = equivalent_phase(hkl, phi, term, crystal, symmetry);
        }
    }
    return total;
}

/// The top large terms, five to a line: h, k, l and the square root of the value.
void list_top_terms(std::ostream& print, std::span<const Hkl> indices, std::span<const real> values, int n) {
    static const Format line("(10x, 5(3i5, f8.2, 1x))");
    std::vector<FormatValue> row;
    for (int i = 0; i < n; ++i) {
        const std::size_t e = at_index(i);
        row.insert(row.end(), {indices[e][0], indices[e][1], indices[e][2], std::sqrt(values[e])});
        if (i % 5 == 4 || i == n - 1) {
            line.write(print, row);
            row.clear();
        }
    }
}

}  // namespace

void expanb(const LargeTerms& terms, const spgcym& symmetry, bool phased, const std::string& title,
            std::ostream& print, std::ostream& terminal) {
    const int nbigin = terms.count;
    const int total = expand_large_terms(true, terms, symmetry, phased);
    nupage(print, title);
    static const Format expanded(
        "(5x, 'B Crystal :  ', i8, ' input reflections have ', 'been expanded to ', i9, "
        "' terms')");
    expanded.write(print, {nbigin, total});
    terms.count = total;
    static const Format count(
        "(' EXPANB> ', 'Number of B crystal large terms after ', 'expansion to P1 ', i8)");
    count.write(terminal, {total});
    const int n = std::min(100, nbigin);
    if (phased) {
        static const Format heading(
            "(/, 5x, 'Listing of the Top ', i6, ' Large Terms ', '(h, k, l, F, Phi)', /)");
        static const Format line("(10x, 4(3i4, 2f8.2, 1x))");
        heading.write(print, {n});
        std::vector<FormatValue> row;
        for (int i = 0; i < n; ++i) {
            const std::size_t e = at_index(i);
            row.insert(row.end(), {terms.indices[e][0], terms.indices[e][1], terms.indices[e][2],
                                   terms.values[e], terms.phases[e]});
            if (i % 4 == 3 || i == n - 1) {
                line.write(print, row);
                row.clear();
            }
        }
    } else {
        static const Format heading("(/, 5x, 'Listing of the Top ', i6, ' Large Terms ', '(h, k, l, F)', /)");
        heading.write(print, {n});
        list_top_terms(print, terms.indices, terms.values, n);
    }
}

void expanc(const LargeTerms& terms, const spgcym& symmetry, const std::string& title, std::ostream& print,
            std::ostream& terminal) {
    const int nbigin = terms.count;
    const int total = expand_large_terms(false, terms, symmetry, false);
    nupage(print, title);
    static const Format expanded(
        "(5x, 'C Crystal :  ', i8, ' input reflections have ', 'been expanded to ', i9, "
        "' terms', //)");
    expanded.write(print, {nbigin, total});
    terms.count = total;
    static const Format count(
        "(' EXPANC> ', 'Number of C crystal large terms after ', 'expansion to P1 ', i8)");
    count.write(terminal, {total});
    const int n = std::min(100, nbigin);
    static const Format heading(
        "(5x, 'Listing of the Top ', i6, ' Large Terms for ', 'crystal C   (h, k, l, F)', /)");
    heading.write(print, {n});
    list_top_terms(print, terms.indices, terms.values, n);
}

}  // namespace foundations
