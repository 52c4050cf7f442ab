#!/usr/bin/env python3
# Makes the reference values of the fast rotation function's tests with mpmath at 40 digits
# (python3-mpmath), independently of the program:
#   python3 kova/tests/data/make_fast_rotation_fixtures.py kova/tests/data
# bessel_reference.txt:   "zero L n x" (n-th positive zero of j_L) and "value L x j_L(x)"
# legendre_reference.txt: "L M cos(theta) P" with P the normalised associated Legendre function
#                          sqrt((2L+1)/2 (L-M)!/(L+M)!) (1-x^2)^(M/2) d^M P_L/dx^M (no
#                          Condon-Shortley sign)
# wigner_reference.txt:   "L theta2 M' M d" with d = d^L_MM'(theta2) = <L M|exp(-i theta2 J_y)|L M'>
#                          by Wigner's explicit sum, so that d^L_M,L = sqrt((2L)!/((L+M)!(L-M)!))
#                          cos^(L+M)(theta2/2) sin^(L-M)(theta2/2)
import sys
import mpmath as mp

mp.mp.dps = 40
out = sys.argv[1] if len(sys.argv) > 1 else "."
fact = [mp.factorial(n) for n in range(0, 130)]

with open(f"{out}/bessel_reference.txt", "w") as f:
    for L in range(2, 61, 2):
        for n in range(1, 31):
            f.write(f"zero {L} {n} {mp.nstr(mp.besseljzero(mp.mpf(L) + mp.mpf(1) / 2, n), 15)}\n")
    for L in range(2, 61, 2):
        for x in [0.2 * i for i in range(1, 451, 7)]:
            xv = mp.mpf(x)
            v = mp.sqrt(mp.pi / (2 * xv)) * mp.besselj(L + mp.mpf(1) / 2, xv)
            f.write(f"value {L} {mp.nstr(xv, 17)} {mp.nstr(v, 17)}\n")

def legendre_bar(L, M, x):
    # The M-th derivative of P_L(x) = 2^-L sum_k (-1)^k C(L,k) C(2L-2k,L) x^(L-2k), term by term,
    # at 150 digits (the sum cancels heavily at high L).
    with mp.workdps(150):
        x = mp.mpf(x)
        total = mp.mpf(0)
        for k in range(0, L // 2 + 1):
            power = L - 2 * k
            if power < M:
                continue
            total += ((-1) ** k * mp.binomial(L, k) * mp.binomial(2 * L - 2 * k, L)
                      * mp.ff(power, M) * x ** (power - M))
        p = total / mp.mpf(2) ** L * (1 - x * x) ** (mp.mpf(M) / 2)
        return +(mp.sqrt((2 * L + 1) * fact[L - M] / (2 * fact[L + M])) * p)

assert legendre_bar(1, 1, mp.mpf("0.5")) > 0
with open(f"{out}/legendre_reference.txt", "w") as f:
    for L in [2, 4, 10, 30, 46, 60]:
        # Binary fractions, so that the tests read exactly the argument used here.
        for x in [1 - 2.0 ** -20, 0.98, 0.7, 0.1, 0.0, -0.45, -0.99]:
            xv = mp.mpf(x)
            x = repr(x)
            for M in range(0, L + 1):
                f.write(f"{L} {M} {x} {mp.nstr(legendre_bar(L, M, xv), 20)}\n")

def wigner(L, m_first, m_second, beta):
    b = mp.mpf(beta) * mp.pi / 180
    c, s = mp.cos(b / 2), mp.sin(b / 2)
    j, mp_, m = L, m_first, m_second
    total = mp.mpf(0)
    for k in range(0, 2 * j + 1):
        a1, a2, a3, a4 = j + m - k, k, mp_ - m + k, j - mp_ - k
        if min(a1, a2, a3, a4) < 0:
            continue
        total += ((-1) ** (mp_ - m + k) * mp.sqrt(fact[j + mp_] * fact[j - mp_] * fact[j + m] * fact[j - m])
                  / (fact[a1] * fact[a2] * fact[a3] * fact[a4]) * c ** (2 * j + m - mp_ - 2 * k)
                  * s ** (mp_ - m + 2 * k))
    return total

with open(f"{out}/wigner_reference.txt", "w") as f:
    for theta in ["1", "45", "89.5", "90", "135", "179"]:
        for L in range(2, 61, 2):
            for mprime in sorted({0, 1, L // 2, L - 1, L}):
                for M in range(-L, L + 1):
                    f.write(f"{L} {theta} {mprime} {M} {mp.nstr(wigner(L, M, mprime, theta), 17)}\n")
