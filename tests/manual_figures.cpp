// The check of the manual's prose figures against their sources (the table's rows are in
// manual_figures_{examples,kova_pages,zu_pages,reference_pages}.cpp; see manual_figures.hpp).
#include "manual_figures.hpp"
#include "manual_figures_table.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>

namespace manual_figures {

std::string page_text(const std::filesystem::path& page) {
    std::ifstream in(page);
    std::string text;
    for (std::string word; in >> word;) text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string figure(double value, int decimals) {
    if (decimals == spelled || decimals == spelled_capital) {
        static constexpr std::array<const char*, 21> words{
            "zero",   "one",     "two",     "three",     "four",     "five",    "six",
            "seven",  "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
            "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
        const double whole = std::round(value);
        if (whole != value || whole < 0 || whole >= static_cast<double>(words.size()))
            return "(" + figure(value, 2) + ", not a whole number up to twenty)";
        std::string word = words[static_cast<std::size_t>(whole)];
        if (decimals == spelled_capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        return word;
    }
    if (decimals == grouped_thousands) {
        std::string digits = figure(value, 0), text;
        const std::size_t sign = digits[0] == '-' ? 1 : 0;
        for (std::size_t i = sign; i < digits.size(); ++i) {
            if (i > sign && (digits.size() - i) % 3 == 0) text += ',';
            text += digits[i];
        }
        return digits.substr(0, sign) + text;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

::testing::AssertionResult page_says(const std::filesystem::path& page, const std::string& phrase) {
    if (page_text(page).find(phrase) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << page.filename() << " does not say \"" << phrase << "\"";
}

std::vector<double> numbers_of(const std::string& line) {
    static const std::regex number(R"([-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?)");
    std::vector<double> numbers;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stod(it->str()));
    return numbers;
}

namespace table {

/// "a fifth" for 154 of 726: the whole fraction nearest to the part of the whole, as a page says
/// "about a fifth".
std::vector<std::string> nearest_fraction(const std::vector<double>& values, const fs::path&) {
    static constexpr std::array<const char*, 9> names{"", "all", "a half", "a third", "a quarter",
                                                      "a fifth", "a sixth", "a seventh", "an eighth"};
    const double parts = values.at(1) / values.at(0);
    const auto n = static_cast<std::size_t>(std::lround(parts));
    if (values.at(0) <= 0 || n >= names.size() || std::abs(parts - static_cast<double>(n)) > 0.5)
        return {"(" + figure(values.at(0), 0) + " of " + figure(values.at(1), 0) + ", no simple fraction)"};
    return {names[n]};
}

/// The operators (the Symm column) of the pairs a zu contact listing gives, each once, in order.
std::vector<std::string> contact_operators(const std::vector<double>&, const fs::path& folder) {
    std::ifstream in(folder / "zu.prt");
    std::vector<int> operators;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("Symm  Cent") != std::string::npos) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        const std::vector<double> numbers = numbers_of(line);  // No., residue, Symm, Cent, residue, distance
        if (numbers.size() == 6) {
            operators.push_back(static_cast<int>(numbers[2]));
        } else if (!operators.empty()) {
            break;
        }
    }
    std::sort(operators.begin(), operators.end());
    operators.erase(std::unique(operators.begin(), operators.end()), operators.end());
    std::vector<std::string> texts;
    for (int op : operators) texts.push_back(std::to_string(op));
    return texts;
}

/// How far a move along a takes a model: the fraction of the edge and the Angstrom, from the two
/// translations (Angstrom, along x) and the edge a.
std::vector<std::string> move_along_a(const std::vector<double>& values, const fs::path&) {
    const double move = values.at(1) - values.at(0);
    return {figure(move / values.at(2), 2), figure(move, 3)};
}

/// The pairs of like charge of a zu salt-bridge listing (its numbered rows whose two residues are
/// both basic or both acidic): their number as a word and the pairs, "LYS 20 - ARG 29 and ...".
std::vector<std::string> like_charge_pairs(const std::vector<double>&, const fs::path& folder) {
    static const std::regex pair(R"(^\s+\d+\s+([A-Z]{3}) (\d+)\s+\|\s+([A-Z]{3}) (\d+)\s)");
    const auto charge = [](const std::string& residue) {
        return residue == "LYS" || residue == "ARG" ? 1 : residue == "ASP" || residue == "GLU" ? -1 : 0;
    };
    std::ifstream in(folder / "zu.prt");
    std::vector<std::string> pairs;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, pair)) continue;
        const int first = charge(m[1].str()), second = charge(m[3].str());
        if (first != 0 && first == second)
            pairs.push_back(m[1].str() + " " + m[2].str() + " - " + m[3].str() + " " + m[4].str());
    }
    std::string named;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        named += (i == 0 ? "" : i + 1 == pairs.size() ? " and " : ", ") + pairs[i];
    return {figure(static_cast<double>(pairs.size()), spelled), named};
}

/// The points between progress lines of a search: a tenth of the grid's points as a whole number,
/// which the first progress line's percentage must give back.
std::vector<std::string> progress_step(const std::vector<double>& values, const fs::path&) {
    const double percent = values.at(0), total = values.at(1);
    const double step = std::floor(total / 10);
    if (std::abs(100.0 * step / total - percent) > 0.05)
        return {"(a tenth of " + figure(total, 0) + " is not the first progress line's " + figure(percent, 1) + " %)"};
    return {figure(step, 0)};
}

// zu's pages (manual_figures_zu_pages.cpp).

std::vector<std::string> operators_listed(const std::vector<double>&, const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".prt") continue;
        std::ifstream in(entry.path());
        bool inside = false;
        int rows = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.find("Space Group Symmetry Operations") != std::string::npos) {
                inside = true;
                continue;
            }
            if (!inside) continue;
            const std::vector<double> numbers = numbers_of(line);  // No., nine rotation elements, three translations
            if (numbers.size() == 13 && static_cast<int>(numbers[0]) == rows + 1) {
                ++rows;
            } else if (rows > 0) {
                break;
            }
        }
        if (rows > 0) return {figure(rows, spelled)};
    }
    return {"(no print file of the run lists symmetry operators)"};
}

