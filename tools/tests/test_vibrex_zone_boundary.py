#!/usr/bin/python3
"""vibrex away from the zone centre: SrTiO3 at X, M, R and DT 1/4, diamond and NaCl at X
(examples/vibrex/*_xmr.in, *_x.in), every k line run on its own and its report parsed.

The reference is computed here, without the program's tables: the crystal is written down from
its textbook description (and checked against the atoms the program prints), spglib gives its
operations, and the displacements of a supercell that holds every vector of the stars of k and
-k are decomposed with a generic symmetric dynamical matrix (the average over the space group
of a random symmetric matrix): its degenerate sets have the sizes of the physically irreducible
representations, and the span of the modes of each irrep, closed under the group, must be one
such isotypic part with "Degeneracy" and "Total number of modes" as reported. Further: the sum
rule over the star, the invariants of the symmetry modes, and spglib on the printed supercell
displaced along the printed modes (the isotropy subgroup the choice rule picks on the tables),
with the octahedral tilts of SrTiO3 built here: at R I4/mcm, and with the parent's threefold
rotation (a,a,0) Imma and (a,a,a) R-3c; at M the in-phase tilt P4/mbm; the irreps holding the
tilts print their standard labels, R4+ and M3+.

A k line that the tables do not cover yet ("k vector not in data base") is reported as SKIPPED
with its reason; the zone centre of the same structures runs as a control of the method.
"""
import itertools
import math
import os
import subprocess
import sys
import tempfile
import unittest
from fractions import Fraction

import numpy as np
import spglib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, HERE)
from check_mode_tables import Tables, text  # noqa: E402
import test_vibrex_examples as base  # noqa: E402  (report parser, spglib helper)

BIN = base.BIN
EXAMPLES = base.EXAMPLES
DATA = os.environ.get("VIBREX_DATA", base.DATA)
NOT_COVERED = "Error:  k vector not in data base"

F = Fraction
HALF = F(1, 2)
F_CENTRING = [(0, 0, 0), (0, HALF, HALF), (HALF, 0, HALF), (HALF, HALF, 0)]

# The crystals, conventional cells in the settings the inputs name: atoms (name, fractional
# position) of one conventional cell, centring translations, the k vectors of the labels used
# (conventional reciprocal coordinates: one star member each).
CRYSTALS = {
    "srtio3_xmr.in": {
        "isg": 221, "a": 3.905,
        "atoms": [("Sr", (HALF, HALF, HALF)), ("Ti", (0, 0, 0)),
                  ("O", (HALF, 0, 0)), ("O", (0, HALF, 0)), ("O", (0, 0, HALF))],
        "centring": [(0, 0, 0)],
        "k": {"GM": (0, 0, 0), "X": (0, HALF, 0), "M": (HALF, HALF, 0), "R": (HALF, HALF, HALF),
              "DT 1/4": (0, F(1, 4), 0)},
    },
    "diamond_x.in": {
        "isg": 227, "a": 3.5667,
        # origin choice 2: 8a at 1/8,1/8,1/8 and 7/8,3/8,3/8
        "atoms": [("C", (F(1, 8), F(1, 8), F(1, 8))), ("C", (F(7, 8), F(3, 8), F(3, 8)))],
        "centring": F_CENTRING,
        "k": {"GM": (0, 0, 0), "X": (0, 1, 0)},
    },
    "nacl_x.in": {
        "isg": 225, "a": 5.640,
        "atoms": [("Na", (0, 0, 0)), ("Cl", (HALF, HALF, HALF))],
        "centring": F_CENTRING,
        "k": {"GM": (0, 0, 0), "X": (0, 1, 0)},
    },
}

SG_I4MCM, SG_IMMA, SG_R3C, SG_P4MBM = 140, 74, 167, 127


def run_k_line(name, k_line):
    """vibrex on the structure of an example with the single k line given."""
    with open(os.path.join(EXAMPLES, name)) as f:
        lines = f.read().splitlines()
    ntypes = int(lines[3].split()[0])
    inp = "\n".join(lines[:4 + ntypes] + ["1", k_line]) + "\n"
    with tempfile.TemporaryDirectory() as tmp:
        p = subprocess.run([BIN], input=inp, capture_output=True, text=True, cwd=tmp,
                           env=dict(os.environ, XTALDIR=DATA + "/"), timeout=300)
    return p.returncode, p.stdout, p.stderr


