#!/usr/bin/python3
# Writes the references of zu's asymmetric-unit, expansion and observed-reflection tests with the
# gemmi library (Debian python3-gemmi 0.5.7) and numpy:
#   /usr/bin/python3 make_reflection_fixtures.py
# which writes, in the working folder:
# - reflection_orbits.txt: for the 65 groups without inversion or mirror (reference settings,
#   rhombohedral groups on hexagonal axes) and R3, R32 on rhombohedral axes, each a block
#   "group LABEL" (a number, or R3R / R32R followed by gemmi's primitive operators as x,y,z
#   triplets), then lines "h k l n" and n lines "h' k' l' A B": every distinct index of the orbit
#   of (h, k, l) under the group's operators and Friedel's law, with the structure factor
#   F = A + iB = sum over three point atoms and all operators (centring included) of
#   exp(+2 pi i h.x), summed directly; the first line of each orbit is (h, k, l) itself.
#   Absent and near-absent reflections (|F| < 0.5) are left out.
# - 1cbs_fobs_scrambled.hkl: 1cbs_fobs.hkl with every reflection replaced by a random symmetry
#   equivalent of P212121, or the Friedel mate of one (seed 21), same F and sigma.
# - 1cbs_reading.txt: an independent reading of 1cbs_fobs.hkl (cell 45.65 47.56 77.61 90 90 90,
#   P212121) with RESO 20 2.5, FREJ 1.5 60 1000, FUNC SHEL 8, FUNC CUTO 0.7: the counts, index
#   extremes, completeness, shell limits and counts, and the large terms per shell.
import random

import gemmi
import numpy as np

rng = random.Random(21)

def ops_of(sg):
    return [(np.array(op.rot) // 24, np.array(op.tran) / 24.0) for op in sg.operations()]

def orbit_lines(ops, atoms, hkl):
    images = []
    for rot, _ in ops:
        for sign in (1, -1):
            g = tuple(int(v) for v in sign * (np.array(hkl) @ rot))
            if g not in images:
                images.append(g)
    out = []
    for g in [tuple(hkl)] + [g for g in images if g != tuple(hkl)]:
        f = 0j
        for x in atoms:
            for rot, tran in ops:
                y = rot @ x + tran
                f += np.exp(2j * np.pi * np.dot(g, y))
        out.append((g, f))
    return out

def write_orbits():
    numbers = [int(line.split()[0]) for line in open('space_groups.txt')]
    groups = [(str(n), gemmi.find_spacegroup_by_number(n)) for n in numbers]
    groups += [('R3R', gemmi.SpaceGroup('R 3 :R')), ('R32R', gemmi.SpaceGroup('R 3 2 :R'))]
    with open('reflection_orbits.txt', 'w') as out:
        for label, sg in groups:
            ops = ops_of(sg)
            if label.startswith('R') and label.endswith('R'):
                cards = ' '.join(op.triplet() for op in sg.operations())
                out.write(f'group {label} {cards}\n')
            else:
                out.write(f'group {label}\n')
            atoms = [np.array([rng.random(), rng.random(), rng.random()]) for _ in range(3)]
            written = 0
            while written < 12:
                hkl = [rng.randint(-6, 6) for _ in range(3)]
                orbit = orbit_lines(ops, atoms, hkl)
                if abs(orbit[0][1]) < 0.5:
                    continue
                out.write(f'{hkl[0]} {hkl[1]} {hkl[2]} {len(orbit)}\n')
                for g, f in orbit:
                    out.write(f'{g[0]} {g[1]} {g[2]} {f.real:.6f} {f.imag:.6f}\n')
                written += 1

def read_fobs():
    rows = []
    for line in open('1cbs_fobs.hkl'):
        rows.append((int(line[0:4]), int(line[4:8]), int(line[8:12]), float(line[12:20]), float(line[20:28])))
    return rows

def write_scrambled(rows):
    ops = ops_of(gemmi.find_spacegroup_by_number(19))
    with open('1cbs_fobs_scrambled.hkl', 'w') as out:
        for h, k, l, f, sig in rows:
            rot, _ = rng.choice(ops)
            g = np.array([h, k, l]) @ rot
            if rng.random() < 0.5:
                g = -g
            out.write('%4d%4d%4d%8.2f%8.2f\n' % (g[0], g[1], g[2], f, sig))

def write_reading(rows):
    a, b, c = 45.65, 47.56, 77.61
    dmax, dmin, sigcut, fmin, fmax, nshell, bigcut = 20.0, 2.5, 1.5, 60.0, 1000.0, 8, 0.7
    counts = dict(read=0, resolution=0, sigma=0, low=0, high=0, available=0)
    accepted = []
    for h, k, l, f, sig in rows:
        counts['read'] += 1
        s2 = (h / a) ** 2 + (k / b) ** 2 + (l / c) ** 2
        if s2 < 1 / dmax ** 2 or s2 > 1 / dmin ** 2:
            counts['resolution'] += 1
        elif sig > 0 and f / sig < sigcut:
            counts['sigma'] += 1
        elif f < fmin:
            counts['low'] += 1
        elif fmax > 0 and f > fmax:
            counts['high'] += 1
        else:
            counts['available'] += 1
            accepted.append((h, k, l, f, s2))
    hs = np.array([r[:3] for r in accepted])
    vstar = 1 / (a * b * c)
    possible = ((1 / dmin ** 3 - 1 / dmax ** 3) * 12.5664 / 3 / vstar) * 0.5 / 4
    completeness = min(100.0 * len(accepted) / possible, 100.0)
    step = (1 / dmin ** 3 - 1 / dmax ** 3) / nshell
    limits = [(1 / dmax ** 3 + j * step) ** (2 / 3) for j in range(1, nshell + 1)]
    limits[-1] += 1e-6
    shell_of = []
    for r in accepted:
        s = next((j for j, lim in enumerate(limits) if lim >= r[4]), nshell - 1)
        shell_of.append(s)
    shell_count = [shell_of.count(j) for j in range(nshell)]
    shell_mean = [sum(r[3] ** 2 for r, s in zip(accepted, shell_of) if s == j) / max(shell_count[j], 1)
                  for j in range(nshell)]
    large = [0] * nshell
    for r, s in zip(accepted, shell_of):
        if r[3] ** 2 > bigcut * shell_mean[s]:
            large[s] += 1
    with open('1cbs_reading.txt', 'w') as out:
        out.write('counts %(read)d %(resolution)d %(sigma)d %(low)d %(high)d %(available)d\n' % counts)
        out.write('extremes %d %d %d %d %d %d\n' % (hs[:, 0].min(), hs[:, 1].min(), hs[:, 2].min(),
                                                   hs[:, 0].max(), hs[:, 1].max(), hs[:, 2].max()))
        out.write('completeness %.4f\n' % completeness)
        out.write('limits ' + ' '.join('%.8f' % v for v in limits) + '\n')
        out.write('shells ' + ' '.join(str(n) for n in shell_count) + '\n')
        out.write('large ' + ' '.join(str(n) for n in large) + '\n')

write_orbits()
rows = read_fobs()
write_scrambled(rows)
write_reading(rows)
