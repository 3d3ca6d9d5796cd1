#!/usr/bin/python3
# %% [markdown]
# # From a redshift catalogue to distances and growth, with astropy alongside
#
# A notebook-style script (cells marked `# %%`): a numpy catalogue of redshifts becomes
# luminosity distances and growth factors through fentracosmology, and both are drawn
# against astropy's curves. Run it as a script, on one process or under mpiexec (each rank
# then holds its own part of the catalogue):
#
#     PYTHONPATH=<prefix>/lib/python3/dist-packages /usr/bin/python3 examples/catalogue_distances.py [out.png]
#     mpiexec -n 4 /usr/bin/python3 examples/catalogue_distances.py [out.png]

# %%
import sys

import fentracosmology as fc  # first: it chooses Open MPI's one-sided component
import numpy as np
from mpi4py import MPI

comm = MPI.COMM_WORLD
output = sys.argv[1] if len(sys.argv) > 1 else "catalogue_distances.png"

# %% [markdown]
# ## The catalogue
# A survey-like sample, denser at low redshift. Each rank draws its own part, of a length
# that differs from rank to rank, as a real catalogue split over files would.

# %%
rng = np.random.default_rng(2024 + comm.rank)
local_count = 200_000 + 37_000 * comm.rank
z = 3.0 * rng.power(0.6, local_count)

# %% [markdown]
# ## Distances and growth
# Every call is collective: each rank passes its own part and gets back its own results.

# %%
model = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
d_l = model.luminosity_distance(z, units="Mpc")                      # precise method
d_l_table = model.luminosity_distance(z, units="Mpc", method="table")  # c = 300000 km/s
growth = model.growth(z, normalisation="today")
rate = model.growth_rate(z)
total = comm.allreduce(len(z))

# %% [markdown]
# ## Against astropy
# astropy has the distances; its growth factor is the growth integral over astropy's own
# E(z). Rank 0 gathers a thinned sample of every rank's part for the plot.

# %%
sample = slice(None, None, 500)
gathered = comm.gather((z[sample], d_l[sample], d_l_table[sample], growth[sample], rate[sample]),
                       root=0)
if comm.rank == 0:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from astropy.cosmology import FlatLambdaCDM
    from scipy.integrate import quad

    zs, dl, dl_table, g, f = (np.concatenate(column) for column in zip(*gathered))
    order = np.argsort(zs)
    zs, dl, dl_table, g, f = zs[order], dl[order], dl_table[order], g[order], f[order]

    reference = FlatLambdaCDM(H0=70.0, Om0=0.3, Tcmb0=0.0)
    curve_z = np.linspace(0.0, 3.0, 121)
    curve_dl = reference.luminosity_distance(curve_z).value

    def growth_integral(zz):
        a = 1.0 / (1.0 + zz)
        return quad(lambda x: 1.0 / (x * reference.efunc(1.0 / x - 1.0)) ** 3, 0.0, a)[0]

    unnormalised = np.array([reference.efunc(zz) * growth_integral(zz) for zz in curve_z])
    curve_growth = unnormalised / unnormalised[0]

    figure, (left, right) = plt.subplots(1, 2, figsize=(11, 4.2))
    left.plot(curve_z, curve_dl, color="0.6", lw=4, label="astropy")
    left.plot(zs, dl, ".", ms=2, label="fentracosmology, precise")
    left.plot(zs, dl_table, ".", ms=1, label="fentracosmology, table")
    left.set(xlabel="z", ylabel="$D_L$ [Mpc]", title="Luminosity distance")
    left.legend()
    right.plot(curve_z, curve_growth, color="0.6", lw=4, label="astropy E(z), quadrature")
    right.plot(zs, g, ".", ms=2, label="D(z) / D(0)")
    right.plot(zs, f, ".", ms=2, label="growth rate f(z)")
    right.set(xlabel="z", title="Linear growth")
    right.legend()
    figure.suptitle(f"{total} redshifts on {comm.size} rank(s); "
                    f"$\\Omega_m$ = {model.omega_m}, $\\Omega_\\Lambda$ = {model.omega_lambda}, "
                    f"h = {model.h}")
    figure.tight_layout()
    figure.savefig(output, dpi=110)

    worst = np.max(np.abs(dl[zs > 0] / reference.luminosity_distance(zs[zs > 0]).value - 1))
    print(f"{total} redshifts on {comm.size} rank(s) -> {output}")
    print(f"largest relative difference of D_L from astropy (precise): {worst:.1e}")
