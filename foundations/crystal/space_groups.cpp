// The space-group table: the 65 groups without inversion centre or mirror with their primitive
// operators, and the look-up of a crystal's group by name or number.
#include "foundations/crystal/space_groups.hpp"

#include <algorithm>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/crystal/symmetry.hpp"

namespace foundations {

namespace {

// A column-major integer matrix from its rows.
constexpr IntegerMatrix3 from_rows(int r11, int r12, int r13, int r21, int r22, int r23, int r31, int r32,
                                   int r33) {
    // The nine arguments are given row by row but stored column by column, so element (i, j) lands
    // at index i-1+3(j-1), which is where `at` reads it. For example, rotation 5 (-y, x, z) is
    // written from_rows(0,-1,0, 1,0,0, 0,0,1) and stored as {0,1,0, -1,0,0, 0,0,1}, so at(m,1,2)
    // is -1.
    return {r11, r21, r31, r12, r22, r32, r13, r23, r33};
}

// clang-format off
// Rotation parts, each with the images of x, y, z.
constexpr std::array<IntegerMatrix3, space_group_rotations> rotations{
    from_rows(1, 0, 0, 0, 1, 0, 0, 0, 1),     //  1: x, y, z
    from_rows(-1, 0, 0, 0, 1, 0, 0, 0, -1),   //  2: -x, y, -z
    from_rows(1, 0, 0, 0, -1, 0, 0, 0, -1),   //  3: x, -y, -z
    from_rows(-1, 0, 0, 0, -1, 0, 0, 0, 1),   //  4: -x, -y, z
    from_rows(0, -1, 0, 1, 0, 0, 0, 0, 1),    //  5: -y, x, z
    from_rows(0, 1, 0, -1, 0, 0, 0, 0, 1),    //  6: y, -x, z
    from_rows(0, 1, 0, 1, 0, 0, 0, 0, -1),    //  7: y, x, -z
    from_rows(0, -1, 0, -1, 0, 0, 0, 0, -1),  //  8: -y, -x, -z
    from_rows(0, -1, 0, 1, -1, 0, 0, 0, 1),   //  9: -y, x-y, z
    from_rows(-1, 1, 0, -1, 0, 0, 0, 0, 1),   // 10: -x+y, -x, z
    from_rows(-1, 1, 0, 0, 1, 0, 0, 0, -1),   // 11: -x+y, y, -z
    from_rows(1, 0, 0, 1, -1, 0, 0, 0, -1),   // 12: x, x-y, -z
    from_rows(1, -1, 0, 0, -1, 0, 0, 0, -1),  // 13: x-y, -y, -z
    from_rows(-1, 0, 0, -1, 1, 0, 0, 0, -1),  // 14: -x, -x+y, -z
    from_rows(0, 1, 0, -1, 1, 0, 0, 0, 1),    // 15: y, -x+y, z
    from_rows(1, -1, 0, 1, 0, 0, 0, 0, 1),    // 16: x-y, x, z
    from_rows(0, 0, 1, 1, 0, 0, 0, 1, 0),     // 17: z, x, y
    from_rows(0, 0, 1, -1, 0, 0, 0, -1, 0),   // 18: z, -x, -y
    from_rows(0, 0, -1, -1, 0, 0, 0, 1, 0),   // 19: -z, -x, y
    from_rows(0, 0, -1, 1, 0, 0, 0, -1, 0),   // 20: -z, x, -y
    from_rows(0, 1, 0, 0, 0, 1, 1, 0, 0),     // 21: y, z, x
    from_rows(0, -1, 0, 0, 0, 1, -1, 0, 0),   // 22: -y, z, -x
    from_rows(0, 1, 0, 0, 0, -1, -1, 0, 0),   // 23: y, -z, -x
    from_rows(0, -1, 0, 0, 0, -1, 1, 0, 0),   // 24: -y, -z, x
    from_rows(0, 1, 0, -1, 0, 0, 0, 0, 1),    // 25: y, -x, z (as 6, for the cubic groups)
    from_rows(0, -1, 0, 1, 0, 0, 0, 0, 1),    // 26: -y, x, z (as 5, for the cubic groups)
    from_rows(1, 0, 0, 0, 0, 1, 0, -1, 0),    // 27: x, z, -y
    from_rows(-1, 0, 0, 0, 0, 1, 0, 1, 0),    // 28: -x, z, y
    from_rows(-1, 0, 0, 0, 0, -1, 0, -1, 0),  // 29: -x, -z, -y
    from_rows(1, 0, 0, 0, 0, -1, 0, 1, 0),    // 30: x, -z, y
    from_rows(0, 0, 1, 0, 1, 0, -1, 0, 0),    // 31: z, y, -x
    from_rows(0, 0, 1, 0, -1, 0, 1, 0, 0),    // 32: z, -y, x
    from_rows(0, 0, -1, 0, 1, 0, 1, 0, 0),    // 33: -z, y, x
    from_rows(0, 0, -1, 0, -1, 0, -1, 0, 0),  // 34: -z, -y, -x
};

// Translation parts in twelfths of a, b, c (entry 4 is used by no group).
constexpr std::array<Twelfths, space_group_translations> translations{{
    {0, 0, 0}, {0, 6, 0}, {0, 0, 6}, {6, 0, 0}, {6, 6, 0}, {6, 0, 6}, {0, 6, 6}, {0, 0, 3}, {0, 0, 9},
    {6, 6, 6}, {0, 6, 3}, {6, 0, 9}, {6, 6, 3}, {6, 6, 9}, {0, 0, 4}, {0, 0, 8}, {0, 0, 10}, {0, 0, 2},
    {9, 3, 9}, {3, 3, 3}, {3, 9, 9}, {9, 9, 3}, {9, 3, 3}, {9, 9, 9}, {3, 3, 9}, {3, 9, 3},
}};

// One row of the group list. inispg copies it into symspg. Slots beyond `count` are
// value-initialised to zeros and are never copied, because inispg reads only the first `count` of
// them.
struct GroupEntry {
    // Must lie in 1..230, because inispg uses number - 1 as the row in every symspg array.
    int number;
    const char* name;
    // A code of the Centring enumeration. It is stored unchanged in splatt and later returned by
    // load_table_group as the crystal's latt.
    int centring;
    // How many slots are filled, at most max_symmetry_operators (24). It becomes spnsym, which
    // decides how many operators load_table_group copies.
    int count;
    // (rotation index, translation index) of each operator, 1-based, the identity first.
    std::array<std::array<int, 2>, max_symmetry_operators> slots;
};

// International Tables number, short symbol, centring code, operator count, operators.
constexpr GroupEntry groups[] = {
    {1, "P1", 1, 1, {{{1, 1}}}},
    {3, "P2", 1, 2, {{{1, 1}, {2, 1}}}},
    {4, "P21", 1, 2, {{{1, 1}, {2, 2}}}},
    {5, "C2", 4, 2, {{{1, 1}, {2, 1}}}},
    {16, "P222", 1, 4, {{{1, 1}, {4, 1}, {2, 1}, {3, 1}}}},
    {17, "P2221", 1, 4, {{{1, 1}, {4, 3}, {2, 3}, {3, 1}}}},
    {18, "P21212", 1, 4, {{{1, 1}, {4, 1}, {2, 5}, {3, 5}}}},
    {19, "P212121", 1, 4, {{{1, 1}, {4, 6}, {2, 7}, {3, 5}}}},
    {20, "C2221", 4, 4, {{{1, 1}, {4, 3}, {2, 3}, {3, 1}}}},
    {21, "C222", 4, 4, {{{1, 1}, {4, 1}, {2, 1}, {3, 1}}}},
    {22, "F222", 5, 4, {{{1, 1}, {4, 1}, {2, 1}, {3, 1}}}},
    {23, "I222", 6, 4, {{{1, 1}, {4, 1}, {2, 1}, {3, 1}}}},
    {24, "I212121", 6, 4, {{{1, 1}, {4, 6}, {2, 7}, {3, 5}}}},
    {75, "P4", 1, 4, {{{1, 1}, {4, 1}, {5, 1}, {6, 1}}}},
    {76, "P41", 1, 4, {{{1, 1}, {4, 3}, {5, 8}, {6, 9}}}},
    {77, "P42", 1, 4, {{{1, 1}, {4, 1}, {5, 3}, {6, 3}}}},
    {78, "P43", 1, 4, {{{1, 1}, {4, 3}, {5, 9}, {6, 8}}}},
    {79, "I4", 6, 4, {{{1, 1}, {4, 1}, {5, 1}, {6, 1}}}},
    {80, "I41", 6, 4, {{{1, 1}, {4, 10}, {5, 11}, {6, 12}}}},
    {89, "P422", 1, 8, {{{1, 1}, {4, 1}, {5, 1}, {6, 1}, {2, 1}, {3, 1}, {7, 1}, {8, 1}}}},
    {90, "P4212", 1, 8, {{{1, 1}, {4, 1}, {5, 5}, {6, 5}, {2, 5}, {3, 5}, {7, 1}, {8, 1}}}},
    {91, "P4122", 1, 8, {{{1, 1}, {4, 3}, {5, 8}, {6, 9}, {2, 1}, {3, 3}, {7, 9}, {8, 8}}}},
    {92, "P41212", 1, 8, {{{1, 1}, {4, 3}, {5, 13}, {6, 14}, {2, 13}, {3, 14}, {7, 1}, {8, 3}}}},
    {93, "P4222", 1, 8, {{{1, 1}, {4, 1}, {5, 3}, {6, 3}, {2, 1}, {3, 1}, {7, 3}, {8, 3}}}},
    {94, "P42212", 1, 8, {{{1, 1}, {4, 1}, {5, 10}, {6, 10}, {2, 10}, {3, 10}, {7, 1}, {8, 1}}}},
    {95, "P4322", 1, 8, {{{1, 1}, {4, 3}, {5, 9}, {6, 8}, {2, 1}, {3, 3}, {7, 8}, {8, 9}}}},
    {96, "P43212", 1, 8, {{{1, 1}, {4, 3}, {5, 14}, {6, 13}, {2, 14}, {3, 13}, {7, 1}, {8, 3}}}},
    {97, "I422", 6, 8, {{{1, 1}, {4, 1}, {5, 1}, {6, 1}, {2, 1}, {3, 1}, {7, 1}, {8, 1}}}},
    {98, "I4122", 6, 8, {{{1, 1}, {4, 10}, {5, 11}, {6, 12}, {2, 12}, {3, 11}, {7, 10}, {8, 1}}}},
    {143, "P3", 1, 3, {{{1, 1}, {9, 1}, {10, 1}}}},
    {144, "P31", 1, 3, {{{1, 1}, {9, 15}, {10, 16}}}},
    {145, "P32", 1, 3, {{{1, 1}, {9, 16}, {10, 15}}}},
    {146, "R3", 7, 3, {{{1, 1}, {9, 1}, {10, 1}}}},
    {149, "P312", 1, 6, {{{1, 1}, {9, 1}, {10, 1}, {8, 1}, {11, 1}, {12, 1}}}},
    {150, "P321", 1, 6, {{{1, 1}, {9, 1}, {10, 1}, {7, 1}, {13, 1}, {14, 1}}}},
    {151, "P3112", 1, 6, {{{1, 1}, {9, 15}, {10, 16}, {8, 16}, {11, 15}, {12, 1}}}},
    {152, "P3121", 1, 6, {{{1, 1}, {9, 15}, {10, 16}, {7, 1}, {13, 16}, {14, 15}}}},
    {153, "P3212", 1, 6, {{{1, 1}, {9, 16}, {10, 15}, {8, 15}, {11, 16}, {12, 1}}}},
    {154, "P3221", 1, 6, {{{1, 1}, {9, 16}, {10, 15}, {7, 1}, {13, 15}, {14, 16}}}},
    {155, "R32", 7, 6, {{{1, 1}, {9, 1}, {10, 1}, {7, 1}, {13, 1}, {14, 1}}}},
    {168, "P6", 1, 6, {{{1, 1}, {9, 1}, {10, 1}, {4, 1}, {15, 1}, {16, 1}}}},
    {169, "P61", 1, 6, {{{1, 1}, {9, 15}, {10, 16}, {4, 3}, {15, 17}, {16, 18}}}},
    {170, "P65", 1, 6, {{{1, 1}, {9, 16}, {10, 15}, {4, 3}, {15, 18}, {16, 17}}}},
    {171, "P62", 1, 6, {{{1, 1}, {9, 16}, {10, 15}, {4, 1}, {15, 16}, {16, 15}}}},
    {172, "P64", 1, 6, {{{1, 1}, {9, 15}, {10, 16}, {4, 1}, {15, 15}, {16, 16}}}},
    {173, "P63", 1, 6, {{{1, 1}, {9, 1}, {10, 1}, {4, 3}, {15, 3}, {16, 3}}}},
    {177, "P622", 1, 12, {{{1, 1}, {9, 1}, {10, 1}, {4, 1}, {15, 1}, {16, 1}, {7, 1}, {13, 1}, {14, 1}, {8, 1}, {11, 1}, {12, 1}}}},
    {178, "P6122", 1, 12, {{{1, 1}, {9, 15}, {10, 16}, {4, 3}, {15, 17}, {16, 18}, {7, 15}, {13, 1}, {14, 16}, {8, 17}, {11, 3}, {12, 18}}}},
    {179, "P6522", 1, 12, {{{1, 1}, {9, 16}, {10, 15}, {4, 3}, {15, 18}, {16, 17}, {7, 16}, {13, 1}, {14, 15}, {8, 18}, {11, 3}, {12, 17}}}},
    {180, "P6222", 1, 12, {{{1, 1}, {9, 16}, {10, 15}, {4, 1}, {15, 16}, {16, 15}, {7, 16}, {13, 1}, {14, 15}, {8, 16}, {11, 1}, {12, 15}}}},
    {181, "P6422", 1, 12, {{{1, 1}, {9, 15}, {10, 16}, {4, 1}, {15, 15}, {16, 16}, {7, 15}, {13, 1}, {14, 16}, {8, 15}, {11, 1}, {12, 16}}}},
    {182, "P6322", 1, 12, {{{1, 1}, {9, 1}, {10, 1}, {4, 3}, {15, 3}, {16, 3}, {7, 1}, {13, 1}, {14, 1}, {8, 3}, {11, 3}, {12, 3}}}},
    {195, "P23", 1, 12, {{{1, 1}, {4, 1}, {2, 1}, {3, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}}}},
    {196, "F23", 5, 12, {{{1, 1}, {4, 1}, {2, 1}, {3, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}}}},
    {197, "I23", 6, 12, {{{1, 1}, {4, 1}, {2, 1}, {3, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}}}},
    {198, "P213", 1, 12, {{{1, 1}, {4, 6}, {2, 7}, {3, 5}, {17, 1}, {18, 5}, {19, 6}, {20, 7}, {21, 1}, {22, 7}, {23, 5}, {24, 6}}}},
    {199, "I213", 6, 12, {{{1, 1}, {4, 6}, {2, 7}, {3, 5}, {17, 1}, {18, 5}, {19, 6}, {20, 7}, {21, 1}, {22, 7}, {23, 5}, {24, 6}}}},
    {207, "P432", 1, 24, {{{1, 1}, {4, 1}, {2, 1}, {3, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {7, 1}, {8, 1}, {25, 1}, {26, 1}, {27, 1}, {28, 1}, {29, 1}, {30, 1}, {31, 1}, {32, 1}, {33, 1}, {34, 1}}}},
    {208, "P4232", 1, 24, {{{1, 1}, {4, 1}, {2, 1}, {3, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {7, 10}, {8, 10}, {25, 10}, {26, 10}, {27, 10}, {28, 10}, {29, 10}, {30, 10}, {31, 10}, {32, 10}, {33, 10}, {34, 10}}}},
    {209, "F432", 5, 24, {{{1, 1}, {4, 1}, {2, 1}, {3, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {7, 1}, {8, 1}, {25, 1}, {26, 1}, {27, 1}, {28, 1}, {29, 1}, {30, 1}, {31, 1}, {32, 1}, {33, 1}, {34, 1}}}},
    {210, "F4132", 5, 24, {{{1, 1}, {4, 7}, {2, 5}, {3, 6}, {17, 1}, {18, 6}, {19, 7}, {20, 5}, {21, 1}, {22, 5}, {23, 6}, {24, 7}, {7, 19}, {8, 20}, {25, 21}, {26, 22}, {27, 19}, {28, 22}, {29, 20}, {30, 21}, {31, 19}, {32, 21}, {33, 22}, {34, 20}}}},
    {211, "I432", 6, 24, {{{1, 1}, {4, 1}, {2, 1}, {3, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {7, 1}, {8, 1}, {25, 1}, {26, 1}, {27, 1}, {28, 1}, {29, 1}, {30, 1}, {31, 1}, {32, 1}, {33, 1}, {34, 1}}}},
    {212, "P4332", 1, 24, {{{1, 1}, {4, 6}, {2, 7}, {3, 5}, {17, 1}, {18, 5}, {19, 6}, {20, 7}, {21, 1}, {22, 7}, {23, 5}, {24, 6}, {7, 21}, {8, 20}, {25, 22}, {26, 19}, {27, 21}, {28, 19}, {29, 20}, {30, 22}, {31, 21}, {32, 22}, {33, 19}, {34, 20}}}},
    {213, "P4132", 1, 24, {{{1, 1}, {4, 6}, {2, 7}, {3, 5}, {17, 1}, {18, 5}, {19, 6}, {20, 7}, {21, 1}, {22, 7}, {23, 5}, {24, 6}, {7, 23}, {8, 24}, {25, 25}, {26, 26}, {27, 23}, {28, 26}, {29, 24}, {30, 25}, {31, 23}, {32, 25}, {33, 26}, {34, 24}}}},
    {214, "I4132", 6, 24, {{{1, 1}, {4, 6}, {2, 7}, {3, 5}, {17, 1}, {18, 5}, {19, 6}, {20, 7}, {21, 1}, {22, 7}, {23, 5}, {24, 6}, {7, 23}, {8, 24}, {25, 25}, {26, 26}, {27, 23}, {28, 26}, {29, 24}, {30, 25}, {31, 23}, {32, 25}, {33, 26}, {34, 24}}}},
};
// clang-format on

constexpr int blank_name_length = 8;

// Cuts a symbol to its first 8 characters and pads it with blanks to 8, the form spname holds. A
// std::find on whole strings then matches only complete symbols. For example, "P21" becomes "P21"
// followed by five blanks, and a 10-character name keeps its first 8 characters.
std::string padded_name(std::string_view name) {
    std::string padded(name.substr(0, std::min<std::size_t>(name.size(), blank_name_length)));
    padded.resize(blank_name_length, ' ');
    return padded;
}

// The crystal's index in spgcym; a crystal number outside 1..3 is a fatal error of the routine
// whose message is given.
std::size_t checked_crystal(int crystal, const Format& unknown_crystal) {
    // Crystals are numbered 1 (A), 2 (B) and 3 (C). Any other number goes to raise_fatal with
    // FatalKind::terminate, with the caller's message split into lines, so the error names the
    // routine that received it.
    if (crystal < 1 || crystal > 3)
        raise_fatal(FatalKind::terminate, split_lines(unknown_crystal.render({crystal})));
    // Converts to the 0-based index of spgcym's per-crystal arrays; crystal 2 gives index 1.
    return static_cast<std::size_t>(crystal - 1);
}

}  // namespace

// Sets all 230 rows to an empty entry first, then overwrites the rows of the listed groups. The
// order matters because a number with no group must still read as 8 blanks, zero operators and
// centring P. load_table_group treats spnsym of 0 as an unsupported number.
void inispg(symspg& table) {
    // The shared rotation and translation pieces are copied whole. sprix and sptix hold 1-based
    // indices into them.
    table.sprot = rotations;
    table.sptrn = translations;
    for (std::size_t n = 0; n < static_cast<std::size_t>(space_group_numbers); ++n) {
        table.spname[n] = std::string(blank_name_length, ' ');
        table.spnsym[n] = 0;
        table.splatt[n] = centring_p;
        // In an empty row every rotation index is 0 except slot 1, which names rotation 1, and
        // every translation index is 1, which is the zero translation. Since spnsym is 0 there,
        // load_table_group copies none of these slots.
        table.sprix[n].fill(0);
        table.sptix[n].fill(1);
        table.sprix[n][0] = 1;
    }
    for (const GroupEntry& group : groups) {
        // Each group goes into row number - 1. For example, P212121 (number 19) fills row 18.
        const auto n = static_cast<std::size_t>(group.number - 1);
        table.spname[n] = padded_name(group.name);
        table.spnsym[n] = group.count;
        table.splatt[n] = group.centring;
        // Only the group's `count` slots are copied, so the remaining slots keep the empty-row
        // values set above. For example, P4 (75) fills slots 0..3 with rotations 1, 4, 5 and 6,
        // each with translation 1.
        for (std::size_t k = 0; k < static_cast<std::size_t>(group.count); ++k) {
            table.sprix[n][k] = group.slots[k][0];
            table.sptix[n][k] = group.slots[k][1];
        }
    }
}

// Reads the card's first word either as a space-group symbol (first letter one of P A B C F I R)
// or as a number of at most three digits. It stores the word in the crystal's sgname or sgnum and
// returns true. Any other word, such as the "X" that starts the card "X,Y,Z", returns false and
// leaves the record unchanged.
bool symnam(std::string_view card, int crystal, spgcym& symmetry) {
    // The first word ends where the command-line tokenizer ends a word.
    const std::size_t length = std::min(card.find_first_of(" ,\t="), card.size());
    const std::string_view word = card.substr(0, length);
    static const Format unknown(
        "(/, ' SYMNAM> *Fatal* ', 'Unknown Crystal Number ', i4, /, ' PROGRAM ABORT')");
    // The crystal is checked before the word, so a bad crystal number stops the run even on an
    // empty card.
    const std::size_t c = checked_crystal(crystal, unknown);
    if (word.empty()) return false;
    if (std::string_view("PABCFIR").find(word.front()) != std::string_view::npos) {
        // Only the first 7 characters are kept before padding to 8, so "P212121X" is stored as
        // "P212121" followed by one blank. The symbol is kept exactly as written, and
        // load_table_group later looks it up against spname as it stands.
        symmetry.sgname[c] = padded_name(word.substr(0, std::min<std::size_t>(word.size(), 7)));
        return true;
    }
    // A word of four or more digits, or one with a non-digit, returns false. The value is
    // therefore at most 999; the 1..230 range and the table entry are checked later by
    // load_table_group. For example, "19" gives 1*10+9 = 19.
    if (word.size() <= 3 && word.find_first_not_of("0123456789") == std::string_view::npos) {
        int number = 0;
        for (const char digit : word) number = 10 * number + (digit - '0');
        symmetry.sgnum[c] = number;
        return true;
    }
    return false;
}

// Loads the crystal's operators and centring from the table, using the name or number that symnam
// stored. A non-blank name takes precedence over the number. load_table_group writes the group's
// count and operators into the crystal's nsym, irot and itrn, and its return value becomes latt.
void spsymm(int crystal, const symspg& table, spgcym& symmetry) {
    static const Format unknown(
        "(/, ' SPSYMM> *Fatal* ', 'Unknown Crystal Number ', i4, /, ' PROGRAM ABORT')");
    const std::size_t c = checked_crystal(crystal, unknown);
    symmetry.latt[c] = load_table_group(table, symmetry.sgname[c], symmetry.sgnum[c],
                                        {symmetry.nsym[c], symmetry.irot[c], symmetry.itrn[c]});
}

}  // namespace foundations