std::vector<std::string> all_but_one(const std::vector<double>& values, const fs::path&) {
    return {figure(values.at(0) - 1, spelled)};
}

std::vector<std::string> tenths(const std::vector<double>& values, const fs::path&) {
    std::vector<std::string> texts;
    for (double value : values) texts.push_back(figure(value / 10, 1));
    return texts;
}

std::vector<std::string> as_fractions(const std::vector<double>& values, const fs::path&) {
    std::vector<std::string> texts;
    for (double value : values) {
        std::string text = "(" + figure(value, 5) + ", no fraction up to twelfths)";
        for (int denominator = 1; denominator <= 12; ++denominator) {
            const double numerator = std::round(value * denominator);
            if (std::abs(value * denominator - numerator) > 1e-3) continue;
            text = numerator == 0 ? "0"
                   : denominator == 1 ? figure(numerator, 0)
                                      : figure(numerator, 0) + "/" + std::to_string(denominator);
            break;
        }
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> fourier_route_agreement(const std::vector<double>&, const fs::path& folder) {
    // Records (3i4, 2f8.2): h, k, l, |F|, phase; both files list the same indices in the same order.
    std::ifstream direct(folder / "fcalc.dat"), fourier(folder / "model.fc");
    double difference = 0, sum = 0;
    int records = 0;
    for (std::string a, b; std::getline(direct, a) && std::getline(fourier, b);) {
        const std::vector<double> exact = numbers_of(a), transformed = numbers_of(b);
        if (exact.size() != 5 || transformed.size() != 5 ||
            !std::equal(exact.begin(), exact.begin() + 3, transformed.begin()))
            return {"(the two files do not list the same reflections: \"" + a + "\", \"" + b + "\")"};
        difference += std::abs(exact[3] - transformed[3]);
        sum += exact[3];
        ++records;
    }
    if (records == 0 || sum <= 0) return {"(no structure factors to compare)"};
    const double r = difference / sum;
    return {"1e" + std::to_string(static_cast<int>(std::lround(std::log10(r))))};
}

std::vector<std::string> grid_points(const std::vector<double>& values, const fs::path&) {
    double points = 1;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double start = values.at(3 * axis), end = values.at(3 * axis + 1), step = values.at(3 * axis + 2);
        points *= std::floor((end - start) / step + 1.5);
    }
    return {figure(values.at(1), 1), figure(values.at(2), 2), figure(points, 0)};
}

// The reference pages (manual_figures_reference_pages.cpp): examples/README.md.

/// Half of each value, to 2 decimals: the point a two-fold along c passes through, from the
/// sums (x + x', y + y') a script writes its second copy with.
std::vector<std::string> halves(const std::vector<double>& values, const fs::path&) {
    std::vector<std::string> texts;
    for (double value : values) texts.push_back(figure(value / 2, 2));
    return texts;
}

/// The orientations of examples/data's RF peak file (the lines of three numbers after its STOP
/// line), and how many follow the first: both as words.
std::vector<std::string> orientations_in_rf_peak_file(const std::vector<double>&, const fs::path& folder) {
    std::ifstream in(folder / "1cbs_rf_peaks.txt");
    bool started = false;
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (!started) {
            started = line.rfind("STOP", 0) == 0;
            continue;
        }
        if (numbers_of(line).size() == 3) ++count;
    }
    return {figure(count, spelled), figure(count - 1, spelled)};
}

