"""Time per element of astropy's comoving_distance for the library's default model.

Prints "RESULT op=astropy ns_per_element=..." for bench/run-benchmarks.sh, or nothing
when astropy is not installed. One process, one core.
"""
import sys
import time

try:
    import numpy as np
    from astropy.cosmology import LambdaCDM
except ImportError:
    sys.exit(0)

count = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
# Omega_m = 0.27, Omega_Lambda = 0.73, h = 0.71, no radiation: the library's defaults.
model = LambdaCDM(H0=71.0, Om0=0.27, Ode0=0.73, Tcmb0=0.0)
z = 3.0 * np.fmod(np.arange(count) * 0.6180339887498949, 1.0)
model.comoving_distance(z[:10])  # first call sets up what astropy caches
best = float("inf")
for _ in range(3):
    start = time.perf_counter()
    model.comoving_distance(z)
    best = min(best, time.perf_counter() - start)
print(f"RESULT op=astropy ns_per_element={1e9 * best / count:.1f}")