def example_k_lines(name):
    with open(os.path.join(EXAMPLES, name)) as f:
        lines = f.read().splitlines()
    ntypes = int(lines[3].split()[0])
    nk = int(lines[4 + ntypes].split()[0])
    return [" ".join(l.split()) for l in lines[5 + ntypes:5 + ntypes + nk]]


def printed_k(out):
    for line in out.splitlines():
        if line.startswith("k vector "):
            inside = line[line.index("(") + 1:line.index(")")]
            return tuple(F(x) for x in inside.split(","))
    raise AssertionError("no k-vector line")


def lcm_denominator(ks):
    m = 1
    for k in ks:
        for x in k:
            m = m * F(x).denominator // math.gcd(m, F(x).denominator)
    return m


class Crystal:
    """The conventional cell, its spglib operations, a supercell of m x m x m conventional
    cells, the action of the operations on its displacements and the star of k."""

    def __init__(self, structure, k, m):
        self.structure = structure
        self.a = structure["a"]
        self.A = self.a * np.eye(3)  # conventional lattice vectors by columns (cubic)
        cell = [(n, tuple((F(x) + F(c)) % 1 for x, c in zip(p, cen)))
                for n, p in structure["atoms"] for cen in structure["centring"]]
        self.cell_atoms = cell
        names = sorted({n for n, _ in cell})
        sym = spglib.get_symmetry((self.A.T, np.array([[float(x) for x in p] for _, p in cell]),
                                   [names.index(n) for n, _ in cell]), symprec=1e-5)
        self.rot = np.array(sym["rotations"])
        self.trans = np.array(sym["translations"])
        self.m = m
        frac, nm = [], []
        for n_ in itertools.product(range(m), repeat=3):
            for n, p in cell:
                frac.append(np.array([float(x) for x in p]) + np.array(n_))
                nm.append(n)
        self.frac = np.array(frac)  # conventional fractional coordinates, 0 .. m
        self.names = nm
        self.cart = self.frac @ self.A.T
        self.N = len(nm)
        self.index = {self._key(x): i for i, x in enumerate(self.frac)}
        assert len(self.index) == self.N
        # parent translations modulo the supercell: conventional ones and the centrings
        self.translations = [np.array(n_, float) + np.array([float(x) for x in c])
                             for n_ in itertools.product(range(m), repeat=3)
                             for c in structure["centring"]]
        self.perm_rot = [self._action(W, w) for W, w in zip(self.rot, self.trans)]
        self.perm_tr = [self._action(np.eye(3, dtype=int), t) for t in self.translations]
        # sublattices: atoms related by parent translations
        self.sub = {}
        for i in range(self.N):
            key = min(tuple(np.round(((self.frac[i] - t) % 1.0) * 48).astype(int) % 48)
                      for t in self.translations)
            self.sub.setdefault(key, []).append(i)
        self.n_prim = len(self.sub)
        self.star = self._star(k)

    def _key(self, x):
        return tuple(np.round((np.asarray(x) % self.m) * 48).astype(int) % (48 * self.m))

    def _action(self, W, w):
        perm = np.array([self.index[self._key(W @ x + w)] for x in self.frac])
        R = self.A @ W @ np.linalg.inv(self.A)
        return perm, R

    def _star(self, k):
        k = np.array([float(x) for x in k])
        gens = [np.eye(3)[i] for i in range(3)] + [np.array([float(x) for x in c])
                                                   for c in self.structure["centring"]]
        seen = {}
        for W in self.rot:
            for s in (1, -1):
                kk = s * k @ np.linalg.inv(W)
                key = tuple(int(round((kk @ g) * 96)) % 96 for g in gens)
                seen.setdefault(key, kk)
        return list(seen.values())

    def same_k(self, k1, k2):
        gens = [np.eye(3)[i] for i in range(3)] + [np.array([float(x) for x in c])
                                                   for c in self.structure["centring"]]
        return all(abs(((np.array(k1, float) - np.array(k2, float)) @ g + 0.5) % 1 - 0.5) < 1e-9
                   for g in gens)

    @staticmethod
    def apply(action, V):
        """The displacements V (3N x r) carried by an operation."""
        perm, R = action
        Vr = V.reshape(len(perm), 3, -1)
        out = np.empty_like(Vr)
        out[perm] = np.einsum("ab,nbr->nar", R, Vr)
        return out.reshape(V.shape)

    def star_projector(self):
        """The orthogonal projector onto the displacements whose Bloch vectors lie in the
        stars of k and -k."""
        P = np.zeros((3 * self.N, 3 * self.N))
        for idx in self.sub.values():
            X = self.frac[idx]
            C = np.zeros((len(idx), len(idx)))
            for kk in self.star:
                ph = 2 * np.pi * (X @ kk)
                C += np.cos(ph[:, None] - ph[None, :])
            C /= len(idx)
            for a in range(3):
                P[np.ix_(3 * np.array(idx) + a, 3 * np.array(idx) + a)] = C
        return P

    def invariant_span(self, V):
        """Orthonormal basis of the smallest subspace holding V that every operation keeps:
        closed under generators (operations whose rotations generate the point group, and the
        translations by the conventional axes and the centrings)."""
        acts = [self.perm_rot[i] for i in self._rotation_generators()]
        acts += [self._action(np.eye(3, dtype=int), np.array(t, float))
                 for t in list(np.eye(3)) + [[float(x) for x in c] for c in self.structure["centring"][1:]]]
        B = orth(V)
        while True:
            W = orth(np.hstack([B] + [self.apply(g, B) for g in acts]))
            if W.shape[1] == B.shape[1]:
                return W
            B = W

    def _rotation_generators(self):
        def closure(mats):
            group = {tuple(np.eye(3, dtype=int).ravel())}
            frontier = list(group)
            while frontier:
                new = []
                for g in frontier:
                    for h in mats:
                        p = tuple((np.array(g).reshape(3, 3) @ h).ravel())
                        if p not in group:
                            group.add(p)
                            new.append(p)
                frontier = new
            return group

        chosen, group = [], {tuple(np.eye(3, dtype=int).ravel())}
        for i, W in enumerate(self.rot):
            if tuple(W.ravel()) not in group:
                chosen.append(i)
                group = closure([self.rot[c] for c in chosen])
        return chosen

    def generic_spectrum(self, B, rng):
        """Eigenvalues of the group average of a random symmetric matrix on the invariant
        subspace with orthonormal basis B: first over the translations, then over the
        operations (coset representatives of the translations, each coset equally often)."""
        n = B.shape[1]
        A = rng.normal(size=(n, n))
        A = A + A.T
        AT = np.zeros_like(A)
        for g in self.perm_tr:
            r = B.T @ self.apply(g, B)
            AT += r @ A @ r.T
        AT /= len(self.perm_tr)
        Phi = np.zeros_like(A)
        for g in self.perm_rot:
            r = B.T @ self.apply(g, B)
            assert np.allclose(r @ r.T, np.eye(n), atol=1e-8), "subspace not invariant"
            Phi += r @ AT @ r.T
        Phi /= len(self.perm_rot)
        return np.linalg.eigvalsh(Phi)


