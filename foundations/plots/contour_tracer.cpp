// The contour tracer: border and interior starts, the walk around the high points of one line,
// and the interpolated points of the line.
#include "foundations/plots/contour_tracer.hpp"

#include <utility>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

namespace {

bool is_inside(const mapval& section, int c, int r) {
    return c >= 1 && c <= section.ncol && r >= 1 && r <= section.nrow;
}

std::size_t edge_index(const mapval& section, int c, int r) {
    return static_cast<std::size_t>((r - 1) * section.ncol + (c - 1));
}

// Flags the row edge between (c - 1, r) and (c, r) as crossed by a line of this level.
void mark_edge(const mapval& section, curves& lines, int c, int r) {
    unsigned char& flag = lines.marks[edge_index(section, c, r)];
    if (flag == 0) {
        flag = 1;
        ++lines.mark_count;
    }
}

// Mean of the four corners of the cell spanned by (i, j) and (i + di, j + dj).
double cell_mean(const mapval& section, int i, int j, int di, int dj) {
    return (static_cast<double>(section.z(i, j)) + section.z(i + di, j) + section.z(i, j + dj) +
            section.z(i + di, j + dj)) /
           4.0;
}

void set_direction(interp& state, int code) {
    state.di = state.step_di[static_cast<std::size_t>(code - 1)];
    state.dj = state.step_dj[static_cast<std::size_t>(code - 1)];
}

int direction_code(const interp& state) {
    return state.code[static_cast<std::size_t>(state.dj + 1)][static_cast<std::size_t>(state.di + 1)];
}

}  // namespace

void mapval::resize(int columns, int rows) {
    ncol = columns;
    nrow = rows;
    values.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0.0f);
}

void xycalc(real level, const mapval& section, interp& state, curves& lines) {
    if (lines.point_count >= MAXPTS) {
        static const Format message(
            "(/, ' XYCALC> *Fatal* ', 'Number of points in the curve ', 'exceeded the maximum of ', i4, /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines(message.render({MAXPTS})));
    }
    auto& point = lines.points[static_cast<std::size_t>(lines.point_count)];
    ++lines.point_count;
    state.far_half = 0;
    const int i = state.i;
    const int j = state.j;
    const int di = state.di;
    const int dj = state.dj;
    const double here = section.z(i, j);
    if (dj == 0) {
        const double t = (here - level) / (here - section.z(i + di, j));
        point = {static_cast<real>(i + di * t), static_cast<real>(j)};
        return;
    }
    if (di == 0) {
        const double t = (here - level) / (here - section.z(i, j + dj));
        point = {static_cast<real>(i), static_cast<real>(j + dj * t)};
        return;
    }
    const double mean = cell_mean(section, i, j, di, dj);
    if (state.centre_mode != 2 && level < mean) {
        // The far corner is low: the crossing lies between it and the centre.
        state.far_half = 1;
        const double far = section.z(i + di, j + dj);
        double d = far - mean;
        if (d == 0.0) d = 1.0e-5;
        const double t = 0.5 * (far - level) / d;
        point = {static_cast<real>(i + di * (1.0 - t)), static_cast<real>(j + dj * (1.0 - t))};
        return;
    }
    state.centre_mode = 0;
    double d = here - mean;
    if (d == 0.0) d = 1.0e-5;
    const double t = 0.5 * (here - level) / d;
    point = {static_cast<real>(i + di * t), static_cast<real>(j + dj * t)};
}

void xytrac(real level, const mapval& section, interp& state, curves& lines, const LineWriter& write_line) {
    const int start_i = state.i;
    const int start_j = state.j;
    state.far_half = 0;
    state.previous_far = 0;
    state.centre_mode = 0;
    lines.point_count = 0;
    int code = direction_code(state);
    const int stop_code = code;
    for (;;) {
        // A crossing between (i, j) and its low neighbour (i + di, j + dj).
        xycalc(level, section, state, lines);
        if (state.dj == 0) {
            // A row edge: flag it by its right-hand point, as the interior pass looks it up.
            mark_edge(section, lines, state.di < 0 ? state.i : state.i + 1, state.j);
        }
        if (state.far_half == 1 && state.previous_far == 1) {
            std::swap(lines.points[static_cast<std::size_t>(lines.point_count - 1)],
                      lines.points[static_cast<std::size_t>(lines.point_count - 2)]);
        }
        state.previous_far = state.far_half;
        ++code;
        bool finished = false;
        for (;;) {
            if (code > 8) code -= 8;
            set_direction(state, code);
            const int next_i = state.i + state.di;
            const int next_j = state.j + state.dj;
            if (!is_inside(section, next_i, next_j)) {
                // An open line has reached the border. (A closed line never steps outside; should
                // one do so, it ends here rather than read beyond the section.)
                finished = true;
                break;
            }
            if (state.interior == 1 && state.i == start_i && state.j == start_j && code == stop_code) {
                xycalc(level, section, state, lines);
                finished = true;
                break;
            }
            if (section.z(next_i, next_j) < level) break;
            if (code % 2 == 0) {
                if (cell_mean(section, state.i, state.j, state.di, state.dj) < level) break;
                // The line passes through the cell: one point between its low corner and centre.
                state.centre_mode = 2;
                const int here_i = state.i;
                const int here_j = state.j;
                if (code == 4 || code == 8) {
                    // The preceding code steps along a column: the low corner is (i, j + dj).
                    state.j += state.dj;
                    state.dj = -state.dj;
                } else {
                    // The preceding code steps along a row: the low corner is (i + di, j).
                    state.i += state.di;
                    state.di = -state.di;
                }
                xycalc(level, section, state, lines);
                state.i = here_i;
                state.j = here_j;
            }
            code += 5;
            state.i = next_i;
            state.j = next_j;
        }
        if (finished) break;
    }
    write_line(lines);
}

void xyscan(real level, const mapval& section, interp& state, curves& lines, const LineWriter& write_line) {
    lines.mark_count = 0;
    lines.marks.assign(static_cast<std::size_t>(section.ncol) * static_cast<std::size_t>(section.nrow), 0);
    state.interior = 0;
    const int ncol = section.ncol;
    const int nrow = section.nrow;
    auto trace_from = [&](int i, int j, int di, int dj) {
        state.i = i;
        state.j = j;
        state.di = di;
        state.dj = dj;
        xytrac(level, section, state, lines, write_line);
    };
    auto crosses = [&](real low, real high) { return low < level && level <= high; };
    for (int c = 1; c <= ncol - 1; ++c) {
        if (crosses(section.z(c, 1), section.z(c + 1, 1))) trace_from(c + 1, 1, -1, 0);
    }
    for (int r = 1; r <= nrow - 1; ++r) {
        if (crosses(section.z(ncol, r), section.z(ncol, r + 1))) trace_from(ncol, r + 1, 0, -1);
    }
    for (int c = ncol - 1; c >= 1; --c) {
        if (crosses(section.z(c + 1, nrow), section.z(c, nrow))) trace_from(c, nrow, 1, 0);
    }
    for (int r = nrow - 1; r >= 1; --r) {
        if (crosses(section.z(1, r + 1), section.z(1, r))) trace_from(1, r, 0, 1);
    }
    state.interior = 1;
    for (int r = 2; r <= nrow - 1; ++r) {
        for (int c = 1; c <= ncol - 1; ++c) {
            if (crosses(section.z(c, r), section.z(c + 1, r)) && lines.marks[edge_index(section, c + 1, r)] == 0) {
                trace_from(c + 1, r, -1, 0);
            }
        }
    }
}

}  // namespace foundations
