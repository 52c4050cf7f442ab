// The contouring records of the translation-function program: level sets, sections and region to
// contour, and the PostScript page. Their initial values are the contouring defaults.
#pragma once

#include <array>
#include <string>

#include "foundations/plots/postscript.hpp"
#include "zu/state/records.hpp"

namespace zu {

/// contor: contour level sets, the sections and the region of each section to contour.
struct contor {
    int nlset = 0;  ///< number of level sets, 0..MAXLVL
    int sect1 = 0;  ///< first section to plot (CNTS)
    int sect2 = 0;  ///< last section to plot
    std::array<int, MAXLVL> nlev{};
    /// Contoured region (CNTR): across minimum, down minimum, across maximum, down maximum;
    /// -999 = not given.
    std::array<real, 4> region{-999.0f, -999.0f, -999.0f, -999.0f};
    /// Grid limits of that region: first and last column, first and last row.
    std::array<int, 4> region_grid{};
    std::array<std::array<real, 3>, MAXLVL> level{};  ///< start, end, step of each set
    std::array<int, MAXLVL> lstyle{1, 1, 1, 1, 1};    ///< line style 1..MAXLIN of each set
    std::array<std::string, MAXLIN> style_text = foundations::line_style_strings();
};

/// plotss: the PostScript page: page centre, plotting area, scale, data centre and the plot file.
struct plotss {
    real page_centre_x = 0.0f;  ///< inches
    real page_centre_y = 0.0f;
    real width = 0.0f;
    real height = 0.0f;
    real scale = 0.0f;  ///< inches per data unit
    real data_centre_x = 0.0f;
    real data_centre_y = 0.0f;
    std::string psfil = std::string(plot_file_length, ' ');  ///< CNTF
};

}  // namespace zu