def orth(V, tol=1e-8):
    if V.shape[1] == 0:
        return V
    u, s, _ = np.linalg.svd(V, full_matrices=False)
    return u[:, s > tol * max(1.0, s[0])]


def clusters(eigs):
    """Sizes of the sets of equal eigenvalues."""
    eigs = np.sort(eigs)
    scale = max(1.0, np.abs(eigs).max())
    sizes, run = [], 1
    for x, y in zip(eigs, eigs[1:]):
        if y - x > 1e-7 * scale:
            sizes.append(run)
            run = 1
        else:
            run += 1
    sizes.append(run)
    return sorted(sizes)


def kvec_index(t, isg, label):
    L = int(t.s["SG_BRAVAIS"][isg - 1])
    for j in range(1, int(t.lit["KVEC_COUNT"][L - 1]) + 1):
        if text(t.lit["KVEC_LABEL"][j - 1, L - 1]).strip() == label:
            return j
    raise AssertionError(label)


def chosen_isotropy_sg(t, isg, j, little_label):
    """ISOTROPY_SG of the entry the choice rule picks for the little irrep so labelled at k
    index j (a k vector without parameters)."""
    return base.chosen_isotropy_sg(t, isg, little_label, j)


def embed(cr, b):
    """The printed supercell's atoms as a map from the crystal's supercell atoms, or None when
    the printed superlattice does not divide the crystal's supercell."""
    L = b["lattice"].T  # superlattice vectors by columns
    Linv = np.linalg.inv(L)
    big = Linv @ (cr.m * cr.A)
    if not np.allclose(big, np.round(big), atol=1e-3):
        return None
    idx = []
    for x, n in zip(cr.cart, cr.names):
        c = (Linv @ (x[:, None] - b["pos"].T)).T
        hit = [p for p in range(len(b["names"]))
               if np.allclose(c[p], np.round(c[p]), atol=1e-3) and b["names"][p] == n]
        assert len(hit) == 1, (n, x, hit)
        idx.append(hit[0])
    return np.array(idx)


