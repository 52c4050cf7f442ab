#!/usr/bin/python3
# gemmi's structure factors of 1CBS timed on the reflections zu generates (P212121, h, k, l >= 0,
# 20 to dmin Angstrom), for comparison by hand with bench/zu_structure_factors_bench:
# the direct summation (StructureFactorCalculatorX, one reflection at a time) and the FFT route
# (DensityCalculatorX at its default rate 1.5 and blur, transform to F and phase). One thread.
#
#   /usr/bin/python3 bench/zu_structure_factors_gemmi.py zu/tests/data/1cbs.pdb
import sys
import time
import gemmi

st = gemmi.read_structure(sys.argv[1])
st.setup_entities()
for dmin in (3.0, 1.8):
    cell = st.cell
    hkl = [(h, k, l) for l in range(0, int(cell.c / dmin) + 2) for k in range(0, int(cell.b / dmin) + 2)
           for h in range(0, int(cell.a / dmin) + 2) if 1 / 400 <= cell.calculate_1_d2([h, k, l]) <= 1 / dmin**2]
    calc = gemmi.StructureFactorCalculatorX(st.cell)
    start = time.perf_counter()
    direct = [calc.calculate_sf_from_model(st[0], list(h)) for h in hkl]
    direct_time = time.perf_counter() - start
    start = time.perf_counter()
    dc = gemmi.DensityCalculatorX()
    dc.d_min = dmin
    dc.set_grid_cell_and_spacegroup(st)
    dc.put_model_density_on_grid(st[0])
    grid = gemmi.transform_map_to_f_phi(dc.grid, half_l=True)
    values = [grid.get_value(*h) for h in hkl]
    fft_time = time.perf_counter() - start
    print("dmin %.1f: %d reflections, %d atoms; direct %.1f ms, FFT route %.1f ms (grid %s)"
          % (dmin, len(hkl), st[0].count_atom_sites(), 1000 * direct_time, 1000 * fft_time,
             dc.grid.shape))
