"""From what a caller hands in to the flat float64 values the compiled module takes, and
from its flat results back to what the caller handed in: the same shape, a float for a
scalar, a masked array for a masked array, an astropy Quantity for a Quantity."""

import sys

import numpy as np


def _astropy_units():
    # A Quantity exists only once its module is loaded, so the package never loads astropy.
    return sys.modules.get("astropy.units")


def is_quantity(value):
    units = _astropy_units()
    return units is not None and isinstance(value, units.Quantity)


def is_unit(value):
    units = _astropy_units()
    return units is not None and isinstance(value, units.UnitBase)


def littleh():
    from astropy.cosmology import units as cosmology_units
    return cosmology_units.littleh


def _numbers(values, what):
    """A flat contiguous float64 copy or view of values, and their shape."""
    if isinstance(values, (str, bytes)):
        raise TypeError(f"{what} must be float64 or float32 numbers or integers, not "
                        f"{type(values).__name__}")
    if isinstance(values, range):
        values = np.arange(values.start, values.stop, values.step)
    array = np.asarray(values)
    kind, size = array.dtype.kind, array.dtype.itemsize
    # Floats of numpy's two IEEE widths in either byte order, and integers (converted);
    # bool, float16, long double, complex, strings and objects have no one meaning here.
    if not ((kind == "f" and size in (4, 8)) or kind in "iu"):
        raise TypeError(
            f"{what} must be float64 or float32 numbers or integers, not {array.dtype} "
            f"(convert with numpy.asarray(..., dtype=float) if that is what you mean)")
    return np.ascontiguousarray(array, dtype=np.float64).reshape(-1), array.shape


class Values:
    """The flat float64 values of one argument to compute on (the unmasked ones), and how
    to give the results back."""

    def __init__(self, flat, shape, mask=None, quantity=False):
        self.flat = flat          # every element, masked ones included
        self.shape = shape
        self.mask = mask          # flat bool array, or None when nothing is masked
        self.quantity = quantity  # the results are to be Quantities

    @property
    def to_compute(self):
        return self.flat if self.mask is None else self.flat[~self.mask]

    def result(self, computed, unit=None):
        """computed (the results of to_compute) shaped as the argument; unit: the astropy
        unit of a Quantity result (None for plain numbers)."""
        if self.mask is not None:
            full = np.full(self.flat.shape, np.nan)
            full[~self.mask] = computed
            computed = np.ma.MaskedArray(full.reshape(self.shape), mask=self.mask.reshape(self.shape))
        elif self.shape == ():
            computed = float(computed[0])
        else:
            computed = computed.reshape(self.shape)
        if unit is None:
            return computed
        units = _astropy_units()
        if self.mask is None:
            return units.Quantity(computed, unit, copy=False)
        from astropy.utils.masked import Masked
        return Masked(units.Quantity(computed.data, unit, copy=False), mask=computed.mask)


def _split_mask(values):
    if isinstance(values, np.ma.MaskedArray):
        mask = np.ma.getmaskarray(values).reshape(-1)
        return np.ma.getdata(values), (mask if mask.any() else None)
    if getattr(values, "mask", None) is not None and type(values).__module__.startswith("astropy"):
        raise TypeError("astropy Masked values are not taken: pass a numpy.ma.MaskedArray "
                        "of the numbers (or of Quantity.value) instead")
    return values, None


def redshifts(values):
    """Redshifts: numbers, or a dimensionless Quantity (any other unit raises
    astropy.units.UnitTypeError)."""
    quantity = is_quantity(values)
    if quantity:
        units = _astropy_units()
        if not values.unit.is_equivalent(units.dimensionless_unscaled):
            raise units.UnitTypeError(
                f"redshifts must be dimensionless, not in {values.unit} "
                f"(a distance goes to redshift_at_distance)")
        values = values.to_value(units.dimensionless_unscaled)
    data, mask = _split_mask(values)
    flat, shape = _numbers(data, "redshifts")
    return Values(flat, shape, mask, quantity)


def distances(values, h_units):
    """Comoving distances: numbers in Mpc/h (h_units) or Mpc, or a length Quantity in its own
    unit (astropy's littleh for h^-1 lengths). Returns the values and whether they are in
    h^-1 Mpc."""
    quantity = is_quantity(values)
    if quantity:
        units = _astropy_units()
        unit = values.unit
        if unit.is_equivalent(units.Mpc):
            values, h_units = values.to_value(units.Mpc), False
        elif unit.is_equivalent(units.Mpc / littleh()):
            values, h_units = values.to_value(units.Mpc / littleh()), True
        else:
            raise units.UnitTypeError(
                f"distances must be lengths (such as Mpc, or Mpc / littleh for h^-1 Mpc), "
                f"not in {unit}")
    data, mask = _split_mask(values)
    flat, shape = _numbers(data, "distances")
    return Values(flat, shape, mask, quantity), h_units