def tilt(pos, names, a, axis, phase_axes):
    """Rigid rotation of the TiO6 octahedra about an axis, the octahedron at Ti n turning with
    the sign (-1)^(sum of n over the phase axes): the displacements of the printed atoms."""
    u = np.zeros((len(names), 3))
    e = np.eye(3)[axis]
    for i, (x, n) in enumerate(zip(pos, names)):
        if n != "O":
            continue
        f = x / a
        for b in range(3):
            n0 = f - 0.5 * np.eye(3)[b]
            if np.allclose(n0, np.round(n0), atol=1e-3):
                n0 = np.round(n0).astype(int)
                s = (-1) ** int(sum(n0[p] for p in phase_axes))
                u[i] = s * np.cross(e, 0.5 * np.eye(3)[b])
    return u / np.abs(u).max()


def periodic(b, a, phase_axes):
    L = np.round(b["lattice"] / a).astype(int)
    return all(sum(v[p] for p in phase_axes) % 2 == 0 for v in L)


def rotated_field(b, u, C):
    """The displacement field u carried by the rotation C about the origin."""
    L = b["lattice"].T
    Linv = np.linalg.inv(L)
    out = np.zeros_like(u)
    for i, x in enumerate(b["pos"]):
        y = C @ x
        hit = [j for j in range(len(b["pos"]))
               if np.allclose(Linv @ (y - b["pos"][j]), np.round(Linv @ (y - b["pos"][j])),
                              atol=1e-3)]
        assert len(hit) == 1, "the superlattice is not kept by the threefold rotation"
        out[hit[0]] = C @ u[i]
    return out


def in_span(modes, u):
    M = np.array([m.ravel() for m, _ in modes])
    c, *_ = np.linalg.lstsq(M.T, u.ravel(), rcond=None)
    return np.linalg.norm(M.T @ c - u.ravel()) < 1e-3 * np.linalg.norm(u), (M.T @ c).reshape(u.shape)


