# Writes p212121_1mol_phased.hkl: the reflections of p212121_1mol.hkl between 10 and 4 Angstrom
# with the amplitude as given, sigma 1 and the phase (degrees) of the crystal content computed
# by gemmi (its 4-Gaussian X-ray form factors, F = sum f exp(-B s^2/4) exp(+2 pi i h.x)), in
# format (3i4,3f8.2), for zu's EOEC test.
# Run: /usr/bin/python3 make_eoec_phases.py   (in this folder; needs python3-gemmi)
import math
import gemmi

st = gemmi.read_structure('p212121_1mol_crystal.pdb')
st.setup_entities()
calc = gemmi.StructureFactorCalculatorX(st.cell)
model = st[0]
cell = st.cell
with open('p212121_1mol.hkl') as source, open('p212121_1mol_phased.hkl', 'w') as out:
    for line in source:
        h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
        f = float(line[12:20])
        d = cell.calculate_d([h, k, l])
        if d < 4.0 or d > 10.0:
            continue
        fc = calc.calculate_sf_from_model(model, [h, k, l])
        phase = math.degrees(math.atan2(fc.imag, fc.real)) % 360.0
        out.write('%4d%4d%4d%8.2f%8.2f%8.2f\n' % (h, k, l, f, 1.0, phase))