// The reference pages: merido.md.

/// The pages of merido's list of commands, as a word: the first list in `help.log` of the run,
/// its pages parted by the line that asks for Return.
std::vector<std::string> merido_help_pages(const std::vector<double>&, const fs::path& folder) {
    std::ifstream in(folder / "help.log");
    int lists = 0, pages = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("Available commands are") != std::string::npos && ++lists == 1) pages = 1;
        if (lists > 1) break;
        if (lists == 1 && line.find("<RETURN> for more commands") != std::string::npos) ++pages;
    }
    return {figure(pages, spelled)};
}

// kova's pages, the tutorial and README.md: angles between orientations and the deposited 1CBS.

namespace {

using Rotation = std::array<std::array<double, 3>, 3>;

// The deposited orientation of the search model in the 1CBS crystal, x_crystal = R x_model
// (orthogonal, a along X, c* along Z): the matrix the placement tests measure against
// (placement_route_test.cpp), from the model's superposition on the deposited coordinates.
constexpr Rotation deposited_1cbs{{{0.00561361, 0.96717025, 0.25406731},
                                   {-0.22558727, -0.24629707, 0.94257527},
                                   {0.97420679, -0.06260560, 0.21679868}}};

/// The rotation of Eulerian angles ZYZ (degrees): Rz(a) Ry(b) Rz(c).
Rotation euler_zyz(double a, double b, double c) {
    const double to_radians = std::acos(-1.0) / 180.0;
    const double ca = std::cos(a * to_radians), sa = std::sin(a * to_radians);
    const double cb = std::cos(b * to_radians), sb = std::sin(b * to_radians);
    const double cc = std::cos(c * to_radians), sc = std::sin(c * to_radians);
    return {{{ca * cb * cc - sa * sc, -ca * cb * sc - sa * cc, ca * sb},
             {sa * cb * cc + ca * sc, -sa * cb * sc + ca * cc, sa * sb},
             {-sb * cc, sb * sc, cb}}};
}

/// The angle (degrees) of the rotation that takes one orientation onto the other:
/// cos(angle) = (trace(A^T B) - 1) / 2.
double degrees_between(const Rotation& a, const Rotation& b) {
    double trace = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) trace += a[i][j] * b[i][j];
    return std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)) * 180.0 / std::acos(-1.0);
}

struct GridPoint {
    std::array<double, 3> angles;
    double degrees;
};

/// The two points of the ZYZ grid of the given steps over all of rotation space (first and third
/// angle from 0 below 360, second from 0 to 180) nearest the deposited orientation, nearest first.
std::array<GridPoint, 2> two_nearest(double step1, double step2, double step3) {
    std::array<GridPoint, 2> best{GridPoint{{}, 1e9}, GridPoint{{}, 1e9}};
    if (step1 <= 0 || step2 <= 0 || step3 <= 0) return best;
    for (int i = 0; i * step1 < 360 - 1e-9; ++i)
        for (int j = 0; j * step2 <= 180 + 1e-9; ++j)
            for (int k = 0; k * step3 < 360 - 1e-9; ++k) {
                const GridPoint point{{i * step1, j * step2, k * step3},
                                      degrees_between(deposited_1cbs, euler_zyz(i * step1, j * step2, k * step3))};
                if (point.degrees < best[0].degrees) {
                    best[1] = best[0];
                    best[0] = point;
                } else if (point.degrees < best[1].degrees) {
                    best[1] = point;
                }
            }
    return best;
}