class VibrexZoneBoundary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tables = Tables(DATA)
        cls.runs = {}
        cls.skipped = []
        for name in CRYSTALS:
            for k_line in ["GM"] + example_k_lines(name):
                rc, out, err = run_k_line(name, k_line)
                if rc != 0 and NOT_COVERED in err:
                    cls.skipped.append((name, k_line))
                    print("SKIPPED %s, k line %s: the tables hold no irreps there yet (%s)"
                          % (name, k_line, NOT_COVERED.strip()), file=sys.stderr)
                    continue
                assert rc == 0, (name, k_line, rc, err, out[-800:])
                cls.runs[(name, k_line)] = (out, base.parse_report(out))

    def cases(self):
        for (name, k_line), (out, blocks) in sorted(self.runs.items()):
            yield name, k_line, out, blocks
        for name, k_line in self.skipped:
            with self.subTest(name=name, k=k_line):
                self.skipTest("%s at %s: %s" % (name, k_line, NOT_COVERED.strip()))

    def crystal(self, name, k_line):
        structure = CRYSTALS[name]
        k = structure["k"][k_line]
        return Crystal(structure, k, lcm_denominator([k]) if any(k) else 1), k

    def test_examples_name_their_k_lines(self):
        for name in CRYSTALS:
            with self.subTest(name):
                self.assertTrue(set(example_k_lines(name)) <= set(CRYSTALS[name]["k"]))

    def test_degeneracies_and_mode_counts(self):
        rng = np.random.default_rng(20261210)
        for name, k_line, out, blocks in self.cases():
            with self.subTest(name=name, k=k_line):
                cr, k = self.crystal(name, k_line)
                self.assertTrue(any(cr.same_k(printed_k(out), s) for s in cr.star),
                                "printed k %s not in the star of %s" % (printed_k(out), k))
                # the sum rule: 3N modes for each vector of the stars of k and -k
                P = cr.star_projector()
                w, v = np.linalg.eigh(P)
                S = v[:, w > 0.5]
                self.assertEqual(S.shape[1], 3 * cr.n_prim * len(cr.star))
                self.assertEqual(sum(b["total"] for b in blocks), S.shape[1])
                # the reference decomposition on the whole star space
                expected = clusters(cr.generic_spectrum(S, rng))
                reported = sorted(itertools.chain.from_iterable(
                    [b["dim"]] * (b["total"] // b["dim"]) for b in blocks))
                self.assertEqual(reported, expected)
                # each irrep: its modes lie in the star space and span, with the group, one
                # isotypic part of "Total number of modes" in sets of "Degeneracy"
                spans = []
                for b in blocks:
                    with self.subTest(irrep=b["label"]):
                        idx = embed(cr, b)
                        self.assertIsNotNone(idx, "superlattice does not divide the supercell")
                        V = np.array([m[idx].ravel() for m, _ in b["modes"]]).T
                        np.testing.assert_allclose(P @ V, V, atol=1e-4)
                        B = cr.invariant_span(V)
                        self.assertEqual(B.shape[1], b["total"])
                        self.assertEqual(b["total"] % b["dim"], 0)
                        self.assertEqual(clusters(cr.generic_spectrum(B, rng)),
                                         [b["dim"]] * (b["total"] // b["dim"]))
                        spans.append(B)
                for x, y in itertools.combinations(range(len(spans)), 2):
                    self.assertLess(np.abs(spans[x].T @ spans[y]).max(), 1e-6,
                                    (blocks[x]["label"], blocks[y]["label"]))

    def test_supercells_and_mode_invariants(self):
        for name, k_line, out, blocks in self.cases():
            structure = CRYSTALS[name]
            ncen = len(structure["centring"])
            vprim = structure["a"] ** 3 / ncen
            order = [n for n, _ in structure["atoms"]]
            order = list(dict.fromkeys(order))
            for b in blocks:
                with self.subTest(name=name, k=k_line, irrep=b["label"]):
                    cells = round(abs(np.linalg.det(b["lattice"])) / vprim)
                    # every printed atom is an atom of the crystal, by name
                    frac = b["pos"] / structure["a"]
                    for f, n in zip(frac, b["names"]):
                        self.assertTrue(any(
                            nn == n and np.allclose((f - np.array([float(x) for x in p])
                                                     - np.array([float(x) for x in c]) + 0.5) % 1,
                                                    0.5, atol=1e-4)
                            for nn, p in structure["atoms"] for c in structure["centring"]), (n, f))
                    # types in input order, each its orbit in the primitive cell times |det S|
                    idx = [order.index(x) for x in b["names"]]
                    self.assertEqual(idx, sorted(idx))
                    self.assertEqual([idx.count(t) for t in range(len(order))],
                                     [sum(1 for n, _ in structure["atoms"] if n == t) * cells
                                      for t in order])
                    M = np.array([m.ravel() for m, _ in b["modes"]])
                    self.assertEqual(np.linalg.matrix_rank(M, tol=1e-3), len(M))
                    self.assertEqual(len(b["modes"]) * b["dim"], b["total"])
                    for mode, moved in b["modes"]:
                        self.assertEqual(len({b["names"][a] for a in moved}), 1)
                        nz = np.abs(mode) > base.ZERO
                        self.assertEqual(sorted(set(np.nonzero(nz.any(axis=1))[0])),
                                         sorted(moved))
                        self.assertAlmostEqual(np.abs(mode).max(), 1.0, places=5)
                        self.assertGreaterEqual(2 * int((mode[nz] > 0).sum()), int(nz.sum()))
            for x, y in itertools.combinations(blocks, 2):
                if x["lattice"].shape == y["lattice"].shape and np.allclose(x["lattice"], y["lattice"]) \
                        and np.allclose(x["pos"], y["pos"]):
                    with self.subTest(name=name, k=k_line, pair=(x["label"], y["label"])):
                        A = np.array([m.ravel() for m, _ in x["modes"]])
                        B = np.array([m.ravel() for m, _ in y["modes"]])
                        self.assertLess(np.abs(A @ B.T).max(), 1e-3)

    def test_isotropy_subgroups(self):
        rng = np.random.default_rng(7)
        for name, k_line, out, blocks in self.cases():
            isg = CRYSTALS[name]["isg"]
            j = kvec_index(self.tables, isg, k_line.split()[0])
            for b in blocks:
                with self.subTest(name=name, k=k_line, irrep=b["label"]):
                    self.assertEqual(base.spglib_number(b["lattice"], b["pos"], b["names"]), isg)
                    if len(b["modes"]) == b["mode_trans"] or " " in k_line:
                        continue  # a translation keeps the group; lines have no table entry
                    M = np.array([m for m, _ in b["modes"]])
                    u = np.tensordot(rng.uniform(0.5, 1.5, len(M)) * rng.choice([-1, 1], len(M)),
                                     M, axes=1)
                    u *= 0.05 / np.abs(u).max()
                    self.assertEqual(base.spglib_number(b["lattice"], b["pos"] + u, b["names"]),
                                     chosen_isotropy_sg(self.tables, isg, j, b["label"]))

    def test_refused_k_lines(self):
        # DT 1/65 needs 65 cells, refused at the k line whatever the tables hold; DT 1/2 is the
        # special point X, refused once the tables cover DT.
        k_header = "k vector "
        rc, out, err = run_k_line("srtio3_xmr.in", "DT 1/65")
        self.assertEqual((rc, err), (1, " STOP Error:  k vector needs a superlattice of more than 64 cells, on line: "
                                        "DT 1/65\n"))
        self.assertNotIn(k_header, out)
        rc, out, err = run_k_line("srtio3_xmr.in", "DT 1/2")
        self.assertNotIn(k_header, out)
        if NOT_COVERED in err:
            print("SKIPPED srtio3_xmr.in, k line DT 1/2: " + NOT_COVERED.strip(), file=sys.stderr)
            self.skipTest("DT 1/2: " + NOT_COVERED.strip())
        self.assertEqual((rc, err), (1, " STOP Error:  k vector parameters give a special point: write it as X, on "
                                        "line: DT 1/2\n"))

    def tilt_block(self, k_line, phase_sets):
        """The block of SrTiO3 at k_line whose modes hold an octahedral tilt, with that tilt."""
        a = CRYSTALS["srtio3_xmr.in"]["a"]
        found = []
        for b in self.runs[("srtio3_xmr.in", k_line)][1]:
            for axis, phases in phase_sets:
                if not periodic(b, a, phases):
                    continue
                t = tilt(b["pos"], b["names"], a, axis, phases)
                ok, u = in_span(b["modes"], t)
                if ok:
                    found.append((b, u))
        self.assertEqual(len(found), 1, [b["label"] for b, _ in found])
        return found[0]

    def test_srtio3_tilts(self):
        isg = 221
        eps = 0.05
        C3 = np.array([[0, 0, 1], [1, 0, 0], [0, 1, 0]], float)
        cases = [("R", [(c, (0, 1, 2)) for c in range(3)]),
                 ("M", [(c, tuple(p for p in range(3) if p != c)) for c in range(3)])]
        for k_line, phase_sets in cases:
            with self.subTest(k=k_line):
                if ("srtio3_xmr.in", k_line) not in self.runs:
                    self.skipTest("SrTiO3 at %s: %s" % (k_line, NOT_COVERED.strip()))
                b, u = self.tilt_block(k_line, phase_sets)
                j = kvec_index(self.tables, isg, k_line)
                group = base.spglib_number(b["lattice"], b["pos"] + eps * u, b["names"])
                self.assertEqual(group, SG_I4MCM if k_line == "R" else SG_P4MBM)
                self.assertEqual(chosen_isotropy_sg(self.tables, isg, j, b["label"]), group)
                # The standard names of the tilts (Ti at the origin): R4+ and M3+.
                self.assertEqual(b["label"], "R4+" if k_line == "R" else "M3+")
                if k_line == "R":
                    u2 = rotated_field(b, u, C3)
                    u3 = rotated_field(b, u2, C3)
                    self.assertEqual(base.spglib_number(b["lattice"], b["pos"] + eps * (u + u2),
                                                        b["names"]), SG_IMMA)
                    self.assertEqual(base.spglib_number(b["lattice"],
                                                        b["pos"] + eps * (u + u2 + u3),
                                                        b["names"]), SG_R3C)


if __name__ == "__main__":
    unittest.main()
