"""cellsieve end to end on the example structures, judged by spglib and cctbx.

For every run: (a) the first (highest) group reported equals spglib's space-group number at a
tolerance chosen for the input; (b) its Points equal the input atoms over spglib's primitive
atoms; (c) every reported group is confirmed on the idealised crystal rebuilt from the printed cell
values and positions plus the centrings of the lattice letter: cctbx's operators of the printed
setting symbol map it onto itself, and spglib at 1e-3 finds the same number (scope 4) or a group
holding every one of those operators (other scopes); (d) for exact structures the printed cell
values equal spglib's standard lattice where the two settings agree.

The cellsieve binary is taken from SGL_BIN_DIR (set by CTest), else build/plain.
"""
import math
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import spglib
from cctbx import sgtbx

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from check_cellsieve_rounding import lattice_from  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIN = os.path.join(os.environ.get("SGL_BIN_DIR", os.path.join(ROOT, "build", "plain")), "cellsieve")
DATA = os.path.join(ROOT, "data") + "/"
EXAMPLES = os.path.join(ROOT, "examples", "cellsieve")

CENTRINGS = {
    "P": [(0, 0, 0)],
    "A": [(0, 0, 0), (0, 0.5, 0.5)],
    "B": [(0, 0, 0), (0.5, 0, 0.5)],
    "C": [(0, 0, 0), (0.5, 0.5, 0)],
    "I": [(0, 0, 0), (0.5, 0.5, 0.5)],
    "F": [(0, 0, 0), (0, 0.5, 0.5), (0.5, 0, 0.5), (0.5, 0.5, 0)],
    "RH": [(0, 0, 0), (2 / 3, 1 / 3, 1 / 3), (1 / 3, 2 / 3, 2 / 3)],
}


def read_input(text):
    """Lattice, cell, types and positions of a cellsieve input with form 2."""
    lines = text.split("\n")
    assert lines[4].strip() == "2"
    p = [float(v) for v in lines[5].split()]
    cell = np.array([[float(v) for v in lines[6 + i].split()] for i in range(3)])
    n = int(lines[9])
    types = [int(v) for v in lines[10].split()]
    pos = np.array([[float(v) for v in lines[11 + i].split()] for i in range(n)])
    return p, cell, types, pos


def run(text):
    with tempfile.TemporaryDirectory() as d:
        r = subprocess.run([BIN], input=text, capture_output=True, text=True, cwd=d,
                           env={**os.environ, "XTALDIR": DATA}, timeout=300)
    if r.returncode != 0:
        raise AssertionError("cellsieve failed (%d): %s\n%s" % (r.returncode, r.stderr, r.stdout[-2000:]))
    return r.stdout


def parse_groups(out):
    """The reported groups: number, setting, rms values, origin, conventional vectors, cell values,
    atoms (input number, position) and the same atoms in their blocks (one per orbit)."""
    lines = out.split("\n")
    groups = []
    i = 0
    while i < len(lines):
        if lines[i].startswith("Space Group "):
            g = {"sg": int(lines[i][12:15]), "symbol": lines[i][17:25].strip(),
                 "setting": lines[i][27:37].strip()}
            i += 1
            g["rms"] = (float(lines[i][14:24]), float(lines[i][41:51]))
            g["origin"] = [float(lines[i + 1][10 + 10 * k:20 + 10 * k]) for k in range(3)]
            # The conventional vectors in lattice coordinates, one per line: row k is vector k.
            g["vectors"] = [[float(lines[i + 3 + j][10 * k:10 * k + 10]) for k in range(3)] for j in range(3)]
            i += 6  # rms, origin, "Vectors", three vectors
            assert lines[i].startswith("Values of a,b,c"), lines[i]
            g["cell"] = [float(lines[i + 1][10 * k:10 * k + 10]) for k in range(6)]
            i += 4
            atoms, blocks = [], []
            while i < len(lines) and (not lines[i].strip() or len(lines[i]) == 34):
                ln = lines[i]
                if ln.strip():
                    atoms.append((int(ln[0:4]), [float(ln[4 + 10 * k:14 + 10 * k]) for k in range(3)]))
                    blocks[-1].append(atoms[-1])
                else:
                    blocks.append([])
                i += 1
            g["atoms"] = atoms
            g["blocks"] = [b for b in blocks if b]
            groups.append(g)
        else:
            i += 1
    summary = out[out.index("Summary"):].split("\n")[3:]
    points = [int(s[25:30]) for s in summary if s.strip()]
    assert len(points) == len(groups)
    for g, pts in zip(groups, points):
        g["points"] = pts
    return groups


def idealised(g, types):
    """The conventional cell of a reported group: lattice, fractional positions, types."""
    letter = g["setting"][0]
    cent = CENTRINGS["RH" if letter == "R" and not g["setting"].endswith(":R") else letter]
    lat = lattice_from(g["cell"])
    pos, typ = [], []
    for n, x in g["atoms"]:
        for c in cent:
            pos.append([(x[k] + c[k]) % 1.0 for k in range(3)])
            typ.append(types[n - 1])
    return lat, np.array(pos), typ


def maps_onto_itself(pos, typ, rot, trans, tol):
    for i, x in enumerate(pos):
        y = rot @ x + trans
        found = False
        for j, z in enumerate(pos):
            if typ[j] != typ[i]:
                continue
            d = y - z
            d -= np.round(d)
            if np.max(np.abs(d)) < tol:
                found = True
                break
        if not found:
            return False
    return True


