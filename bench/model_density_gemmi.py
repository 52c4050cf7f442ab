# The same model, cell and resolution through gemmi's density-and-FFT structure factors (one thread),
# for the side-by-side figure of bench/model_density_bench (BM_ModelDensityAndTransform). Run from
# the project's root: OMP_NUM_THREADS=1 python3 bench/model_density_gemmi.py (needs python3-gemmi).
import time, gemmi
st = gemmi.read_structure('kova/tests/data/p212121_1mol_model.pdb')
st.cell = gemmi.UnitCell(60, 70, 80, 90, 90, 90)
st.spacegroup_hm = 'P 1'
st.setup_entities()
dc = gemmi.DensityCalculatorX()
dc.d_min = 4.0
dc.rate = 1.5
dc.blur = 10
dc.set_grid_cell_and_spacegroup(st)
times = []
for _ in range(20):
    t = time.perf_counter()
    dc.put_model_density_on_grid(st[0])
    f = gemmi.transform_map_to_f_phi(dc.grid, half_l=True)
    times.append(time.perf_counter() - t)
times.sort()
print('grid', dc.grid.nu, dc.grid.nv, dc.grid.nw, 'median %.2f ms, best %.2f ms' % (1000 * times[10], 1000 * times[0]))
