#!/usr/bin/env python3
"""The layering check on small repository trees: each case writes a few folders
(a CMakeLists.txt with its DEPS and one source with its includes) and states
whether the check passes and what it names."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")

TARGET = {"platform": "vkplatform", "geometry": "vk_geometry", "contour": "vk_contour", "model": "vk_model",
          "modeller/objects": "vk_modeller_objects", "mesh": "vk_mesh", "mesh/prep": "vk_mesh_prep",
          "fem": "vk_fem", "module": "vk_module"}


def write_tree(root, folders):
    """folders: {folder: (deps, includes)}."""
    for folder, (deps, includes) in folders.items():
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        with open(os.path.join(root, folder, "CMakeLists.txt"), "w") as f:
            if folder == "platform":
                f.write("add_library(vkplatform SHARED x.cpp)\n"
                        "target_link_libraries(vkplatform PUBLIC vk_base Threads::Threads)\n")
            else:
                f.write(f"vk_folder_library({TARGET[folder]} DEPS {' '.join(TARGET[d] for d in deps)}"
                        " LAPACK::LAPACK)  # comment (not a dep)\n")
        with open(os.path.join(root, folder, "Unit.cpp"), "w") as f:
            f.write("".join(f'#include "{i}/Thing.h"\n' for i in includes))
            f.write('// #include "module/Commented.h"\n')


CASES = [
    # name, folders, passes, text expected in the output
    ("downward with deps", {"platform": ([], []), "geometry": (["platform"], ["platform"]),
                            "mesh": (["geometry", "platform"], ["geometry", "platform", "mesh/prep"]),
                            "mesh/prep": (["geometry"], ["geometry"])}, False, "does not list vk_mesh_prep"),
    ("all listed", {"platform": ([], []), "geometry": (["platform"], ["platform"]),
                    "mesh/prep": (["geometry"], ["geometry"]),
                    "mesh": (["geometry", "mesh/prep"], ["geometry", "mesh/prep"])}, True, "no cycle"),
    ("upward include", {"geometry": ([], ["contour"]), "contour": (["geometry"], ["geometry"])},
     False, "upward include geometry -> contour"),
    ("cycle at one level", {"model": (["modeller/objects"], ["modeller/objects"]),
                            "modeller/objects": (["model"], ["model"])},
     False, "include cycle between model, modeller/objects"),
    ("dep of a later folder", {"model": (["module"], []), "module": ([], [])},
     False, "lists vk_module of a later folder"),
    ("unused dep warns", {"geometry": ([], []), "contour": (["geometry"], [])}, True,
     "warning: contour/CMakeLists.txt lists vk_geometry"),
]


class CheckLayers(unittest.TestCase):
    def run_check(self, folders, *flags):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, folders)
            r = subprocess.run([sys.executable, SCRIPT, *flags, root], capture_output=True, text=True)
            return r.returncode, r.stdout

    def test_cases(self):
        for name, folders, passes, text in CASES:
            with self.subTest(name):
                code, out = self.run_check(folders)
                self.assertEqual(code == 0, passes, out)
                self.assertIn(text, out)

    def test_strict_fails_on_unused_dep(self):
        code, out = self.run_check({"geometry": ([], []), "contour": (["geometry"], [])}, "--strict")
        self.assertEqual(code, 1, out)


if __name__ == "__main__":
    unittest.main()