/// The deposited orientation as ZYZ angles to a tenth of a degree (R13 = cos a sin b, R23 = sin a
/// sin b, R33 = cos b, R31 = -sin b cos c, R32 = sin b sin c).
std::vector<std::string> deposited_angles() {
    const Rotation& r = deposited_1cbs;
    const double to_degrees = 180.0 / std::acos(-1.0);
    const double c = std::atan2(r[2][1], -r[2][0]) * to_degrees;
    return {figure(std::atan2(r[1][2], r[0][2]) * to_degrees, 1), figure(std::acos(r[2][2]) * to_degrees, 1),
            figure(c < 0 ? c + 360 : c, 1)};
}

/// A grid point's angles with as many decimals as they need, at most three (75, 77.5, 75.938).
void add_angles(std::vector<std::string>& texts, const GridPoint& point) {
    for (double angle : point.angles) {
        int decimals = 0;
        while (decimals < 3 && std::abs(angle * std::pow(10, decimals) - std::round(angle * std::pow(10, decimals))) > 1e-6)
            ++decimals;
        texts.push_back(figure(angle, decimals));
    }
}

}  // namespace

std::vector<std::string> nearest_grid_points(const std::vector<double>& values, const fs::path&) {
    std::vector<std::string> texts = deposited_angles();
    for (const GridPoint& point : two_nearest(values.at(0), values.at(1), values.at(2))) {
        add_angles(texts, point);
        texts.push_back(figure(point.degrees, 1));
    }
    for (std::size_t i = 3; i < values.size(); ++i) texts.push_back(figure(values[i], 0));
    return texts;
}

std::vector<std::string> deposited_orientation(const std::vector<double>&, const fs::path&) {
    return deposited_angles();
}

std::vector<std::string> nearest_grid_point(const std::vector<double>& values, const fs::path&) {
    const GridPoint point = two_nearest(values.at(0), values.at(1), values.at(2))[0];
    std::vector<std::string> texts;
    add_angles(texts, point);
    texts.push_back(figure(point.degrees, 1));
    for (std::size_t i = 3; i < values.size(); ++i) texts.push_back(figure(values[i], 0));
    return texts;
}

std::vector<std::string> degrees_from_deposited(const std::vector<double>& values, const fs::path&) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i + 2 < values.size(); i += 3)
        texts.push_back(figure(degrees_between(deposited_1cbs, euler_zyz(values[i], values[i + 1], values[i + 2])), 1));
    return texts;
}

std::vector<std::string> degrees_apart(const std::vector<double>& values, const fs::path&) {
    const double degrees = degrees_between(euler_zyz(values.at(0), values.at(1), values.at(2)),
                                           euler_zyz(values.at(3), values.at(4), values.at(5)));
    return {figure(degrees, 0), figure(values.at(3), 0), figure(values.at(4), 0), figure(values.at(5), 0)};
}

std::vector<std::string> percent_above(const std::vector<double>& values, const fs::path&) {
    if (values.at(0) <= 0) return {"(no rise from " + figure(values.at(0), 2) + ")"};
    return {figure(100.0 * (values.at(1) / values.at(0) - 1.0), 0)};
}

std::vector<std::string> screw_copy(const std::vector<double>& values, const fs::path&) {
    const double x = values.at(0), y = values.at(1), z = values.at(2);
    const double twice_x0 = values.at(3), twice_y0 = values.at(4), screw = values.at(5);
    return {figure(twice_x0 / 2, 2), figure(twice_y0 / 2, 2), figure(screw, 2), figure(twice_x0 - x, 1),
            figure(twice_y0 - y, 2),  figure(z + screw, 4),     figure(x, 1),     figure(y, 2),
            figure(z, 4)};
}

std::vector<std::string> related_orientations(const std::vector<double>&, const fs::path& folder) {
    std::ifstream in(folder / "loca.prt");
    int rows = 0;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("related to the test angle") != std::string::npos) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        const std::vector<double> numbers = numbers_of(line);  // No., three angles, score
        if (numbers.size() == 5 && static_cast<int>(numbers[0]) == rows + 1) {
            ++rows;
        } else if (rows > 0) {
            break;
        }
    }
    return {figure(rows, 0)};
}