def cctbx_ops(setting):
    info = sgtbx.space_group_info(setting)
    out = []
    for op in info.group():
        rt = op.as_double_array()
        out.append((np.array(rt[:9]).reshape(3, 3), np.array(rt[9:])))
    return info.type().number(), out


class CellsieveAgainstSpglib(unittest.TestCase):
    # name, changes to lines 2-4 (scope, displacements, strain) or None, spglib tolerance for the
    # highest group, the number expected from both, exact structure.
    CASES = [
        ("srtio3", None, 1e-3, 221, True),
        ("batio3", None, 1e-3, 99, True),
        ("batio3", ("4", "0.2 0.001", "0.01 0.0001"), 0.2, 221, False),
        ("catio3", None, 1e-3, 62, True),
        ("rutile", None, 1e-3, 136, True),
        ("zno", None, 1e-3, 186, True),
        ("quartz", None, 1e-3, 154, True),
        ("quartz_inverted", None, 1e-3, 152, True),
        ("corundum", None, 1e-3, 167, True),
        ("spinel", None, 1e-3, 227, True),
        # One O moved 0.1 A: spglib reaches the parent group at a symprec of the displacement.
        ("rutile_defect", None, 0.1, 136, False),
        ("rocksalt_distorted", None, 0.05, 225, False),
        ("rocksalt_distorted", ("4", "0.001 0.0001", "0.0005 0.0001"), 1e-3, None, False),
        ("quartz", ("1", "0.01 1e-30", "0.001 1e-30"), 1e-3, 154, True),
        ("corundum", ("1", "0.01 1e-30", "0.001 1e-30"), 1e-3, 167, True),
        # A strained cell of low symmetry, where the origin is chosen in lattice coordinates.
        ("tests/cellsieve/data/zno_perturbed", None, 0.05, 186, False),
        # Cells whose lattice symmetry lies off the input's axes: searched in a turned frame.
        ("rocksalt_primitive", None, 1e-3, 225, True),
        ("calcite_primitive", None, 1e-3, 167, True),
        ("srtio3_i4mcm", None, 0.15, 221, False),
    ]

    def check(self, name, change, symprec, expected, exact):
        path = os.path.join(ROOT, name) if "/" in name else os.path.join(EXAMPLES, name)
        with open(path + ".in") as f:
            text = f.read()
        if change:
            lines = text.split("\n")
            lines[1:4] = change
            text = "\n".join(lines)
        scope = int(text.split("\n")[1])
        p, cell, types, pos = read_input(text)
        lat = cell @ lattice_from(p)
        frac = pos @ np.linalg.inv(cell)
        groups = parse_groups(run(text))
        self.assertTrue(groups, "no group reported")

        # (a) and (b): the highest group and its lattice points.
        ds = spglib.get_symmetry_dataset((lat, frac, types), symprec=symprec)
        first = groups[0]
        if expected is not None:
            self.assertEqual(ds["number"], expected)
        self.assertEqual(first["sg"], ds["number"])
        prim = spglib.find_primitive((lat, frac, types), symprec=symprec)
        self.assertEqual(first["points"], len(types) // len(prim[2]))

        # (c) every reported group, on its idealised crystal.
        for g in groups:
            with self.subTest(group=g["sg"], setting=g["setting"]):
                ilat, ipos, ityp = idealised(g, types)
                number, ops = cctbx_ops(g["setting"])
                self.assertEqual(number, g["sg"])
                for rot, trans in ops:
                    self.assertTrue(maps_onto_itself(ipos, ityp, rot, trans, 1e-4),
                                    "operator %s %s" % (rot.tolist(), trans.tolist()))
                ids = spglib.get_symmetry_dataset((ilat, ipos, ityp), symprec=1e-3)
                if scope == 4:
                    self.assertEqual(ids["number"], g["sg"])
                else:
                    sym = spglib.get_symmetry((ilat, ipos, ityp), symprec=1e-3)
                    for rot, trans in ops:
                        hit = False
                        for r2, t2 in zip(sym["rotations"], sym["translations"]):
                            d = trans - t2
                            d -= np.round(d)
                            if np.array_equal(np.rint(rot).astype(int), r2) and np.max(np.abs(d)) < 1e-4:
                                hit = True
                                break
                        self.assertTrue(hit, "spglib lacks %s %s" % (rot.tolist(), trans.tolist()))

        # (d) cell values against spglib's standard lattice where the settings agree.
        if exact:
            std = ds["std_lattice"]
            values = [np.linalg.norm(std[k]) for k in range(3)]
            for (i, j) in ((1, 2), (0, 2), (0, 1)):
                values.append(math.degrees(math.acos(std[i] @ std[j] / values[i] / values[j])))
            same_setting = first["setting"].replace(":H", "").replace(" ", "") == \
                ds["international"].replace(" ", "").replace("_", "")
            if same_setting:
                for mine, theirs in zip(first["cell"], values):
                    self.assertAlmostEqual(mine, theirs, delta=1e-4)

    def test_examples(self):
        for case in self.CASES:
            with self.subTest(case=case[:2]):
                self.check(*case)


if __name__ == "__main__":
    if not os.path.exists(BIN):
        print("cellsieve binary not found at", BIN)
        sys.exit(1)
    unittest.main()
