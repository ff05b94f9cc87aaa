"""cellsieve's decisions on the lattice do not follow the rounding of its last digits.

(a) A table of rounded lattices: the examples with one length written with its last digits off,
    or with the lattice given as Cartesian vectors in a rotated frame printed to ten digits, give
    the summary of the example as written (the structure in its exact form); so does every
    example given as Cartesian vectors in a random orientation, printed to ten digits.
(b) Generated structures over all crystal systems, written as rotated (and left-handed) Cartesian
    vectors to 17 and to 10 digits, give identical summaries whose first row is spglib's group;
    the same for cells doubled along one vector, for lattices strained by far less than SMIN
    (1e-9), for a strain within SMAX, and for structures written in a random cell of their
    primitive lattice (exact and strained within SMAX).
    This is a fixed small sample of tools/check_cellsieve_rounding.py; its full run is
    `tools/check_cellsieve_rounding.py --count 200`.

The cellsieve binary is taken from SGL_BIN_DIR (set by CTest), else build/plain.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import check_cellsieve_rounding as rounding  # noqa: E402

EXAMPLES = os.path.join(rounding.ROOT, "examples", "cellsieve")

ZNO_VECTORS = ["-2.497734022 -0.2569482983 2.062814215",
               "2.862164449 -1.35038069 0.7378257377",
               "1.47729919 4.408566788 2.337910096"]
SPINEL_VECTORS = ["-1.700288897 -7.002308538 3.655556428",
                  "-6.567638371 3.330780072 3.325421828",
                  "-4.388797545 -2.271558769 -6.392564186"]

# (example, its line 6 replaced by these lines, line 5 (the form) replaced by this, first group)
ROUNDED = [
    ("zno.in", ["3.249600 3.24959999984 5.204200 90.000000 90.000000 120.000000"], None, 186),
    ("quartz.in", ["4.913400 4.91339999975 5.405200 90.000000 90.000000 120.000000"], None, 154),
    ("zno.in", ZNO_VECTORS, "1", 186),
    ("spinel.in", SPINEL_VECTORS, "1", 227),
]


def example(name):
    with open(os.path.join(EXAMPLES, name)) as f:
        return f.read()


class RoundedLattices(unittest.TestCase):
    def test_rounded_examples_give_the_summary_of_the_exact_example(self):
        for name, lattice, form, first in ROUNDED:
            with self.subTest(example=name, lattice=lattice[0]):
                lines = example(name).split("\n")
                rc, exact = rounding.run(rounding.DEFAULT_BIN, "\n".join(lines))
                self.assertEqual(rc, 0)
                if form is not None:
                    lines[4] = form
                lines[5:6] = lattice
                rc, rows = rounding.run(rounding.DEFAULT_BIN, "\n".join(lines))
                self.assertEqual(rc, 0)
                self.assertEqual(rows, exact)
                self.assertEqual(int(rows[0][:3]), first)

    def test_examples_as_rotated_vectors_at_ten_digits(self):
        rng = rounding.np.random.default_rng(45)
        for name in sorted(os.listdir(EXAMPLES)):
            lines = example(name).split("\n")
            if lines[4].strip() != "2":
                continue
            rc, exact = rounding.run(rounding.DEFAULT_BIN, "\n".join(lines))
            vectors = rounding.lattice_from([float(v) for v in lines[5].split()]) @ rounding.random_rotation(rng).T
            lines[4:6] = ["1"] + [" ".join("{:.10g}".format(x) for x in row) for row in vectors]
            with self.subTest(example=name):
                self.assertEqual(rounding.run(rounding.DEFAULT_BIN, "\n".join(lines)), (rc, exact))

    def check_sample(self, count, seed, strain=0.0, supercell=False, other=False):
        for item in rounding.sample(count, seed, strain, supercell, other):
            with self.subTest(structure=item[0]):
                self.assertEqual(rounding.check(rounding.DEFAULT_BIN, item), [])

    def test_generated_structures_over_all_crystal_systems(self):
        self.check_sample(14, 45)  # two of each crystal system, every fourth left-handed

    def test_generated_supercells(self):
        self.check_sample(7, 48, supercell=True)  # the search must find the halving translation

    def test_generated_lattices_strained_far_below_smin(self):
        self.check_sample(7, 46, strain=1e-9)

    def test_generated_lattices_strained_within_smax(self):
        self.check_sample(7, 47, strain=5e-4)

    def test_generated_structures_in_other_cells(self):
        # Each in a random cell of its primitive lattice, its symmetry off the input's axes.
        self.check_sample(14, 49, other=True)
        self.check_sample(7, 50, strain=5e-4, other=True)


if __name__ == "__main__":
    unittest.main()
