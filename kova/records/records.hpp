// The records of the rotation-function program, with their initial values, sized by the storage
// limits.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "foundations/text/command_line.hpp"
#include "foundations/text/text_fields.hpp"
#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/large_pages.hpp"
#include "foundations/numerics/matrix.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "foundations/crystal/packed_indices.hpp"
#include "foundations/crystal/pre_rotation.hpp"
#include "foundations/reflections/resolution_shells.hpp"
#include "foundations/plots/postscript.hpp"
#include "kova/records/reflection_files.hpp"
#include "kova/records/storage_limits.hpp"

namespace kova {

using foundations::real;

static_assert(MAXSHO == max_b_to_c, "the B-to-C relationships of ccryst are an orientation list");

using foundations::Matrix3;
/// Three angles in degrees, or three coordinates.
using Triple = std::array<real, 3>;

/// Widths of the text fields that commands fill: file names and the contour plot file as zu's, and
/// run-time formats.
using foundations::file_name_length;
using foundations::plot_file_length;
inline constexpr std::size_t format_length = 72;
static_assert(file_name_length == text_field_columns && format_length == text_field_columns,
              "the crystal records hold file names and formats in fields of the same width");

using foundations::fixed_text;

/// The code of an orientation entry given without a type letter: Eulerian, convention "ZXZ".
inline constexpr std::string_view default_orientation_code = "EZXZ";

/// `count` copies of a text, for the initial values of a table of codes or names.
template <std::size_t count>
std::array<std::string, count> repeated_text(std::string_view text) {
    std::array<std::string, count> texts;
    texts.fill(std::string(text));
    return texts;
}

/// lunits: files of the run, the page title and the version text.
struct lunits {
    std::string title = std::string(132, ' ');
    std::string prtfil = fixed_text("kova.prt", file_name_length);
    std::string mapfil = std::string(file_name_length, ' ');
    std::string versn = "KOVA - V4.5 - 12/10   ";
};

/// cntrol: task and option flags (non-zero is true, 1 is written for true).
struct cntrol {
    int iorig = 1;
    int iself = 1;
    int icros = 0;
    int iaobs = 0;
    int ibobs = 0;
    int idata = 0;
    int imapin = 0;
    int iloca = 0;
    int itfun = 0;
    int ilocf = 0;
    int iloce = 1;
    int ilocu = 0;
    int iprer = 0;
    int icobs = 0;
    int ifast = 0;
    int ip1pc = 0;
    int igltf = 0;
    int idire = 0;
    int ipack = 0;
    int ipkfi = 0;
    int iloci = 0;
    int inorm = 0;
    int ixcor = 0;
    int isymr = 0;
};

/// angtyp: angle conventions (16 characters, "XZKZYZEPXZKAXABZ" at load).
struct angtyp {
    std::string polcon = "XZK";
    std::string eulcon = "ZYZ";
    std::string srchty = "E";
    std::string outty = "P";
    std::string outcon = "XZK";
    std::string orthcd = "AXABZ";
};

/// comand: the command keywords, in table order (slots 66 to 70 are blank and never match).
struct comand {
    int ncmd = 65;
    std::array<std::string, 70> cmdkey = {
        "TITL", "RESO", "ACEL", "RADI", "ORIG", "ASYM", "BSYM", "COMM", "PRIN", "AOBS", "POLA", "EULE",
        "AFOR", "LOCS", "APOW", "ORTH", "ACUT", "CUTO", "NSHE", "SANG", "SLIM", "CROS", "PEAK", "MAPF",
        "OANG", "BOXS", "BCEL", "BOBS", "BFOR", "BPOW", "BCUT", "STOP", "AFIT", "BFIT", "SELF", "LOCR",
        "MATR", "GEVA", "LOCA", "TFUN", "LOCF", "LOCE", "LOCU", "RCUT", "SECT", "CNTF", "CNTL", "PRER",
        "PELO", "CNTS", "CXTA", "RSRF", "SYMS", "FAST", "LOCO", "COOR", "P1PC", "GROU", "GLTF", "PKFI",
        "LOCI", "NORM", "ANGL", "XCOR", "SYMR", "    ", "    ", "    ", "    ", "    "};
};

// The shell and expansion records are the library's; acryst, bcryst, ccryst and memory are in
// kova/records/reflection_files.hpp.
using foundations::dshell;
using foundations::xxpand;

/// slimtz: search limits, peak threshold and cut-offs.
struct slimtz {
    real radius = 30.0f;
    real bigcut = 1.5f;
    real pkcut = 3.0f;
    int npklst = 40;
    std::array<int, 3> ngrid{};
    real rcutlo = 0;
    real rcuthi = 0;
    std::array<int, 3> boxs{3, 3, 3};
    /// Per search angle: start, end, step; a step below -900 was never given.
    std::array<std::array<real, 3>, 3> slim{{{0, 0, -9999.0f}, {0, 0, -9999.0f}, {0, 0, -9999.0f}}};
    int ranlst = 0;
    std::array<int, 97> rantab{};
};

/// miscel: LOCF steps, map statistics, section axes, crystal A and B (de)orthogonalisation and the
/// real-space search vectors.
struct miscel {
    real lfstep = 0.5f;
    real lfrang = 2.5f;
    real mapsd = 0;
    real mapavg = 0;
    real mapmin = 0;
    real mapmax = 0;
    /// Search angles (1..3) across and down a section and the one that numbers the sections; 0 chooses.
    int across = 0;
    int down = 0;
    int sectax = 0;
    Matrix3 bdeorth = foundations::identity_matrix;
    Matrix3 aorth = foundations::identity_matrix;
    /// Real-space search: 0 none, 1 the rotation, 2 the centre in crystal A, 3 the centre in crystal B.
    int rsrfty = 0;
    /// Rotation angles, centre in crystal A, centre in crystal B (fractional).
    std::array<Triple, 3> rsrfv{};
};

/// fitfit: data counted as present without a reflection file (AFIT, BFIT) and the imported map (PELO).
struct fitfit {
    int afit = 0;
    int bfit = 0;
    int impmap = 0;
    std::string afitnm = "AFITFILE";
    std::string bfitnm = "BFITFILE";
    /// The import name upper-cased, as shown on plots and in the map header.
    std::string impnam = std::string(8, ' ');
    /// The import file name as typed: the file is opened under this name first.
    std::string import_file_as_typed = std::string(file_name_length, ' ');
};

/// shouit: the LOCR, MATR and ANGL orientation lists (count, codes, angles, matrices) and the
/// XCOR count. A code is the type letter and the convention the matrix was built with.
struct shouit {
    int nlocr = 0;
    std::array<std::string, MAXSHO> cdlocr = repeated_text<MAXSHO>(default_orientation_code);
    std::array<Triple, MAXSHO> anlocr{};
    std::array<Matrix3, MAXSHO> rmlocr{};
    int nmatr = 0;
    std::array<std::string, MAXSHO> cdmatr = repeated_text<MAXSHO>(default_orientation_code);
    std::array<Triple, MAXSHO> anmatr{};
    std::array<Matrix3, MAXSHO> rmmatr{};
    int nangl = 0;
    std::array<std::string, MAXSHO> cdangl = repeated_text<MAXSHO>(default_orientation_code);
    std::array<Triple, MAXSHO> anangl{};
    std::array<Matrix3, MAXSHO> rmangl{};
    int nxcor = 0;
};

/// shosym: the SYMS orientation list.
struct shosym {
    int nsyms = 0;
    std::array<std::string, MAXSHO> cdsyms = repeated_text<MAXSHO>(default_orientation_code);
    std::array<Triple, MAXSHO> ansyms{};
    std::array<Matrix3, MAXSHO> rmsyms{};
};

/// updati: the single LOCU (update of the local-symmetry operators) and LOCO (particle
/// orientation) entries.
struct updati {
    Triple anlocu{};
    Matrix3 rmlocu = foundations::identity_matrix;
    Triple anloco{};
    Matrix3 rmloco = foundations::identity_matrix;
    std::string cdlocu = std::string(default_orientation_code);
    std::string cdloco = std::string(default_orientation_code);
};

/// locaxs: the LOCS axes as given.
struct locaxs {
    int naxis = 0;
    std::array<Triple, MAXLAX> axang{};
    std::array<int, MAXLAX> axfold{};   // 2 from initss
    std::array<char, MAXLAX> axtype{};  // 'P' from initss
};

/// loksym: the local-symmetry operators (identity first once set up) and the LOCA test orientation.
struct loksym {
    int nloc = 0;
    Triple tstang{10, 20, 30};
    /// Polar angles phi, psi, kappa of each operator.
    std::array<Triple, MAXLOC> locang{};
    std::array<Matrix3, MAXLOC> locrot{};
};

/// proret: the PRER directions as given (a third value of -999: phi and psi) and the pre-rotation
/// derived from them (axphi, axpsi, unita, unitb, prerot).
struct proret : foundations::PreRotation {
    Triple dira{};
    Triple dirb{};
};

/// tfuncn: translation search along a local-symmetry axis (TFUN).
struct tfuncn {
    int tftype = 0;
    int ntfref = 0;
    Triple tfang{};
    real tfpar = 0;
    std::array<real, 2> tfpar2{};
};

/// svpeak: saved peaks and the peak-refinement settings.
struct svpeak {
    int npeak = 0;
    int nfit = 5;
    real fitcut = 1.5f;
    std::array<int, 5> pksect{};
    std::array<int, MAXPKS> ipeak{};
    std::array<Triple, MAXPKS> pkang{};
};

/// Even orders held by the fast rotation function (L = 2, 4, ..., 60), and zeros held per order.
inline constexpr int fast_orders = 30;
/// Samples of each spherical Bessel function in the table (0.2 apart from x = 0).
inline constexpr int bessel_samples = 1000;
/// (L, M) pairs of the coefficient tables: M = 0..L for L = 2, 4, ..., 60.
inline constexpr int fast_order_pairs = 960;
/// Triples (L, M', M) for even L = 2..60, M' = 0..L, M = -L..L: the sum of (L + 1)(2L + 1).
inline constexpr int fast_triples = 78460;

/// frfdat: fast rotation function settings, Bessel zeros and table, the coefficients of both
/// crystals and the work arrays of the summation. The large tables are allocated by chkfrf.
struct frfdat {
    int maxord = 0;
    real frstep = 0;
    std::array<int, 2> nzsym{};
    int lbmax = 0;
    std::array<int, 30> nbzero{};
    /// Cap on the normalised amplitudes E.
    real ecap = 8.0f;
    /// Zero n of j_L at entry (L/2, n), divided by the radius after set-up (1/Angstrom).
    std::array<std::array<real, fast_orders>, fast_orders> besszr{};
    /// j_L(0.2 (i - 1)) at entry (L/2, i): bestbl[(L/2 - 1) * bessel_samples + i - 1].
    std::vector<real> bestbl;
    /// a_LMn of crystal c (1 A, 2 B), pair p = (L/2)^2 - 1 + M, zero n, at
    /// [(c - 1) * fast_order_pairs * fast_orders + p * fast_orders + n - 1].
    std::vector<real> almnre;
    std::vector<real> almnim;
    /// c_LMM' as (real, imaginary) pairs in running order (see the summation).
    std::vector<real> clmm;
    /// d^L_MM'(theta2) of one section in running order; the summation keeps one such array per
    /// thread, so that sections run side by side.
    std::vector<real> dlmm;

