#!/usr/bin/python3
# cctbx's fast translation function (translation_search.fast_nv1995, Debian python3-cctbx) timed on
# the cases of two zu benchmarks, for comparison by hand (no test uses it):
# - bench/zu_grid_search_bench: the real 1CBS data at 8-4 Angstrom (P212121), the real model turned
#   by its truth's R, a grid of step 0.01 (100 x 100 x 100 over the cell; zu's grid search scores
#   the 51 x 51 x 51 points of 0-0.5);
# - bench/zu_fourier_translation_bench (one orientation of the Fourier route): the synthetic
#   p212121_1mol data at 10-4 Angstrom, the model turned by its truth's R, on zu's POPC grid
#   90 x 108 x 120.
# The model's P1 structure factors are timed apart from the search. One thread, as cctbx runs.
#
#   /usr/bin/python3 bench/zu_grid_search_cctbx.py zu/tests/data
import os
import sys
import time

import iotbx.pdb
from cctbx import crystal, maptbx, miller, translation_search
from cctbx.array_family import flex
from scitbx import matrix

# x_crystal = R x_model + T of each case's truth file (rows of R; T fractional).
cases = [
    dict(name="1CBS real, 8-4 A", cell=(45.65, 47.56, 77.61, 90, 90, 90), fobs="1cbs_fobs.hkl",
         model="1cbs_real_model.pdb", resolution=(8, 4), grid=(100, 100, 100),
         R=(0.00561361, 0.96717025, 0.25406731, -0.22558727, -0.24629707, 0.94257527,
            0.97420679, -0.06260560, 0.21679868),
         truth=(0.387358, 0.437526, 0.355694)),
    dict(name="p212121_1mol, 10-4 A", cell=(60, 70, 80, 90, 90, 90), fobs="p212121_1mol.hkl",
         model="p212121_1mol_model.pdb", resolution=(10, 4), grid=(90, 108, 120),
         R=(-0.52798176, -0.45061796, 0.71984631, 0.80783035, -0.52798176, 0.26200263,
            0.26200263, 0.71984631, 0.64278761),
         truth=(0.13, 0.21, 0.32)),
]


def off_by(p, t):
    """The largest distance in fractions, modulo the origin shifts of halves."""
    return max(min((a - b) % 0.5, 0.5 - (a - b) % 0.5) for a, b in zip(p, t))


for case in cases:
    symmetry = crystal.symmetry(unit_cell=case["cell"], space_group_symbol="P 21 21 21")
    indices = flex.miller_index()
    amplitudes = flex.double()
    for line in open(os.path.join(sys.argv[1], case["fobs"])):
        if len(line) < 28:
            continue
        indices.append((int(line[0:4]), int(line[4:8]), int(line[8:12])))
        amplitudes.append(float(line[12:20]))
    d_max, d_min = case["resolution"]
    f_obs = miller.array(miller.set(symmetry, indices, anomalous_flag=False), amplitudes)
    f_obs = f_obs.resolution_filter(d_max=d_max, d_min=d_min)

    pdb = iotbx.pdb.input(file_name=os.path.join(sys.argv[1], case["model"]))
    structure = pdb.xray_structure_simple(
        crystal_symmetry=crystal.symmetry(unit_cell=case["cell"], space_group_symbol="P 1"))
    R = matrix.sqr(case["R"])
    structure.set_sites_cart(flex.vec3_double([R * matrix.col(site) for site in structure.sites_cart()]))

    start = time.perf_counter()
    p1_f_calc = structure.structure_factors(d_min=d_min, algorithm="direct").f_calc()
    p1_f_calc = p1_f_calc.resolution_filter(d_max=d_max)
    sf_time = time.perf_counter() - start

    flags = translation_search.symmetry_flags(is_isotropic_search_model=False, have_f_part=False)
    gridding = maptbx.crystal_gridding(unit_cell=symmetry.unit_cell(), space_group_info=symmetry.space_group_info(),
                                       symmetry_flags=flags, pre_determined_n_real=case["grid"]).n_real()
    times = []
    for repeat in range(5):
        start = time.perf_counter()
        target = translation_search.fast_nv1995(
            gridding=gridding, space_group=f_obs.space_group(), anomalous_flag=False,
            miller_indices_f_obs=f_obs.indices(), f_obs=flex.pow2(f_obs.data()), f_part=flex.complex_double(),
            miller_indices_p1_f_calc=p1_f_calc.indices(), p1_f_calc=p1_f_calc.data()).target_map()
        times.append(time.perf_counter() - start)

    values = target.as_1d()
    best = flex.max_index(values)
    peak = (best // (gridding[1] * gridding[2]) / gridding[0], (best // gridding[2]) % gridding[1] / gridding[1],
            best % gridding[2] / gridding[2])
    print("%s: %d reflections, %d P1 model terms, %d atoms" % (
        case["name"], f_obs.size(), p1_f_calc.size(), structure.scatterers().size()))
    print("  model structure factors (direct) %.1f ms" % (sf_time * 1000))
    print("  fast translation function on %s: best of 5 %.1f ms (%s)" % (
        gridding, min(times) * 1000, ", ".join("%.1f" % (t * 1000) for t in times)))
    print("  top peak at %.3f %.3f %.3f; truth %.4f %.4f %.4f; off by %.3f modulo halves" % (
        peak + case["truth"] + (off_by(peak, case["truth"]),)))