std::vector<std::string> graph_of_one_angle(const std::vector<double>& values, const fs::path& folder) {
    static const std::regex point(R"(^\s+([-0-9.]+) inch\s+([-0-9.]+) inch (moveto|lineto))");
    static const std::regex label(R"(^\s*(-?[0-9]+)\s*$)");
    std::ifstream in(folder / "kappa.ps");
    std::vector<std::pair<double, double>> labels;  // (height on the page, value)
    std::vector<double> curve;                       // the heights of the graph's points
    std::optional<std::pair<double, double>> pending;
    double last_height = 0;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (line.find("stroke 1 setlinewidth") != std::string::npos) {
            inside = true;
        } else if (std::regex_search(line, m, point)) {
            last_height = std::stod(m[2].str());
            if (inside) curve.push_back(last_height);
        } else if (inside && !curve.empty()) {
            break;
        } else if (std::regex_search(line, m, label)) {
            pending = {last_height, std::stod(m[1].str())};
        } else if (pending && line.find(") rshow") != std::string::npos) {
            labels.push_back(*pending);  // a label of the value axis (right-aligned at its tick)
            pending.reset();
        } else if (line.find(") cshow") != std::string::npos) {
            pending.reset();  // a label of the angle axis
        }
    }
    if (curve.size() < 2 || labels.size() < 2) return {"(no graph with a labelled value axis in kappa.ps)"};
    const double low_height = labels.front().first, low_value = labels.front().second;
    const double high_height = labels.back().first, high_value = labels.back().second;
    const auto value_at = [&](double height) {
        return low_value + (height - low_height) * (high_value - low_value) / (high_height - low_height);
    };
    const auto lowest = std::min_element(curve.begin(), curve.end()) - curve.begin();
    const double start = values.at(0), step = values.at(1);
    return {figure(start + step * static_cast<double>(lowest), 0), figure(std::round(value_at(curve.back()) / 100) * 100, 0),
            figure(start + step * static_cast<double>(curve.size() - 1), 0), figure(low_value, 0), figure(high_value, 0)};
}

std::vector<Source> plus(std::vector<Source> sources, const Source& more) {
    sources.push_back(more);
    return sources;
}

std::vector<Source> records_of(const char* file, const char* after, const char* line, int first, int count,
                               const std::vector<int>& decimals) {
    std::vector<Source> sources;
    for (int match = first; match < first + count; ++match)
        for (std::size_t number = 1; number <= decimals.size(); ++number)
            sources.push_back({file, after, line, static_cast<int>(number), decimals[number - 1], match});
    return sources;
}

}  // namespace table

