"""astropy's side of a model: its FLRW interface (the names, meanings and units of
astropy.cosmology's models, each computed by the compiled model's kernels), and the
conversions to and from astropy's models."""

import math

import numpy as np

from . import _core, _parameters, _values

# Astropy's neutrinos: N_eff shared equally by floor(N_eff) species at (4/11)^(1/3) T_CMB.
_STANDARD = _parameters.STANDARD_TEMPERATURE
_DENSITY_ROWS = {"matter": 0, "curvature": 1, "dark_energy": 2, "photons": 3, "neutrinos": 4}


def _units():
    import astropy.units as u
    return u


class Interface:
    """astropy.cosmology's FLRW names on a model. Densities, w, scalings and the
    absorption distance are plain numbers (as astropy gives them); temperatures, H0, the
    critical density, times and distances Quantities in astropy's units."""

    # Today's values.
    H0 = property(lambda self: _units().Quantity(_parameters.hundredfold(self.h),
                                                 _units().km / _units().s / _units().Mpc),
                  doc="Hubble constant, km / (Mpc s).")
    Om0 = property(lambda self: self.omega_m, doc="Matter (cold dark matter and baryons) today.")
    Ode0 = property(lambda self: self.omega_de, doc="Dark energy today.")
    Ok0 = property(lambda self: self.omega_k, doc="Curvature today.")
    Ob0 = property(lambda self: self.omega_b, doc="Baryons today, or None where not stated.")
    Odm0 = property(lambda self: None if self.omega_b is None else self.omega_m - self.omega_b,
                    doc="Cold dark matter today, or None where the baryons are not stated.")
    Ogamma0 = property(lambda self: self.omega_gamma, doc="Photons today.")
    Onu0 = property(lambda self: self.omega_nu, doc="Neutrinos today.")
    Tcmb0 = property(lambda self: _units().Quantity(self.t_cmb, _units().K),
                     doc="CMB temperature today, K.")
    Neff = property(lambda self: self.n_eff, doc="Effective number of neutrino species.")
    is_flat = property(lambda self: self.omega_k == 0.0,
                       doc="True where Omega_k is 0 (flat models and those whose budget closes).")

    def _plain(self, z, compute):
        """compute(flat redshifts) shaped as z, plain numbers whatever z is."""
        values = _values.redshifts(z)
        return values.result(np.asarray(compute(values.to_compute), dtype=np.float64))

    def _quantity(self, z, compute, unit):
        values = _values.redshifts(z)
        result = values.result(np.asarray(compute(values.to_compute), dtype=np.float64))
        return _units().Quantity(result, unit)

    def _density(self, z, row):
        return self._plain(z, lambda x: _core.density_parameters(self._typed, x)[row])

    def _efunc(self, x):
        return self._compute("hubble", x) / 100.0

    # Functions of redshift.
    def Om(self, z):  # noqa: N802 (astropy's names)
        """Matter (cold dark matter and baryons) over the critical density at z, as astropy's
        ``Om``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        numpy.ndarray or float
            Omega_m(z), float64 of z's shape (a float for a scalar z).

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7)
        >>> c.Om([0.5, 1.0]).round(4)
        array([0.5912, 0.7742])
        """
        return self._density(z, _DENSITY_ROWS["matter"])

    def Ob(self, z):  # noqa: N802
        """Baryons over the critical density at z, as astropy's ``Ob``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        numpy.ndarray or float
            Omega_b(z), float64 of z's shape (a float for a scalar z).

        Raises
        ------
        ValueError
            Where the model does not state its baryons (``omega_b`` is None).

        Examples
        --------
        >>> import fentracosmology as fc
        >>> fc.planck18.Ob([0.5, 1.0]).round(4)
        array([0.095 , 0.1232])
        """
        if self.omega_b is None:
            raise ValueError("Baryon density not set for this cosmology")
        return self._plain(z, lambda x: _core.density_parameters(self._typed, x)[0]
                           * (self.omega_b / self.omega_m))

    def Ode(self, z):  # noqa: N802
        """Dark energy over the critical density at z, as astropy's ``Ode``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        numpy.ndarray or float
            Omega_de(z), float64 of z's shape (a float for a scalar z).

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7)
        >>> c.Ode([0.5, 1.0]).round(4)
        array([0.4088, 0.2258])
        """
        return self._density(z, _DENSITY_ROWS["dark_energy"])

    def Ok(self, z):  # noqa: N802
        """Curvature over the critical density at z, as astropy's ``Ok``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        numpy.ndarray or float
            Omega_k(z), negative for a closed model, float64 of z's shape (a float for a
            scalar z).

        Examples
        --------
        >>> import fentracosmology as fc
        >>> fc.Cosmology(omega_m=0.3, omega_lambda=0.8, h=0.7).Ok([0.5, 1.0]).round(4)
        array([-0.1417, -0.1429])
        """
        return self._density(z, _DENSITY_ROWS["curvature"])

    def Ogamma(self, z):  # noqa: N802
        """Photons over the critical density at z, as astropy's ``Ogamma`` (0 without a CMB
        temperature).

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        numpy.ndarray or float
            Omega_gamma(z), float64 of z's shape (a float for a scalar z).

        Examples
        --------
        >>> import fentracosmology as fc
        >>> fc.planck18.Ogamma([0.5, 1.0]).round(8)
        array([0.00015725, 0.00027191])
        """
        return self._density(z, _DENSITY_ROWS["photons"])

    def Onu(self, z):  # noqa: N802
        """Neutrinos (massless and massive) over the critical density at z, as astropy's
        ``Onu``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        numpy.ndarray or float
            Omega_nu(z), float64 of z's shape (a float for a scalar z).

        Examples
        --------
        >>> import fentracosmology as fc
        >>> fc.planck18.Onu([0.5, 1.0]).round(7)
        array([0.0028183, 0.0036866])
        """
        return self._density(z, _DENSITY_ROWS["neutrinos"])

    def Tcmb(self, z):  # noqa: N802
        """CMB temperature at z, T_CMB (1 + z), as astropy's ``Tcmb``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        astropy.units.Quantity
            The temperature, of z's shape, in K.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> fc.planck18.Tcmb([0.5, 1.0])
        <Quantity [4.08825, 5.451  ] K>
        """
        return self._quantity(z, lambda x: self.t_cmb * (1.0 + x), _units().K)

    def w(self, z):
        """Dark energy's equation of state at z, as astropy's ``w``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        numpy.ndarray or float
            w(z), float64 of z's shape (a float for a scalar z).

        Notes
        -----
        .. math:: w(z) = w_0 + w_a \\frac{z}{1 + z}

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7, w0=-0.9, wa=0.2)
        >>> c.w([0.5, 1.0]).round(4)
        array([-0.8333, -0.8   ])
        """
        return self._plain(z, lambda x: self.w0 + self.wa * (x / (1.0 + x)))

    def de_density_scale(self, z):
        """Dark energy's density at z over its density today, as astropy's
        ``de_density_scale`` (1 for a cosmological constant).

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        numpy.ndarray or float
            rho_de(z) / rho_de(0), float64 of z's shape (a float for a scalar z).

        Notes
        -----
        .. math:: \\frac{\\rho_{de}(z)}{\\rho_{de}(0)} = (1 + z)^{3 (1 + w_0 + w_a)}
            \\exp\\left(-3 w_a \\frac{z}{1 + z}\\right)

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7, w0=-0.9, wa=0.2)
        >>> c.de_density_scale([0.5, 1.0]).round(4)
        array([1.1793, 1.3824])
        """
        return self._plain(z, lambda x: _core.background_function(self._typed,
                                                                  "dark_energy_scale", x))

    @property
    def critical_density0(self):
        """The critical density today, g / cm^3."""
        u = _units()
        return _units().Quantity(_core.critical_density(self.h), u.kg / u.m ** 3).to(u.g / u.cm ** 3)

    def critical_density(self, z):
        """The critical density at z, 3 H(z)^2 / (8 pi G), as astropy's ``critical_density``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        astropy.units.Quantity
            The critical density, of z's shape, in g / cm^3.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7)
        >>> c.critical_density([0.5, 1.0])
        <Quantity [1.57616341e-29, 2.85320092e-29] g / cm3>
        """
        today = self.critical_density0
        return self._quantity(z, lambda x: today.value * self._efunc(x) ** 2, today.unit)

    def scale_factor(self, z):
        """The scale factor a = 1 / (1 + z), as astropy's ``scale_factor``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        numpy.ndarray or float
            a, float64 of z's shape (a float for a scalar z).

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7)
        >>> c.scale_factor([0.5, 1.0])
        array([0.66666667, 0.5       ])
        """
        return self._plain(z, lambda x: 1.0 / (1.0 + x))

    def inv_efunc(self, z):
        """1 / E(z) = H0 / H(z), as astropy's ``inv_efunc``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        numpy.ndarray or float
            1 / E(z), float64 of z's shape (a float for a scalar z).

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7)
        >>> c.inv_efunc([0.5, 1.0]).round(4)
        array([0.7642, 0.568 ])
        """
        return self._plain(z, lambda x: 1.0 / self._efunc(x))

    @property
    def hubble_time(self):
        """1 / H0 in Gyr."""
        return (1.0 / self.H0).to(_units().Gyr)

    @property
    def hubble_distance(self):
        """c / H0 in Mpc."""
        from astropy.constants import c
        return (c / self.H0).to(_units().Mpc)

    def lookback_distance(self, z):
        """The lookback distance: the speed of light times the lookback time, as astropy's
        ``lookback_distance``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        astropy.units.Quantity
            c t_L(z), of z's shape, in Mpc (h applied).

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7)
        >>> c.lookback_distance([0.5, 1.0]).round(1)
        <Quantity [1545.5, 2365.5] Mpc>
        """
        from astropy.constants import c
        u = _units()
        per_gyr = (1.0 * u.Gyr * c).to_value(u.Mpc)
        return self._quantity(z, lambda x: self._compute("lookback_time", x, False) * per_gyr,
                              u.Mpc)

    def absorption_distance(self, z):
        """The absorption distance X(z), dimensionless, as astropy's ``absorption_distance``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        numpy.ndarray or float
            X(z), float64 of z's shape (a float for a scalar z).

        Notes
        -----
        .. math:: X(z) = \\int_0^z \\frac{(1 + z')^2}{E(z')} dz'

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7)
        >>> c.absorption_distance([0.5, 1.0]).round(4)
        array([0.6858, 1.6904])
        """
        return self._plain(z, lambda x: _core.background_function(self._typed,
                                                                  "absorption_distance", x))

    def _arcsec_per_kpc(self, z, quantity):
        u = _units()
        return self._quantity(z, lambda x: 60.0 / self._compute(quantity, x, False),
                              u.arcsec / u.kpc)

    def arcsec_per_kpc_comoving(self, z):
        """The angle 1 comoving kpc spans at z, as astropy's ``arcsec_per_kpc_comoving``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        astropy.units.Quantity
            The angle per comoving kpc, of z's shape, in arcsec / kpc (h applied).

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7)
        >>> c.arcsec_per_kpc_comoving([0.5, 1.0]).round(4)
        <Quantity [0.1092, 0.0624] arcsec / kpc>
        """
        return self._arcsec_per_kpc(z, "kpc_comoving_per_arcmin")

    def arcsec_per_kpc_proper(self, z):
        """The angle 1 proper kpc spans at z, as astropy's ``arcsec_per_kpc_proper``.

        Parameters
        ----------
        z : array_like or float
            Redshifts, any shape (lists, float64 or float32 arrays, integers).

        Returns
        -------
        astropy.units.Quantity
            The angle per proper kpc, of z's shape, in arcsec / kpc (h applied).

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7)
        >>> c.arcsec_per_kpc_proper([0.5, 1.0]).round(4)
        <Quantity [0.1638, 0.1249] arcsec / kpc>
        """
        return self._arcsec_per_kpc(z, "kpc_proper_per_arcmin")

    _ASTROPY_NAMES = {"H0": "h", "Om0": "omega_m", "Ode0": "omega_lambda", "Ob0": "omega_b",
                      "Tcmb0": "t_cmb", "Neff": "n_eff"}

    def clone(self, *, name=None, **changes):
        """This model with some parameters changed, as astropy's ``clone``.

        Parameters
        ----------
        name : str, optional
            The new model's name. Default: this model's name with " (modified)" when a
            parameter changes (None stays None).
        **changes : float, tuple or astropy.units.Quantity
            The parameters to change, by this class's keywords (``omega_m``, ``h``, ...) or
            astropy's names (H0, Om0, Ode0, Ob0, Tcmb0, Neff, m_nu, w0, wa); Quantities in
            any unit of theirs.

        Returns
        -------
        Cosmology
            A new model of the same form (flat or not); this one is unchanged.

        Raises
        ------
        TypeError
            For a name that is no parameter, or dark energy given to a flat model.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7, name="mine")
        >>> c.clone(Om0=0.25)
        Cosmology.flat(omega_m=0.25, h=0.7, w0=-1.0, wa=0.0, t_cmb=0.0, n_eff=3.046, m_nu=(0.0, 0.0, 0.0), name='mine (modified)')
        >>> c.clone(H0=67.0).h
        0.67
        """
        u = _units() if any(_values.is_quantity(v) for v in changes.values()) else None
        arguments = self._arguments()
        for key, value in changes.items():
            if u is not None and _values.is_quantity(value):
                unit = {"H0": u.km / u.s / u.Mpc, "Tcmb0": u.K, "m_nu": u.eV}.get(key)
                value = value.to_value(unit) if unit is not None else value.value
            ours = self._ASTROPY_NAMES.get(key, key)
            if ours == "h" and key == "H0":
                value = _parameters.hundredth(value)
            if ours == "omega_lambda" and self._flat:
                raise TypeError("a flat model's dark energy closes its budget: it takes no "
                                f"{key}")
            if ours in ("n_ur", "m_ncdm", "t_ncdm", "deg_ncdm"):
                for shared in ("n_eff", "m_nu"):
                    arguments.pop(shared, None)
            if ours in ("n_eff", "m_nu"):
                for stated in _parameters.SPECIES_KEYWORDS:
                    arguments.pop(stated, None)
            if ours not in arguments and ours not in _parameters.SPECIES_KEYWORDS + ("n_eff", "m_nu"):
                raise TypeError(f"clone: no parameter {key!r}")
            arguments[ours] = value
        if name is None and self._name is not None:
            name = self._name + (" (modified)" if changes else "")
        return (type(self).flat(name=name, **arguments) if self._flat
                else type(self)(name=name, **arguments))


