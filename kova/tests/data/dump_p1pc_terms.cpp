// Dumps crystal B's expanded large terms (h k l I) as kova's P1PC keeps them, for
// make_p1pc_fixture.py. Not part of the build; made once with
//   g++ -std=c++20 -I<checkout> dump_p1pc_terms.cpp build/kova/libkova_core.a \
//       build/foundations/libfoundations.a -lpthread -o dump
//   ./dump p212121.hkl 60 70 80 p1pc_terms_p212121.txt
//   ./dump 1cbs.hkl 45.65 47.56 77.61 p1pc_terms_1cbs.txt
// in a folder holding box.hkl (1cbs_model_p1box.hkl), the crystal's file and model.pdb.
#include <cstdio>
#include <string>

#include "kova/model/p1pc_refinement.hpp"
#include "kova/tests/cross_rotation_setup.hpp"

int main(int, char** argv) {
    using namespace kova;
    testing::CrystalFile a{"box.hkl", {80, 80, 80, 90, 90, 90}, "P1"};
    testing::CrystalFile b{argv[1], {std::stof(argv[2]), std::stof(argv[3]), std::stof(argv[4]), 90, 90, 90},
                           "P212121"};
    testing::CrossRotationRun run(a, b, 10, 4, 25);
    run.state.pcrefi.pdbinp = foundations::fixed_text("model.pdb", 72);
    prepare_p1pc(run.state);
    FILE* out = std::fopen(argv[5], "w");
    for (int t = 0; t < run.state.bcryst.nbig; ++t) {
        const auto& h = run.state.memory.bhkl[static_cast<std::size_t>(t)];
        std::fprintf(out, "%d %d %d %.9g\n", h[0], h[1], h[2], run.state.memory.bint[static_cast<std::size_t>(t)]);
    }
    std::fclose(out);
}