namespace {

namespace fs = std::filesystem;
using namespace table;
const fs::path top = PROJECT_TOP;

/// The tables of each family of pages, one after the other.
template <typename Row>
std::vector<Row> joined(std::initializer_list<std::vector<Row>> tables) {
    std::vector<Row> all;
    for (const std::vector<Row>& rows : tables) all.insert(all.end(), rows.begin(), rows.end());
    return all;
}

/// Every sentence of the table. Joined when first asked for, once the files of rows are set up.
const std::vector<Sentence>& all_sentences() {
    static const std::vector<Sentence> sentences =
        joined({example_sentences(), kova_page_sentences(), zu_page_sentences(), reference_page_sentences()});
    return sentences;
}

/// The text of the command block of a page that holds `line` (the lines between its fences), or
/// an empty text.
std::string page_block(const fs::path& page, const std::string& line) {
    std::ifstream in(page);
    std::string block;
    bool inside = false;
    for (std::string text; std::getline(in, text);) {
        if (text.rfind("```", 0) == 0) {
            if (inside && block.find("\n" + line + "\n") != std::string::npos) return block.substr(1);
            inside = !inside;
            block = "\n";
            continue;
        }
        if (inside) block += text + "\n";
    }
    return "";
}

/// The figure a source gives, or a failure saying what was not found.
::testing::AssertionResult read_figure(const fs::path& folder, const Source& source, double& value) {
    const std::string name = source.file;
    const fs::path file = name.rfind("top/", 0) == 0 ? top / name.substr(4) : folder / name;
    std::ifstream in(file);
    if (!in) return ::testing::AssertionFailure() << "no file " << name;
    const std::regex wanted(source.line);
    bool started = std::string(source.after).empty();
    int matched = 0;
    for (std::string line; std::getline(in, line);) {
        if (!started) {
            started = line.find(source.after) != std::string::npos;
            continue;
        }
        if (!std::regex_search(line, wanted) || ++matched < source.match) continue;
        const std::vector<double> numbers = numbers_of(line);
        const int count = static_cast<int>(numbers.size());
        const int index = source.number > 0 ? source.number - 1 : count + source.number;
        if (index < 0 || index >= count)
            return ::testing::AssertionFailure() << name << ": no number " << source.number << " in \"" << line << "\"";
        value = numbers[static_cast<std::size_t>(index)];
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << name << ": no line matching \"" << source.line << "\""
                                         << (source.match > 1 ? " " + std::to_string(source.match) + " times" : "")
                                         << (started ? "" : std::string(" after one holding \"") + source.after + "\"");
}

}  // namespace

const std::vector<Run>& runs() {
    static const std::vector<Run> run_table =
        joined({example_runs(), kova_page_runs(), zu_page_runs(), reference_page_runs()});
    return run_table;
}

void make_run(const Run& run, const fs::path& folder, const char* kova, const char* zu, const char* merido) {
    for (const Step& step : run.steps) {
        const std::string job = step.job;
        fs::path input = top / job;
        if (const std::size_t bar = job.find('|'); bar != std::string::npos) {
            input = folder / "page_block.com";
            const std::string text = page_block(top / job.substr(0, bar), job.substr(bar + 1));
            ASSERT_FALSE(text.empty()) << job << ": no such command block";
            std::ofstream(input) << text;
        }
        const std::string name = step.program;
        ASSERT_TRUE(name != "merido" || merido != nullptr) << job << ": a merido step, and no merido given";
        const std::string program = name == "kova" ? kova : name == "merido" ? merido : zu;
        const std::string command = "cd '" + folder.string() + "' && '" + program + "' < '" + input.string() +
                                    "' > '" + step.log + "' 2>&1";
        const int raw = std::system(command.c_str());
        ASSERT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, step.status) << job;
        if (std::string(step.log) != "terminal") {
            fs::copy_file(folder / step.log, folder / "terminal", fs::copy_options::overwrite_existing);
        }
    }
}

int check_sentences(const std::string& run, const fs::path& folder) {
    int checked = 0;
    for (const Sentence& sentence : all_sentences()) {
        if (run != sentence.run) continue;
        SCOPED_TRACE(std::string(sentence.page) + ": " + sentence.words);
        bool read = true;
        std::vector<double> values;
        std::vector<std::string> texts;
        for (const Source& source : sentence.figures) {
            double value = 0;
            const auto found = read_figure(folder, source, value);
            EXPECT_TRUE(found);
            read = read && found;
            values.push_back(value);
            texts.push_back(figure(value, source.decimals));
        }
        ++checked;
        if (!read) continue;
        if (sentence.derive) texts = sentence.derive(values, folder);
        std::string phrase;
        std::size_t used = 0;
        for (const char* c = sentence.words; *c; ++c) {
            if (c[0] != '{' || c[1] != '}') {
                phrase += *c;
                continue;
            }
            ++c;
            phrase += used < texts.size() ? texts[used] : "(no figure)";
            ++used;
        }
        EXPECT_EQ(used, texts.size()) << "the sentence has " << used << " {}, its sources give " << texts.size()
                                      << " figures";
        EXPECT_TRUE(page_says(top / sentence.page, phrase));
    }
    return checked;
}

std::vector<std::string> sentences_without_run() {
    std::vector<std::string> lost;
    for (const Sentence& sentence : all_sentences())
        if (std::none_of(runs().begin(), runs().end(),
                         [&](const Run& r) { return r.name == std::string(sentence.run); }))
            lost.push_back(std::string(sentence.page) + ": " + sentence.words);
    return lost;
}

std::pair<int, int> table_size() {
    int figures = 0;
    for (const Sentence& sentence : all_sentences()) figures += static_cast<int>(sentence.figures.size());
    return {static_cast<int>(all_sentences().size()), figures};
}

}  // namespace manual_figures
