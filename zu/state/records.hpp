// The records of the translation-function program, with their initial values, and its storage
// limits. Fields that the commands set are here from the start; the large work areas (atoms,
// reflection lists, calculated terms, maps) join their records with the stages that fill them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include <string_view>

#include "foundations/model/scattering_types.hpp"
#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/fourier_grid.hpp"
#include "foundations/numerics/matrix.hpp"
#include "foundations/crystal/space_groups.hpp"
#include "foundations/plots/contour_tracer.hpp"
#include "foundations/text/text_fields.hpp"

namespace zu {

using foundations::IntegerMatrix3;
using foundations::Matrix3;
using foundations::real;
using foundations::Twelfths;

// Storage limits, in the order the termination routine lists them.
inline constexpr int MAXSYM = 24;
inline constexpr int MAXH = 250;
inline constexpr int MAXK = 250;
inline constexpr int MAXL = 250;
inline constexpr int MAXCOR = 4;
inline constexpr int MAXATM = 40000;
inline constexpr int MAXCEN = 50;
inline constexpr int MAXTYP = 20;
inline constexpr int MAXREF = 150000;
inline constexpr int MAXRER = 2400000;
inline constexpr int MAXGRD = 6000000;
inline constexpr int MAXFFT = 24000000;
inline constexpr int MAXSHL = 10;
inline constexpr int MAXPKS = 100000;
inline constexpr int MAXRPK = 40;
// The contour tracer's limits: a section's rows and columns, a line's points, a level's marks.
inline constexpr int MAXROW = foundations::max_section_points;
inline constexpr int MAXCOL = foundations::max_section_points;
inline constexpr int MAXPTS = foundations::MAXPTS;
inline constexpr int MAXCVS = foundations::MAXCVS;
inline constexpr int MAXLVL = 5;
inline constexpr int MAXLIN = 7;

/// Most peaks a PEAK command may ask to list.
inline constexpr int max_listed_peaks = 200;
/// Centring vectors of the most centred lattice (F).
inline constexpr int max_centring_vectors = 4;

/// Lengths of the text fields of the records: file names and the plot file as kova's, run-time
/// formats zu's own.
using foundations::file_name_length;
using foundations::plot_file_length;
inline constexpr std::size_t format_length = 40;

using foundations::fixed_text;

/// lunits: the page title and the version text (the files themselves are held by the State).
struct lunits {
    /// Page title; built by initss, replaced by TITL, stamped with the date and time on every page.
    std::string title = std::string(132, ' ');
    std::string versn = "ZU  -  V4.2  -  11/03 ";
};

/// comand: the command keywords, in table order (the last three are blank and never match).
struct comand {
    int ncmd = 32;
    std::array<std::string, 35> cmdkey = {
        "TITL", "COMM", "PRIN", "STOP", "FREJ", "CELL", "MODE", "LATT", "SYMM", "FOBS", "FORM", "RESO",
        "POWE", "POLA", "EULE", "ORTH", "COOR", "ATOM", "DIRE", "TABL", "SIZE", "SLIM", "FUNC", "PEAK",
        "MAPF", "SECT", "CNTF", "CNTL", "CNTS", "PSFI", "CNTR", "BCOR", "    ", "    ", "    "};
};

/// cntrol: the task and option flags (0 off, 1 on), named after the commands that set them.
struct cntrol {
    int dire = 0;          ///< structure factors by direct summation
    int sfca = 0;          ///< task: calculated structure factors
    int f2f2 = 0;          ///< grid search function: correlation on I
    int f1f1 = 0;          ///< grid search function: correlation on F
    int fofc = 0;          ///< grid search function: R factor on F
    int cont = 0;          ///< task: contacts
    int ioic = 0;          ///< grid search function: R factor on I
    int popc = 0;          ///< task: POPC translation function
    int fobs = 0;          ///< observed reflections to be read
    int pack = 0;          ///< task: packing search
    int grid_search = 0;   ///< task: grid search (set by the input check)
    int tabl = 0;          ///< table look-up of sine, cosine and exponential
    int peak_map = 0;      ///< task: peaks of an existing map (PEAK with a file name)
    int rotf = 0;          ///< task: orientation fit
    int phas = 0;          ///< phased Fourier translation functions
    int eoec = 0;          ///< task: EOEC translation function
    int permute = 0;       ///< axis permutation of coordinate input and output (COOR PE)
    int salt_bridges = 0;  ///< task: salt bridges (COOR SA)
    int rfma = 0;          ///< rotation-function-driven search from a map
    int rfpc = 0;          ///< rotation-function-driven search from refined models
    int rfpe = 0;          ///< rotation-function-driven search from a peak file
    int rfsa = 0;          ///< keep every acceptable translation per orientation
    int ecec = 0;          ///< task: ECEC translation function
    int hand = 0;          ///< hand of the observed-reflection input
    int diff = 0;          ///< difference coefficients for the rotation-function-driven search
    int anom = 0;          ///< difference map
};

/// angtip: angle conventions, orthogonalisation code and the names of the print, map and plot files.
struct angtip {
    std::string srchty = "E";      ///< angle type of the orientation fit: E Eulerian, P polar
    std::string polcon = "XZK";    ///< polar convention
    std::string eulcon = "ZYZ";    ///< Euler convention
    std::string orthcd = "AXABZ";  ///< orthogonalisation code
    std::string prtfil = fixed_text("zu.prt", file_name_length);
    std::string mapfil = std::string(file_name_length, ' ');
    std::string psfi_name = std::string(file_name_length, '\0');  ///< all zero bytes until PSFI
};

/// slimtz: molecule size, peak search, symmetry-molecule list, search grid and limits, contact
/// criteria and the statistics of each function's map.
struct slimtz {
    real size = 30.0f;  ///< molecule size of the spherical packing test (-1 after SIZE below -0.5)
    /// The molecule size as SIZE gave it: the packing set-up replaces `size` by the squared
    /// diameter, and the map file keeps the value given.
    real size_as_given = size;
    real pkcut = 2.0f;  ///< peak cut-off in standard deviations
    int npklst = 50;    ///< number of peaks listed
    std::array<int, MAXSYM> symmetry_molecules{};  ///< operator numbers for POPC and EOEC; 0 = empty
    real self_weight = 0.0f;
    std::array<int, 3> ngrid{};  ///< grid points along axes 1, 2, 3
    int across = 0;              ///< across axis of map sections (1..3, 0 until chosen)
    int down = 0;                ///< down axis
    int section = 0;             ///< section axis
    /// Per axis: start, end, step; a step below -999 marks an axis without limits.
    std::array<std::array<real, 3>, 3> slim{{{0, 0, -9999.0f}, {0, 0, -9999.0f}, {0, 0, -9999.0f}}};
    /// Per rotation angle of a rotation-function map read back: start, end, step (degrees).
    std::array<std::array<real, 3>, 3> rotation_limits{};
    real contact_distance = 3.0f;
    int max_contacts = 8;
    int calpha_step = 1;  ///< every k-th C-alpha atom is used
    std::array<real, 4> rcut{1.0f, 1.0f, 80.0f, 100.0f};
    std::array<real, 7> map_max{};  ///< per function 1 F1F1 .. 7 ECEC
    std::array<real, 7> map_min{};
    std::array<real, 7> map_mean{};
    std::array<real, 7> map_sd{};
    real map_scale = 0.0f;
};

/// One molecule of the model store, without its atoms (they come with the model store).
/// One atom of a model: fractional coordinates of the crystal cell, B, the three names (each
/// four characters, upper case, left-justified), chain, insertion code and scattering type.
struct Atom {
    std::array<real, 3> xyz{};
    real b = 0.0f;
    std::string name = "    ";
    std::string residue = "    ";
    std::string number = "    ";  ///< residue number as text
    char chain = ' ';
    char icode = ' ';
    int type = 0;  ///< scattering type 1..ntype given by atmfff; 0 = none
};

/// A stored molecule centre below this marks a molecule without a centre (the -9999 of molcen).
inline constexpr real no_molecule_centre = -9000.0f;

struct Molecule {
    int natom = 0;  ///< always atoms.size()
    std::vector<Atom> atoms;
    std::string crdfil = std::string(file_name_length, ' ');
    /// Centre x, y, z (fractional; -9999 = no atoms) and packing radius (0 = the SIZE default).
    std::array<real, 4> molcen{-9999.0f, -9999.0f, -9999.0f, 0.0f};
    std::array<real, 3> molsft{};  ///< translation applied by COOR TR and CE since reading
    std::string fcfile = std::string(file_name_length, ' ');
    std::string fcform = fixed_text("(3I4, 2F8.2)", format_length);
    char molflg = 'U';  ///< R searched, T fixed, U not used
};

/// atmdat: the four molecules; molecule 1 is the working molecule.
struct atmdat {
    std::array<Molecule, MAXCOR> molecules{};
};

/// The built-in type names, the places of types added with ATOM blank.
inline std::array<std::string, MAXTYP> initial_scattering_type_names() {
    std::array<std::string, MAXTYP> names;
    names.fill("    ");
    for (std::size_t t = 0; t < foundations::builtin_scattering_type_names.size(); ++t) {
        names[t] = std::string(foundations::builtin_scattering_type_names[t]);
    }
    return names;
}

/// The built-in types' form-factor coefficients, those of types added with ATOM zero.
inline std::array<std::array<real, 9>, MAXTYP> initial_form_factor_coefficients() {
    std::array<std::array<real, 9>, MAXTYP> coefficients{};
    for (std::size_t t = 0; t < foundations::builtin_form_factor_coefficients.size(); ++t) {
        coefficients[t] = foundations::builtin_form_factor_coefficients[t];
    }
    return coefficients;
}

/// attype: scattering types, f(s) = sum of a_k exp(-b_k s^2) + c, s = sin(theta)/lambda, with the
/// four-Gaussian coefficients of International Tables for Crystallography Vol. C, Table 6.1.1.4.
/// A '?' in a name pattern matches any character.
struct attype {
    int ntype = foundations::builtin_scattering_types;
    std::array<std::string, MAXTYP> names = initial_scattering_type_names();
    /// a1, b1, a2, b2, a3, b3, a4, b4, c of each type.
    std::array<std::array<real, 9>, MAXTYP> coefficients = initial_form_factor_coefficients();
};

/// corman: the coordinate settings of the COOR sub-commands.
struct corman {
    real bincr = 0.0f;   ///< BI: added to every B read
    real bover = 0.0f;   ///< BO: B of every atom read, when > 0
    real bzero = 30.0f;  ///< BZ: B of an atom whose B is <= 0
    real fftinc = 0.0f;  ///< B increment of the model-density calculation
    std::array<real, 3> cenpos{};
    std::array<real, 3> trnvec{};
    int ncentr = 0;
    std::array<std::array<real, 4>, MAXCEN> pakcen{};
    std::array<int, 3> iperm{};
    real sbcut = 0.0f;  ///< salt-bridge cut-off; 0 = 5.0 Angstrom
    std::array<real, 3> rotang{};
    std::array<real, 3> rotcen{};  ///< a first value below -9990 means the centre of the molecule
    std::string rottyp = "E";
    std::string crdtyp = "OA";
    std::string vectyp = "  ";   ///< blank: use crdtyp
    std::string crdfmt = "   ";  ///< PDB, WH, DIA or USE; no default
    std::string usrfmt = fixed_text("(3a, 4f10.3)", format_length);
    std::string outfil = std::string(file_name_length, ' ');
    std::string pdbfmt = fixed_text("(a,2x,i5,1x,a,a,a,a,a,a,3x,3f8.3,2f6.2)", format_length);
    std::string whfmt = fixed_text("(3x, a, a, a, 4f10.5)", format_length);
    std::string diafmt = fixed_text("(4f10.3, 25x, a, a, 3x, a)", format_length);
};

/// spgcym: the crystal symmetry: operators (integer rotation acting on fractional coordinates and
/// translation in twelfths), centring vectors, Laue class and the space group named by SYMM.
struct spgcym {
    int latt = 1;  ///< centring code 1..7 = P, A, B, C, F, I, R
    int nsym = 0;
    std::array<IntegerMatrix3, MAXSYM>
        irot{};                           ///< element (i, j) multiplies coordinate j in new coordinate i
    std::array<Twelfths, MAXSYM> itrn{};  ///< 0..11
    int ncen = 1;
    std::array<Twelfths, max_centring_vectors> icen{};  ///< vector 1 is 0
    int laue = 0;                                       ///< Laue-class code 1..15, 0 = not determined
    std::string sgname = std::string(8, ' ');
    int sgnum = 0;
};

/// celdim: crystal and model cells, the crystal's metrics, both orthogonalisation matrices
/// (fractional to orthogonal Angstrom, x = O f) and their inverses, and the crystal volume.
struct celdim {
    std::array<real, 6> cell{90, 90, 90, 90, 90, 90};   ///< a, b, c (Angstrom), alpha, beta, gamma
    std::array<real, 6> mcell{90, 90, 90, 90, 90, 90};  ///< model cell
    std::array<real, 6> rcell{};                        ///< a*, b*, c*, cos alpha*, cos beta*, cos gamma*
    std::array<real, 6> mrcell{};                       ///< model reciprocal cell
    std::array<real, 6> rmet{};  ///< a*^2, b*^2, c*^2, 2b*c* cos alpha*, 2a*c* cos beta*, 2a*b* cos gamma*
    std::array<real, 6> dmet{};  ///< a^2, b^2, c^2, 2bc cos alpha, 2ac cos beta, 2ab cos gamma
    Matrix3 corth{};
    Matrix3 morth{};
    Matrix3 cdeorth{};
    Matrix3 mdeorth{};
    real volume = 0.0f;
};

/// obsdat: reading and selection settings of the observed reflections (the list itself comes
/// with the reflection input).
struct obsdat {
    int nref = 0;    ///< entries in the reflection list
    int nrefin = 0;  ///< reflections accepted from the file
    real dmax = 50.0f;
    real dmin = 3.0f;
    real power = 2.0f;
    bool power_given = false;  ///< POWE gave the power: messages name only a power the user gave
    real sigcut = 2.0f;
    real fmin = 1.0f;
    real fmax = 0.0f;            ///< 0 = no upper limit
    real bigcut = 0.5f;          ///< large-term factor
    std::array<int, 6> hklmm{};  ///< minimum and maximum h, k, l
    int term_limit = 0;          ///< MAXRER / number of symmetry operators
    std::string file = fixed_text("fobs.dat", file_name_length);
    std::string fcalc_file = fixed_text("fcalc.dat", file_name_length);
    std::string format = fixed_text("(3i4, 2f8.2)", format_length);
    real bcor = 0.0f;  ///< temperature-factor correction
    /// The reflection list, entry i of both vectors together (every sort moves them together);
    /// allocated by the reflection input. `packed_index` holds the packed reflection index
    /// (index, shell and Friedel flag); `values` per entry: (0) the amplitude F, (1) the intensity
    /// I or, for EOEC, the phase in degrees, (2) the difference coefficient (1.0E20 while none is
    /// attached, 0 when the file held none).
    std::vector<int> packed_index;
    std::vector<std::array<real, 3>> values;
};

/// obsshl: resolution shells and the sums over the reflection list.
struct obsshl {
    int nshell = 0;  ///< set to MAXSHL by initss
    real sum_f = 0.0f;
    real sum_i = 0.0f;
    real var_f = 0.0f;
    real var_i = 0.0f;
    std::array<real, MAXSHL> limit{};       ///< outer limit of each shell in 1/d**2
    std::array<int, MAXSHL> count{};        ///< reflections per shell
    std::array<real, MAXSHL> shell_sum_f{};  ///< per shell: sum F
    std::array<real, MAXSHL> shell_sum_i{};  ///< per shell: sum I (the average after selection)
};

/// One calculated structure factor F = A + iB, sign convention exp(+2 pi i h.x).
struct CalculatedPair {
    real a = 0.0f;
    real b = 0.0f;
};

/// Storage of the calculated-term store, taken from the system as zero pages (std::calloc): the
/// store is laid out at its full limits, and the pages of it that a run never reaches are then
/// never touched (a P1 run fills one section of MAXRER pairs with its few thousand terms). An
/// element made without a value keeps the zero bytes it was given, a zero pair; elements made
/// from a value are written as usual. The store only grows from empty (`caldat::allocate`) or
/// by assignment, so no element is ever made without a value on storage used before.
template <class T>
struct ZeroPagesAllocator {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    using value_type = T;