def from_astropy(cls, cosmo):
    from astropy.cosmology import FLRW, FlatFLRWMixin, LambdaCDM, w0waCDM, wCDM
    import astropy.units as u
    if not isinstance(cosmo, FLRW):
        raise TypeError(f"expected an astropy.cosmology FLRW model, not {type(cosmo).__name__}")
    if not isinstance(cosmo, (LambdaCDM, wCDM, w0waCDM)):
        raise ValueError(f"{type(cosmo).__name__} has a dark energy other than w0-wa: "
                         f"LambdaCDM, wCDM, w0waCDM and their flat forms convert")
    t_cmb = float(cosmo.Tcmb0.to_value(u.K))
    n_eff = float(cosmo.Neff)
    masses = () if cosmo.m_nu is None else tuple(float(m) for m in
                                                 np.atleast_1d(cosmo.m_nu.to_value(u.eV)))
    parameters = dict(omega_m=float(cosmo.Om0),
                      h=_parameters.hundredth(cosmo.H0.to_value(u.km / u.s / u.Mpc)),
                      w0=float(getattr(cosmo, "w0", -1.0)), wa=float(getattr(cosmo, "wa", 0.0)),
                      t_cmb=t_cmb, omega_b=None if cosmo.Ob0 is None else float(cosmo.Ob0))
    if len(masses) == _parameters.NEUTRINO_SPECIES or not any(masses):
        # Three species, or massless ones however many: N_eff shared by three is the same.
        masses = masses if len(masses) == _parameters.NEUTRINO_SPECIES else (0.0,) * 3
        parameters.update(n_eff=n_eff, m_nu=masses)
    else:  # floor(N_eff) species of N_eff / floor(N_eff) each, some massive
        share = n_eff / len(masses)
        massive = [m for m in masses if m > 0.0]
        parameters.update(n_ur=share * (len(masses) - len(massive)), m_ncdm=tuple(massive),
                          t_ncdm=_STANDARD, deg_ncdm=share)
    if isinstance(cosmo, FlatFLRWMixin):
        return cls.flat(name=cosmo.name, **parameters)
    return cls(omega_de=float(cosmo.Ode0), name=cosmo.name, **parameters)


