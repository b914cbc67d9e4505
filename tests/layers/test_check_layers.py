"""The layer check itself, on a small tree that breaks each rule once."""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, 'check_layers.py')


def check(src):
    return subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)


class LayerCheck(unittest.TestCase):
    def test_an_upward_include_and_a_file_outside_every_layer_fail(self):
        run = check(os.path.join(HERE, 'fixture', 'src'))
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertEqual(run.stdout.splitlines(), [
            'pc/Machine.h:3: pc includes "presenters/terminal/Frame.h" of presenters/terminal, '
            'which it may not (it may: nothing)',
            'stray/Loose.cpp: in no layer of layers.txt',
        ])

    def test_the_programs_own_tree_keeps_its_layers(self):
        run = check(os.path.join(HERE, '..', '..', 'src'))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


if __name__ == '__main__':
    unittest.main()