    ZeroPagesAllocator() = default;
    template <class U>
    ZeroPagesAllocator(const ZeroPagesAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count == 0) count = 1;
        if (void* storage = std::calloc(count, sizeof(T))) return static_cast<T*>(storage);
        throw std::bad_alloc();
    }
    void deallocate(T* storage, std::size_t) noexcept { std::free(storage); }

    /// Value-initialisation: the storage is already the zero bytes of a value-initialised T.
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... Arguments>
    void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }

    template <class U>
    bool operator==(const ZeroPagesAllocator<U>&) const noexcept {
        return true;
    }
};

/// A section of the calculated-term store.
using CalculatedPairs = std::vector<CalculatedPair, ZeroPagesAllocator<CalculatedPair>>;

/// caldat: the calculated-term store. `fixed` holds one pair per entry of the reflection list
/// (the T molecules; after a position update the total at the R molecule's vector);
/// `per_operator` the R molecule's copy k at the origin for list entry i at (k - 1) * L + i - 1,
/// L the term limit of obsdat. Both start as zeros and are allocated on first use.
struct caldat {
    CalculatedPairs fixed;
    CalculatedPairs per_operator;

    /// Allocates both sections at their full sizes (zeros) unless done already.
    void allocate() {
        if (fixed.empty()) fixed = CalculatedPairs(MAXREF);
        if (per_operator.empty()) per_operator = CalculatedPairs(MAXRER);
    }
};

