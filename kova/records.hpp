// The records of the rotation-function program, with their initial values, and its storage limits.
#pragma once

#include <array>
#include <string>

#include "foundations/command_line.hpp"
#include "foundations/constants.hpp"
#include "foundations/p1_expansion.hpp"
#include "foundations/packed_indices.hpp"
#include "foundations/reflections.hpp"
#include "foundations/resolution_shells.hpp"

namespace kova {

using foundations::real;

// Storage limits, in the order the termination routine lists them.
inline constexpr int MAXH = foundations::MAXH;
inline constexpr int MAXK = foundations::MAXK;
inline constexpr int MAXL = foundations::MAXL;
inline constexpr int MAXREF = foundations::MAXREF;
inline constexpr int MAXBIG = foundations::MAXBIG;
inline constexpr int MAXGRD = foundations::MAXGRD;
inline constexpr int MAXLAX = 10;
inline constexpr int MAXLOC = 100;
inline constexpr int MAXBOX = 5;
inline constexpr int MAXSHL = foundations::MAXSHL;
inline constexpr int MAXSHO = 10;
inline constexpr int MAXPKS = 2000;
inline constexpr int MAXROW = 400;
inline constexpr int MAXCOL = 400;
inline constexpr int MAXPTS = 1000;
inline constexpr int MAXCVS = 1000;
inline constexpr int MAXLVL = 5;
inline constexpr int MAXLIN = 7;

/// A text of a fixed-length record field: cut at `length` or padded with blanks.
std::string fixed_text(std::string_view text, std::size_t length);

/// lunits: files of the run, the page title and the version text.
struct lunits {
    std::string title = std::string(132, ' ');
    std::string prtfil = fixed_text("kova.prt", 72);
    std::string mapfil = std::string(72, ' ');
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
        "TITL", "RESO", "ACEL", "RADI", "ORIG", "ASYM", "BSYM", "COMM", "PRIN", "AOBS", "POLA", "EULE", "AFOR",
        "LOCS", "APOW", "ORTH", "ACUT", "CUTO", "NSHE", "SANG", "SLIM", "CROS", "PEAK", "MAPF", "OANG", "BOXS",
        "BCEL", "BOBS", "BFOR", "BPOW", "BCUT", "STOP", "AFIT", "BFIT", "SELF", "LOCR", "MATR", "GEVA", "LOCA",
        "TFUN", "LOCF", "LOCE", "LOCU", "RCUT", "SECT", "CNTF", "CNTL", "PRER", "PELO", "CNTS", "CXTA", "RSRF",
        "SYMS", "FAST", "LOCO", "COOR", "P1PC", "GROU", "GLTF", "PKFI", "LOCI", "NORM", "ANGL", "XCOR", "SYMR",
        "    ", "    ", "    ", "    ", "    "};
};

// The records of the reflection data, shells and expansion are the library's.
using foundations::acryst;
using foundations::bcryst;
using foundations::ccryst;
using foundations::dshell;
using foundations::memory;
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

/// locaxs: the LOCS axes as given.
struct locaxs {
    int naxis = 0;
    std::array<std::array<real, 3>, MAXLAX> axang{};
    std::array<int, MAXLAX> axfold{};   // 2 from initss
    std::array<char, MAXLAX> axtype{};  // 'P' from initss
};

/// contor: contour level sets and the section range to contour.
struct contor {
    int nlset = 0;
    int sect1 = 0;
    int sect2 = 0;
    std::array<std::array<real, 3>, MAXLVL> level{};
    std::array<int, MAXLVL> nlev{};
    std::array<int, MAXLVL> lstyle{};
};

/// plotss: the PostScript plot file and the map's rescaling constant.
struct plotss {
    std::string psfil = std::string(60, ' ');
    real scale = 1.0f;
};

}  // namespace kova
