"""cellsieve on cells whose lattice symmetry lies off the axes of the input frame, judged by spglib.

Each structure is built from its conventional description (cctbx's orbits of its sites), then
written in another cell of the same crystal: a primitive cell of a centred lattice (fcc, bcc,
diamond, rhombohedral, C-centred orthorhombic and monoclinic), hexagonal axes in another order or
an oblique cell of the hexagonal net, a sqrt2 x sqrt2 cell of a perovskite. Its lattice is given as
Cartesian vectors in a random orientation, to 17 and to 10 significant digits. For each:
(a) the run turns the frame of its operations (the line "Frame turned:"), and both runs give the
    same summary, whose first row is spglib's group of the structure;
(b) every reported group holds on the input: the operators of its printed setting (cctbx, the
    centrings included), carried into the input's lattice coordinates through the printed origin
    and vectors (x = origin + x' a' + y' b' + z' c'), map every input atom onto an atom of its type.

The cellsieve binary is taken from SGL_BIN_DIR (set by CTest), else build/plain.
"""
import os
import sys
import unittest

import numpy as np
import spglib
from cctbx import sgtbx

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import check_cellsieve_rounding as rounding  # noqa: E402
from test_cellsieve_spglib import cctbx_ops, parse_groups  # noqa: E402

FCC_PRIMITIVE = [[0, 0.5, 0.5], [0.5, 0, 0.5], [0.5, 0.5, 0]]
BCC_PRIMITIVE = [[-0.5, 0.5, 0.5], [0.5, -0.5, 0.5], [0.5, 0.5, -0.5]]
RHOMBOHEDRAL = [[2 / 3, 1 / 3, 1 / 3], [-1 / 3, 1 / 3, 1 / 3], [-1 / 3, -2 / 3, 1 / 3]]
C_PRIMITIVE = [[0.5, -0.5, 0], [0.5, 0.5, 0], [0, 0, 1]]
TIGHT = ("0.01 0.001", "0.001 0.0001")


class Crystal:
    """A structure given by its group, conventional cell and sites, written in the cell whose
    vectors (rows) are `cell` in conventional coordinates."""

    def __init__(self, symbol, params, sites, cell, tolerances=TIGHT, symprec=1e-3):
        self.tolerances, self.symprec = tolerances, symprec
        group = sgtbx.space_group_info(symbol).group()
        cell = np.array(cell, dtype=float)
        conventional = rounding.lattice_from(params)
        self.rows = cell @ conventional  # Cartesian rows of the cell written
        inverse = np.linalg.inv(cell)
        self.types, self.pos = [], []
        for t, x in sites:
            for op in group.all_ops():
                y = np.array(op * x, dtype=float)
                for n in np.ndindex(5, 5, 5):
                    z = np.mod((y + np.array(n) - 2) @ inverse, 1.0)
                    z[np.isclose(z, 1.0, atol=1e-9)] = 0.0
                    if not any(u == t and np.max(np.abs((z - w + 0.5) % 1.0 - 0.5)) < 1e-6
                               for u, w in zip(self.types, self.pos)):
                        self.types.append(t)
                        self.pos.append(z)
        self.pos = np.array(self.pos)

    def text(self, rotation, digits):
        f = "{:.%dg}" % digits
        vectors = self.rows @ rotation.T
        lines = ["frame test", "4", self.tolerances[0], self.tolerances[1], "1"]
        lines += [" ".join(f.format(v) for v in row) for row in vectors]
        lines += ["1 0 0", "0 1 0", "0 0 1", str(len(self.types))]
        lines += [" ".join(str(t) for t in self.types[i:i + 20]) for i in range(0, len(self.types), 20)]
        lines += [" ".join(f.format(v) for v in p) for p in self.pos]
        return "\n".join(lines) + "\n"

    def spglib_number(self):
        return spglib.get_symmetry_dataset((self.rows, self.pos, self.types), symprec=self.symprec)["number"]


