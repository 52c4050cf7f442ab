// Refined-model files for the benchmarks of zu's RFPC search, made from a short file of models.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace bench_support {

/// Writes `target`: `count` models, the models of `source` (separated by TER records) in turn,
/// model m shifted by m x (0.37, 0.23, -0.31) Angstrom, so that no two models are alike.
inline void write_shifted_models(const std::string& source_name, const std::string& target, int count) {
    std::ifstream source(source_name);
    std::vector<std::vector<std::string>> models(1);
    std::string line;
    while (std::getline(source, line)) {
        if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) models.back().push_back(line);
        if (line.rfind("TER", 0) == 0 && !models.back().empty()) models.emplace_back();
    }
    if (models.back().empty()) models.pop_back();
    std::ofstream file(target);
    for (int m = 0; m < count; ++m) {
        const double shift[3] = {0.37 * m, 0.23 * m, -0.31 * m};
        for (std::string record : models[static_cast<std::size_t>(m) % models.size()]) {
            for (std::size_t k = 0; k < 3; ++k) {
                char number[16];
                std::snprintf(number, sizeof number, "%8.3f", std::stod(record.substr(30 + 8 * k, 8)) + shift[k]);
                record.replace(30 + 8 * k, 8, number);
            }
            file << record << "\n";
        }
        file << "TER\n";
    }
}

}  // namespace bench_support
