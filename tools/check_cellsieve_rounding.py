#!/usr/bin/python3
"""cellsieve on generated structures written to 10 and to 17 significant digits.

Each structure is symmetric in a space group drawn over all crystal systems (cctbx's standard
setting, the hexagonal cell for trigonal groups), with atoms on randomly chosen Wyckoff positions
with random free parameters and a random cell of the system's shape. The lattice is written as
Cartesian vectors (form 1) in a random orientation (every fourth a left-handed set), the
positions as fractions of them; the same structure is written once to 17 significant digits and
once rounded to 10 (or --digits), as programs that print ten digits would write it. Both runs must end normally with a non-empty summary, the summaries
must be identical, and the first summary row must be the group spglib finds in the structure.

    /usr/bin/python3 tools/check_cellsieve_rounding.py [--count N] [--seed S] [--digits D]
                                                       [--strain S] [--supercell] [--other-cell]
                                                       [--bin PATH]

Without --count a fixed small sample runs (the one the tests use); the full check is --count 200.
The exit status is 0 when every structure passes, 1 otherwise (the failures are listed).
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import spglib
from cctbx import sgtbx

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_BIN = os.path.join(os.environ.get("SGL_BIN_DIR", os.path.join(ROOT, "build", "plain")), "cellsieve")
DATA = os.path.join(ROOT, "data") + "/"

# Group numbers that open each crystal system, so that a sample can take every system in turn.
SYSTEMS = [("triclinic", 1, 2), ("monoclinic", 3, 15), ("orthorhombic", 16, 74),
           ("tetragonal", 75, 142), ("trigonal", 143, 167), ("hexagonal", 168, 194),
           ("cubic", 195, 230)]
MAX_ATOMS = 64


def cell_parameters(system, rng):
    a, b, c = rng.uniform(3.0, 9.0, 3)
    if system == "triclinic":
        while True:
            al, be, ga = rng.uniform(70.0, 115.0, 3)
            r = [math.cos(math.radians(x)) for x in (al, be, ga)]
            if 1 - r[0] ** 2 - r[1] ** 2 - r[2] ** 2 + 2 * r[0] * r[1] * r[2] > 0.1:
                return [a, b, c, al, be, ga]
    if system == "monoclinic":
        return [a, b, c, 90.0, rng.uniform(95.0, 120.0), 90.0]
    if system == "orthorhombic":
        return [a, b, c, 90.0, 90.0, 90.0]
    if system == "tetragonal":
        return [a, a, c, 90.0, 90.0, 90.0]
    if system in ("trigonal", "hexagonal"):
        return [a, a, c, 90.0, 90.0, 120.0]
    return [a, a, a, 90.0, 90.0, 90.0]


def lattice_from(p):
    """Rows a, b, c in the standard orientation (a along x, b in the x-y plane)."""
    a, b, c = p[:3]
    al, be, ga = (math.radians(x) for x in p[3:])
    cx = c * math.cos(be)
    cy = c * (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)
    return np.array([[a, 0, 0], [b * math.cos(ga), b * math.sin(ga), 0],
                     [cx, cy, math.sqrt(c * c - cx * cx - cy * cy)]])


def random_rotation(rng):
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q @ np.diag(np.sign(np.diag(r)))
    if np.linalg.det(q) < 0:
        q[:, 0] = -q[:, 0]
    return q


def orbit(group, point):
    """The distinct images of a point in the conventional cell, coordinates in [0, 1)."""
    out = []
    for op in group.all_ops():
        x = np.array(op * tuple(point)) % 1.0
        x[np.isclose(x, 1.0, atol=1e-9)] = 0.0
        if not any(np.allclose(np.minimum(abs(x - y), 1 - abs(x - y)), 0, atol=1e-6) for y in out):
            out.append(x)
    return out


def structure(number, rng):
    """Types and positions of atoms on one to three Wyckoff positions of the group."""
    info = sgtbx.space_group_info(number)
    group = info.group()
    table = info.wyckoff_table()
    types, positions = [], []
    for kind in range(1, 1 + int(rng.integers(1, 4))):
        fitting = [k for k in range(table.size()) if len(positions) + table.position(k).multiplicity() <= MAX_ATOMS]
        if not fitting:
            break
        k = fitting[int(rng.integers(0, len(fitting)))]
        point = table.position(k).special_op() * tuple(rng.uniform(0.0, 1.0, 3))
        images = orbit(group, point)
        if any(np.allclose(np.minimum(abs(x - y), 1 - abs(x - y)), 0, atol=1e-3) for x in images for y in positions):
            continue  # a second position on the first one's sites
        types += [kind] * len(images)
        positions += images
    return types, positions


def input_text(title, vectors, types, positions, digits):
    f = "{:.%dg}" % digits
    lines = [title, "4", "0.01 0.001", "0.001 0.0001", "1"]
    lines += [" ".join(f.format(v) for v in row) for row in vectors]
    lines += ["1 0 0", "0 1 0", "0 0 1", str(len(types))]
    lines += [" ".join(str(t) for t in types[i:i + 20]) for i in range(0, len(types), 20)]
    lines += [" ".join(f.format(v) for v in p) for p in positions]
    return "\n".join(lines) + "\n"


def run(binary, text):
    """(exit status, the summary rows); the rows are None when no summary was written."""
    with tempfile.TemporaryDirectory() as d:
        r = subprocess.run([binary], input=text, capture_output=True, text=True, cwd=d,
                           env={**os.environ, "XTALDIR": DATA}, timeout=300)
    if "\nSummary\n" not in r.stdout:
        return r.returncode, None
    rows = r.stdout[r.stdout.index("\nSummary\n"):].split("\n")[4:]
    return r.returncode, [s for s in rows if s.strip()]


def doubled(lattice, types, positions, axis):
    """The structure in a cell doubled along one lattice vector (the input cell stays the
    lattice's, so the search must find the halving translation)."""
    lattice = lattice.copy()
    lattice[axis] *= 2.0
    shift = np.zeros(3)
    shift[axis] = 1.0
    out = []
    for p in positions:
        q = np.array(p, dtype=float)
        q[axis] /= 2.0
        out.append(q)
        out.append(q + shift / 2.0)
    return lattice, [t for t in types for _ in range(2)], out


def other_cell(lattice, types, positions, rng):
    """The structure in another cell of its lattice: its primitive cell (spglib's) in a random basis
    of short combinations of the primitive vectors, so that the axes of its symmetry lie anywhere."""
    lat, pos, typ = spglib.find_primitive((lattice, np.array(positions), types), symprec=1e-5)
    while True:
        u = rng.integers(-1, 2, size=(3, 3))
        if round(np.linalg.det(u)) == 1 and np.linalg.cond(u @ lat) < 30:
            break
    return u @ lat, [int(t) for t in typ], list(np.mod(pos @ np.linalg.inv(u), 1.0))


def sample(count, seed, strain=0.0, supercell=False, other=False):
    """(title, spglib's group number, lattice rows, types, positions) of count structures, the crystal
    systems taken in turn, the group drawn within the system; with strain, the lattice is strained
    by a random symmetric strain of that rms size, which breaks its symmetry; with other, each
    structure is written in another cell of its lattice (other_cell)."""
    rng = np.random.default_rng(seed)
    out = []
    for i in range(count):
        system, lo, hi = SYSTEMS[i % len(SYSTEMS)]
        number = int(rng.integers(lo, hi + 1))
        while True:
            types, positions = structure(number, rng)
            lattice = lattice_from(cell_parameters(system, rng))
            # No pseudo-symmetry: the group must not grow up to a tolerance beyond DMAX, where
            # cellsieve rightly reports a higher group, or an atom on the edge of DMAX could tip.
            cell = (lattice, np.array(positions), types)
            if spglib_number(cell, 1e-5) == spglib_number(cell, 0.1):
                break
        rotation = random_rotation(rng)
        if i % 4 == 3:
            rotation = rotation @ np.diag([1.0, 1.0, -1.0])  # a left-handed set of vectors
        if other:
            lattice, types, positions = other_cell(lattice, types, positions, rng)
        if supercell:
            lattice, types, positions = doubled(lattice, types, positions, int(rng.integers(0, 3)))
        # The group of the structure as written, before any strain (a left-handed set of vectors
        # turns the structure given into the mirror image of the one built).
        expected = spglib_number((lattice @ rotation.T, np.array(positions), types), 1e-5)
        if strain:
            e = rng.normal(size=(3, 3))
            e = e + e.T
            e *= strain / math.sqrt(np.mean(np.linalg.eigvalsh(e) ** 2))
            lattice = lattice @ (np.eye(3) + e)
        vectors = lattice @ rotation.T
        out.append(("generated %d: %s group %d" % (i + 1, system, number), expected, vectors, types, positions))
    return out


def spglib_number(cell, symprec):
    data = spglib.get_symmetry_dataset(cell, symprec=symprec)
    if data is None:
        return None
    return data.number if hasattr(data, "number") else data["number"]


def check(binary, item, digits=10):
    """The faults of one structure, an empty list when it passes."""
    title, expected, vectors, types, positions = item
    faults = []
    summaries = {}
    for d in (17, digits):
        rc, rows = run(binary, input_text(title, vectors, types, positions, d))
        if rc != 0 or not rows:
            faults.append("%d digits: exit %d, %s" % (d, rc, "no summary row" if not rows else "rows"))
            continue
        summaries[d] = rows
        if int(rows[0][:3]) != expected:
            faults.append("%d digits: first row %s, spglib %d" % (d, rows[0][:25].strip(), expected))
    if len(summaries) == 2 and summaries[digits] != summaries[17]:
        faults.append("summaries differ:\n  17: %s\n  %d: %s" % (" | ".join(summaries[17]), digits, " | ".join(summaries[digits])))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--count", type=int, default=14)
    parser.add_argument("--seed", type=int, default=45)
    parser.add_argument("--digits", type=int, default=10)
    parser.add_argument("--strain", type=float, default=0.0,
                        help="rms of a random strain of each lattice (below SMAX = 0.001: the group stays)")
    parser.add_argument("--supercell", action="store_true",
                        help="write each structure in a cell doubled along one lattice vector")
    parser.add_argument("--other-cell", action="store_true",
                        help="write each structure in a random cell of its primitive lattice (symmetry off the axes)")
    parser.add_argument("--bin", default=DEFAULT_BIN)
    args = parser.parse_args()
    failed = 0
    items = sample(args.count, args.seed, args.strain, args.supercell, args.other_cell)
    for item in items:
        faults = check(args.bin, item, args.digits)
        if faults:
            failed += 1
            print("FAIL %s (%d atoms)" % (item[0], len(item[3])))
            for f in faults:
                print("  " + f)
    print("%d of %d structures pass" % (len(items) - failed, len(items)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