CRYSTALS = [
    ("Cu fcc, primitive cell", 225, Crystal("F m -3 m", [3.615] * 3 + [90] * 3, [(1, (0, 0, 0))], FCC_PRIMITIVE)),
    ("Cu fcc, body-centred tetragonal cell", 225,
     Crystal("F m -3 m", [3.615] * 3 + [90] * 3, [(1, (0, 0, 0))], [[0.5, -0.5, 0], [0.5, 0.5, 0], [0, 0, 1]])),
    ("Fe bcc, primitive cell", 229, Crystal("I m -3 m", [2.8665] * 3 + [90] * 3, [(1, (0, 0, 0))], BCC_PRIMITIVE)),
    ("Si diamond, primitive cell", 227,
     Crystal("F d -3 m :2", [5.431] * 3 + [90] * 3, [(1, (0.125, 0.125, 0.125))], FCC_PRIMITIVE)),
    ("As, rhombohedral cell", 166,
     Crystal("R -3 m :H", [3.7598, 3.7598, 10.5475, 90, 90, 120], [(1, (0, 0, 0.22727))], RHOMBOHEDRAL)),
    ("alpha-Hg, rhombohedral cell", 166,
     Crystal("R -3 m :H", [3.4690, 3.4690, 6.7194, 90, 90, 120], [(1, (0, 0, 0))], RHOMBOHEDRAL)),
    ("calcite, rhombohedral cell", 167,
     Crystal("R -3 c :H", [4.9896, 4.9896, 17.061, 90, 90, 120],
             [(1, (0, 0, 0)), (2, (0, 0, 0.25)), (3, (0.2578, 0, 0.25))], RHOMBOHEDRAL)),
    ("Mg hcp, axes c, a, b", 194,
     Crystal("P 63/m m c", [3.2094, 3.2094, 5.2108, 90, 90, 120], [(1, (1 / 3, 2 / 3, 0.25))],
             [[0, 0, 1], [1, 0, 0], [0, 1, 0]])),
    ("Mg hcp, oblique cell 3a+b, 2a+b, c", 194,
     Crystal("P 63/m m c", [3.2094, 3.2094, 5.2108, 90, 90, 120], [(1, (1 / 3, 2 / 3, 0.25))],
             [[3, 1, 0], [2, 1, 0], [0, 0, 1]])),
    ("ZnO wurtzite, axes b, c, a", 186,
     Crystal("P 63 m c", [3.2496, 3.2496, 5.2042, 90, 90, 120], [(1, (1 / 3, 2 / 3, 0)), (2, (1 / 3, 2 / 3, 0.3819))],
             [[0, 1, 0], [0, 0, 1], [1, 0, 0]])),
    ("alpha-U, primitive cell of Cmcm", 63,
     Crystal("C m c m", [2.854, 5.869, 4.955, 90, 90, 90], [(1, (0, 0.1025, 0.25))], C_PRIMITIVE)),
    ("C2/m, primitive cell", 12,
     Crystal("C 1 2/m 1", [5.0, 7.0, 6.0, 90, 105, 90], [(1, (0.21, 0, 0.33)), (2, (0, 0.27, 0))], C_PRIMITIVE)),
    # The sqrt2 x sqrt2 x 2 cell of I4/mcm SrTiO3 (oxygen 0.087 A from the cubic sites, c/a 0.25 %
    # above the cubic one): its cubic parent within dmax 0.1 and smax 0.005.
    ("SrTiO3 I4/mcm cell, cubic parent", 221,
     Crystal("I 4/m c m", [5.5074, 5.5074, 7.8079, 90, 90, 90],
             [(1, (0, 0.5, 0.25)), (2, (0, 0, 0)), (3, (0, 0, 0.25)), (3, (0.2421, 0.7421, 0))],
             np.identity(3), tolerances=("0.1 0.0001", "0.005 0.00001"), symprec=0.15)),
]


def cellsieve(text):
    return rounding.run(rounding.DEFAULT_BIN, text)


def holds(crystal, group, tol):
    """Whether every operator of the group's printed setting, in the input's lattice coordinates,
    maps each input atom within tol (Cartesian) of an atom of its type."""
    origin = np.array(group["origin"])
    vectors = np.array(group["vectors"])  # rows: a', b', c' in lattice coordinates
    to_conventional = np.linalg.inv(vectors)
    _, ops = cctbx_ops(group["setting"])
    for rot, trans in ops:
        for t, x in zip(crystal.types, crystal.pos):
            y = (x - origin) @ to_conventional
            image = origin + (rot @ y + trans) @ vectors
            d = crystal.pos - image
            d -= np.round(d)
            dist = np.linalg.norm(d @ crystal.rows, axis=1)
            if not any(u == t and e < tol for u, e in zip(crystal.types, dist)):
                return False
    return True


class OffFrameCells(unittest.TestCase):
    def test_off_frame_cells_give_the_group_spglib_finds(self):
        rng = np.random.default_rng(49)
        for name, expected, crystal in CRYSTALS:
            rotation = rounding.random_rotation(rng)
            with self.subTest(crystal=name):
                self.assertEqual(crystal.spglib_number(), expected)
                summaries = {}
                for digits in (17, 10):
                    text = crystal.text(rotation, digits)
                    with rounding.tempfile.TemporaryDirectory() as d:
                        r = rounding.subprocess.run([rounding.DEFAULT_BIN], input=text, capture_output=True, text=True,
                                                    cwd=d, env={**os.environ, "XTALDIR": rounding.DATA}, timeout=300)
                    self.assertEqual(r.returncode, 0, r.stdout[-2000:] + r.stderr)
                    self.assertIn("\nFrame turned:", r.stdout)
                    groups = parse_groups(r.stdout)
                    summaries[digits] = r.stdout[r.stdout.index("\nSummary\n"):]
                    self.assertEqual(groups[0]["sg"], expected, digits)
                    tol = 0.2 if crystal.symprec > 0.01 else 1e-3
                    for g in groups:
                        self.assertTrue(holds(crystal, g, tol), (digits, g["setting"], g["origin"], g["vectors"]))
                self.assertEqual(summaries[10], summaries[17])


if __name__ == "__main__":
    if not os.path.exists(rounding.DEFAULT_BIN):
        print("cellsieve binary not found at", rounding.DEFAULT_BIN)
        sys.exit(1)
    unittest.main()