    real& besszr_at(int half_order, int zero) {
        return besszr.at(static_cast<std::size_t>(half_order - 1)).at(static_cast<std::size_t>(zero - 1));
    }
    real besszr_at(int half_order, int zero) const {
        return besszr.at(static_cast<std::size_t>(half_order - 1)).at(static_cast<std::size_t>(zero - 1));
    }
};

/// Points per axis of the interference function's interpolation grid: 10 per box step and one.
inline constexpr int ggrid_points = 10 * MAXBOX + 1;

/// geegee: the interference-function type (1 table in H squared, 2 grid, 3 box, 4 formula) and
/// its tables.
struct geegee {
    int gtype = 2;
    Triple gorig{};
    /// G on the interpolation grid, 51 points per axis, the first index (along h) fastest;
    /// allocated by gtggrd (about half a megabyte, on large pages).
    std::vector<real, foundations::LargePageAllocator<real>> ggrid;
    std::array<std::array<std::array<real, 5>, 5>, 5> gbox{};
    real gstep = 0;
    std::array<real, 400> gtab{};
};

/// Most atoms of the search model.
inline constexpr int max_model_atoms = 12000;

/// atmdat: the atomic model: its settings, the per-atom arrays (in file order, index 0 is atom 1)
/// and the group centres. The scattering type has a field of its own; B is the true B.
struct atmdat {
    int natom = 0;
    real bover = 0;
    real bzero = 30.0f;
    real binc = 0;
    /// x, y, z (Angstrom, the model's frame shifted to put its centre at the origin) and B.
    std::vector<std::array<real, 4>> xyzb;
    /// Scattering type of each atom, 1..13 in attype's table; 0 takes no part in any density.
    std::vector<int> itype;
    /// Atom name, residue name and residue number text, 4 characters each, left-justified.
    std::vector<std::array<std::string, 3>> aname;
    std::vector<char> chain;
    std::vector<char> icode;
    std::vector<int> igroup;
    std::array<Triple, 6> gcen{};
    int nca = 0;
    std::vector<Triple> atwork;
};

/// Most rigid groups and residue ranges per group.
inline constexpr int max_rigid_groups = 6;
inline constexpr int max_residue_ranges = 10;

/// pcrefi: model files, P1PC refinement settings, rigid groups and refinement parameters.
struct pcrefi {
    std::string pdbinp = fixed_text("model.pdb", file_name_length);
    std::string pdbout = fixed_text("rigid.pdb", file_name_length);
    int npcpk = 5;
    int ncycle = 6;
    real pccut = 1.0f;
    int ngroup = 0;
    std::array<int, max_rigid_groups> nrange{};
    Triple angov{};
    /// Start and end residue texts (6 characters) of each range of each group: grange[g][r][0..1].
    std::array<std::array<std::array<std::string, 2>, max_residue_ranges>, max_rigid_groups> grange{};
    std::array<Triple, max_rigid_groups> gpos{};
    real pcval = 0;
    std::array<real, 33> pcpar{};
    std::array<real, 33> pcgrd{};
};

/// glpctf: generalized locked translation function parameters and its peaks.
struct glpctf {
    /// Rotation-function peaks to use, or 2000 + 100 (h + 2) for a height fraction h.
    int nrfpe = 5;
    real glcut = 1.5f;
    real rmax = 30.0f;
    int novmax = 20;
    real dcont = 3.0f;
    std::string gmapf = std::string(file_name_length, ' ');
    int ioutp = 1;
    int noutpk = 1;
    real rmin = 5.0f;
    /// Per orthogonal axis: start, end, step in Angstrom; a step below -900 was never given.
    std::array<Triple, 3> gslim{{{0, 0, -9999.0f}, {0, 0, -9999.0f}, {0, 0, -9999.0f}}};
    std::array<int, 3> ngltf{};
    int nltfpk = 0;
    std::array<std::array<int, 3>, 10> ltfpk{};
    std::array<real, 10> ltfht{};
};

/// contor: contour level sets and the section range to contour.
struct contor {
    int nlset = 0;
    int sect1 = 0;
    int sect2 = 0;
    std::array<std::array<real, 3>, MAXLVL> level{};
    std::array<int, MAXLVL> nlev{};
    /// Line style 1..MAXLIN of each level set; 1 until a set names another.
    std::array<int, MAXLVL> lstyle = [] {
        std::array<int, MAXLVL> styles{};
        styles.fill(1);
        return styles;
    }();
    /// PostScript text of each line style 1..MAXLIN.
    std::array<std::string, MAXLIN> style_text = foundations::line_style_strings();
};
static_assert(MAXLIN == static_cast<int>(foundations::line_style_texts.size()));

/// plotss: the PostScript plot file and the map's rescaling constant.
struct plotss {
    std::string psfil = std::string(plot_file_length, ' ');
    real scale = 1.0f;
};

}  // namespace kova