def length_units(h_units, power=1, per_steradian=False):
    """The astropy unit of the library's lengths (power 1) or volumes (power 3), in Mpc or
    h^-1 Mpc, per steradian for the differential volume."""
    u = _astropy_units()
    unit = (u.Mpc / littleh() if h_units else u.Mpc) ** power
    return unit / u.sr if per_steradian else unit


# The astropy units of the quantity table's unit names (the lengths and volumes go through
# DistanceUnit).
def fixed_unit(name):
    u = _astropy_units()
    return {"mag": u.mag, "Gyr": u.Gyr, "kpc/arcmin": u.kpc / u.arcmin, "1": u.dimensionless_unscaled,
            "km/s/Mpc": u.km / u.s / u.Mpc, "h km/s/Mpc": u.km / u.s / u.Mpc * littleh()}[name]


def fixed_result(values, computed, unit_name):
    """Results in one unit: plain numbers, or a Quantity for a Quantity in."""
    if not values.quantity:
        return values.result(computed)
    return values.result(computed, fixed_unit(unit_name))


def measured(values, choices, h_units, what):
    """Values of a measure: plain numbers (in the unit h_units says), or a Quantity read in
    the first of choices() ((astropy unit, h_units) pairs) it is equivalent to. Returns the
    values and whether they are in h^-1 units."""
    quantity = is_quantity(values)
    if quantity:
        u = _astropy_units()
        choices = choices()
        for unit, in_h_units in choices:
            if values.unit.is_equivalent(unit):
                values, h_units = values.to_value(unit), in_h_units
                break
        else:
            allowed = " or ".join(str(unit) for unit, _ in choices)
            raise u.UnitTypeError(f"{what} must be in {allowed} (or an equivalent), not in "
                                  f"{values.unit}")
    data, mask = _split_mask(values)
    flat, shape = _numbers(data, what)
    return Values(flat, shape, mask, quantity), h_units


class DistanceUnit:
    """The unit asked of a distance: "Mpc/h", "Mpc", or an astropy length unit (with littleh
    for h^-1 lengths), which asks for a Quantity. power=3 and per_steradian: the same for the
    volumes, in (Mpc/h)^3 or Mpc^3 (per sr)."""

    _NAMES = {"Mpc/h": True, "Mpc": False}  # h_units of the library

    def __init__(self, units, power=1, per_steradian=False):
        self.power, self.per_steradian = power, per_steradian
        if is_unit(units):
            u = _astropy_units()
            if units.is_equivalent(self._unit(False)):
                self.h_units = False
            elif units.is_equivalent(self._unit(True)):
                self.h_units = True
            else:
                kind = "a length" if power == 1 else "a volume"
                raise u.UnitTypeError(f"units must be {kind} (or in littleh units), such as "
                                      f"{self._unit(False)}, not {units}")
            self.asked = units
            return
        if not isinstance(units, str) or units not in self._NAMES:
            allowed = ", ".join(repr(n) for n in self._NAMES)
            raise ValueError(f"units must be one of {allowed} or an astropy length unit, "
                             f"not {units!r}")
        self.h_units = self._NAMES[units]
        self.asked = None

    def wants_quantity(self, values):
        return values.quantity or self.asked is not None

    def result(self, values, computed):
        if not self.wants_quantity(values):
            return values.result(computed)
        result = values.result(computed, self._unit(self.h_units))
        return result if self.asked is None else result.to(self.asked)

    def _unit(self, h_units):
        return length_units(h_units, self.power, self.per_steradian)


def broadcast_pair(first, second):
    """Two arguments broadcast against each other: the Values to give the results back by
    (masked where either is masked) and the two flat float64 arrays to compute on."""
    shape = np.broadcast_shapes(first.shape, second.shape)

    def spread(values):
        flat = np.ascontiguousarray(np.broadcast_to(values.flat.reshape(values.shape), shape))
        mask = (None if values.mask is None else
                np.broadcast_to(values.mask.reshape(values.shape), shape).reshape(-1))
        return flat.reshape(-1), mask

    (a, mask_a), (b, mask_b) = spread(first), spread(second)
    masks = [m for m in (mask_a, mask_b) if m is not None]
    mask = np.logical_or.reduce(masks) if masks else None
    values = Values(a, shape, mask, first.quantity or second.quantity)
    if mask is None:
        return values, a, np.ascontiguousarray(b)
    return values, a[~mask], b[~mask]