/// luktbl: look-up tables of the sine, cosine and exponential for the table route (TABL), filled
/// by `tables`: sine and cosine of 2 pi j / 3600 at j = 0..3599 (steps of 0.1 degree) and
/// exp(-(j - 1) / 720) at 1-based j = 1..3600 (stored from index 0).
struct luktbl {
    static constexpr int size = 3600;
    std::array<real, size> sine{};
    std::array<real, size> cosine{};
    std::array<real, size> exponential{};
    /// The cosine and sine of each step side by side (one cache line per look-up).
    std::array<std::array<real, 2>, size> cosine_sine{};
    bool filled = false;
};

/// fft3do: the Fourier grid of the model density: sizes and largest indices (`grid`), a second
/// copy of the largest indices, and the copy that the rotation-function-driven search keeps.
struct fft3do {
    foundations::fft3do grid;
    std::array<int, 3> maxima_copy{};
    std::array<int, 3> rotation_search_maxima{};
};

/// Most coefficients a Fourier translation function transforms.
inline constexpr int max_fourier_coefficients = 150000;

/// One coefficient of a Fourier translation function: packed index (shell 0, flag 0) and value.
struct FourierCoefficient {
    int packed = 0;
    real re = 0.0f;
    real im = 0.0f;
};

/// tfrftf: settings of the rotation-function-driven search (its work areas come with the search)
/// and the coefficient list of the last Fourier translation function.
struct tfrftf {
    /// 0 normally; 1 keeps the FFT grid and B increase of the previous structure-factor call
    /// silently; any other value recomputes them without the B line.
    int repeat_switch = 0;
    real cutoff_low = 0.8f;
    real cutoff_high = 1.0f;
    int peak_count = 0;  ///< 0 = every grid point between the cut-offs
    int rfsa_count = 0;  ///< set to MAXRPK by initss
    /// Rotation centre; a first value of -900 or less means none; offsets of 5000 (Angstrom along
    /// the cell edges) and 10000 (orthogonal Angstrom) on the first value give its kind.
    std::array<real, 3> centre{-999.0f, -999.0f, -999.0f};
    int sort_key = 1;  ///< 1 correlation coefficient, 2 R factor, 3 difference-map peak
    std::string rf_file = fixed_text("rf.map", file_name_length);
    /// Maximum, average and standard deviation of the rotation-function map read (rfstat).
    real rf_maximum = 0.0f;
    real rf_average = 0.0f;
    real rf_deviation = 0.0f;
    std::string diff_file = fixed_text("diff.dat", file_name_length);
    std::string diff_format = fixed_text("(3i4, 2f8.2)", format_length);
    /// Coefficients of the last Fourier translation function: the merged count, then (once the
    /// list was compacted) the count of `coefficients`, at most max_fourier_coefficients.
    int ntfref = 0;
    std::vector<FourierCoefficient> coefficients;
};

/// The contacts kept by the contact listing, closest first.
inline constexpr int max_listed_contacts = 50;

/// One contact of the contact listing: the codes of its two atoms (5 x atom number within the
/// molecule + molecule number), its squared distance (Angstrom^2) and its operator code (10 x
/// symmetry operator + centring vector; 11 for the identity and for lattice translations).
struct Contact {
    real atom1 = 0.0f;
    real atom2 = 0.0f;
    real d2 = 1.0e10f;
    int op = 0;
};

/// svpeak: the peaks of the last searched map, and the contacts of the current placement.
struct svpeak {
    int npeak = 0;
    std::vector<int> peaks;  ///< packed grid indices, best first; allocated by the peak search
    int ncontact = 0;        ///< atom pairs within the contact distance
    std::array<Contact, max_listed_contacts> contacts{};
};

}  // namespace zu