def _astropy_neutrinos(model):
    """(Neff, m_nu in eV) as astropy holds this model's neutrinos; ValueError naming the
    difference where it cannot."""
    if model.t_cmb == 0.0:  # no radiation: astropy reads no neutrinos either
        return model.n_eff, [0.0, 0.0, 0.0]
    if model.m_ncdm is None:
        n_eff, masses = model.n_eff, list(model.m_nu)
        if not any(masses):
            return n_eff, 0.0
        if math.floor(n_eff) != _parameters.NEUTRINO_SPECIES:
            raise ValueError(f"astropy shares N_eff = {n_eff!r} among floor(N_eff) = "
                             f"{math.floor(n_eff)} species; this model shares it among three, "
                             f"with masses {tuple(masses)} eV")
        return n_eff, masses
    temperatures, degeneracies = set(model.t_ncdm), set(model.deg_ncdm)
    if not model.m_ncdm:
        return model.n_ur, 0.0
    if temperatures != {_STANDARD}:
        raise ValueError(f"astropy's neutrinos are at (4/11)^(1/3) T_CMB = {_STANDARD!r} T_CMB; "
                         f"this model's massive species are at {model.t_ncdm} T_CMB")
    if len(degeneracies) != 1:
        raise ValueError(f"astropy shares N_eff equally among its species; this model's massive "
                         f"species have unequal degeneracies {model.deg_ncdm}")
    share = degeneracies.pop()
    massless = round(model.n_ur / share)
    species = massless + len(model.m_ncdm)
    if not math.isclose(massless * share, model.n_ur, rel_tol=1e-12, abs_tol=1e-300):
        raise ValueError(f"astropy shares N_eff equally among its species; this model's n_ur = "
                         f"{model.n_ur!r} is not a whole number of species of {share!r}")
    # N_eff with N_eff / species = share, as astropy divides it: of the doubles next to
    # share * species that give it, the one of fewest digits (as N_eff is written).
    n_eff = share * species
    nearby = [n_eff]
    for direction in (np.inf, -np.inf):
        step = n_eff
        for _ in range(2):
            step = float(np.nextafter(step, direction))
            nearby.append(step)
    exact = [c for c in nearby if c / species == share]
    if exact:
        n_eff = min(exact, key=lambda c: len(repr(c)))
    if math.floor(n_eff) != species:
        raise ValueError(f"astropy shares N_eff = {n_eff!r} among floor(N_eff) = "
                         f"{math.floor(n_eff)} species; this model has {species} of {share!r}")
    return n_eff, [0.0] * massless + list(model.m_ncdm)


def to_astropy(model):
    import astropy.cosmology as ac
    import astropy.units as u
    n_eff, masses = _astropy_neutrinos(model)
    keywords = dict(H0=_parameters.hundredfold(model.h), Om0=model.omega_m, Tcmb0=model.t_cmb,
                    Neff=n_eff, m_nu=u.Quantity(masses, u.eV), Ob0=model.omega_b,
                    name=model.name)
    if not model._flat:
        keywords["Ode0"] = model.omega_lambda
    if model.wa != 0.0:
        kind, keywords["w0"], keywords["wa"] = "w0waCDM", model.w0, model.wa
    elif model.w0 != -1.0:
        kind, keywords["w0"] = "wCDM", model.w0
    else:
        kind = "LambdaCDM"
    return getattr(ac, ("Flat" if model._flat else "") + kind)(**keywords)
