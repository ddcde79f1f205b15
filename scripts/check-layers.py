#!/usr/bin/env python3
"""Checks the folder layering of the libraries.

Every library folder has a place in one order, lowest first:

    platform -> geometry -> contour -> modeller/kernel -> modeller/objects, model
      -> mesh/delaunay, mesh/engines, mesh/prep -> mesh/pipeline
      -> mesh, mesh/surface -> fem -> module

A file belongs to the deepest listed folder that holds it (mesh/ZarpMesh2D.h to
mesh, mesh/prep/X.h to mesh/prep). An include of "<folder>/..." from a file of
another folder is an edge between the two folders. The check fails when

  - an edge points to a folder later in the order (an upward include),
  - the folders' edges form a cycle (folders at one level included both ways),
  - a folder includes a folder whose library its CMakeLists.txt does not list
    in DEPS, or lists a library of a later folder in DEPS.

A library listed in DEPS that no file of the folder includes is reported as a
warning (a folder being built up lists what it is about to use); with --strict
it fails too. Libraries from outside the repository (LAPACK::LAPACK,
Threads::Threads) are not checked. Prints every finding with a file that shows
it; exit status 1 on any failure, 0 otherwise.

Usage: scripts/check-layers.py [--strict] [repository root]
"""

import os
import re
import sys

# (folder, level): a folder may include folders of lower level, and folders of
# its own level as long as no cycle forms.
FOLDERS = [
    ("platform", 0),
    ("geometry", 1),
    ("contour", 2),
    ("modeller/kernel", 3),
    ("modeller/objects", 4),
    ("model", 4),
    ("mesh/delaunay", 5),
    ("mesh/engines", 5),
    ("mesh/prep", 5),
    ("mesh/pipeline", 6),
    ("mesh", 7),
    ("mesh/surface", 7),
    ("fem", 8),
    ("module", 9),
]
LEVEL = dict(FOLDERS)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def folder_of(path):
    """The deepest listed folder holding a repository-relative path, or None."""
    best = None
    for folder, _ in FOLDERS:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def cmake_library(root, folder):
    """(target, set of linked target names) of the folder's library, from its
    CMakeLists.txt: vk_folder_library(<name> DEPS ...), else the first
    add_library with its target_link_libraries. (None, empty) when absent."""
    path = os.path.join(root, folder, "CMakeLists.txt")
    if not os.path.exists(path):
        return None, set()
    text = strip_cmake_comments(open(path, encoding="utf-8").read())
    m = re.search(r"vk_folder_library\s*\(([^)]*)\)", text)
    if m:
        words = m.group(1).split()
        deps = set(words[words.index("DEPS") + 1:]) if "DEPS" in words else set()
        return words[0], deps
    m = re.search(r"add_library\s*\(\s*(\S+)", text)
    if not m:
        return None, set()
    target = m.group(1)
    deps = set()
    for link in re.finditer(r"target_link_libraries\s*\(\s*" + re.escape(target) + r"\s+([^)]*)\)", text):
        deps |= {w for w in link.group(1).split() if w not in ("PUBLIC", "PRIVATE", "INTERFACE")}
    return target, deps


def folder_files(root, folder):
    """Source files of the folder, not those of a deeper listed folder."""
    out = []
    base = os.path.join(root, folder)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
            if folder_of(rel) == folder:
                out.append(rel)
    return out


def find_cycles(edges):
    """Strongly connected components of more than one folder (Tarjan)."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return result


def main():
    args = sys.argv[1:]
    strict = "--strict" in args
    args = [a for a in args if a != "--strict"]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    targets = {}  # folder -> library target
    deps = {}     # folder -> linked targets
    for folder, _ in FOLDERS:
        targets[folder], deps[folder] = cmake_library(root, folder)
    folder_by_target = {t: f for f, t in targets.items() if t}

    # folder -> {included folder -> first file that includes it}
    edges = {}
    has_files = {}
    for folder, _ in FOLDERS:
        files = folder_files(root, folder)
        has_files[folder] = bool(files)
        for rel in files:
            text = open(os.path.join(root, rel), encoding="utf-8", errors="replace").read()
            for inc in INCLUDE.findall(text):
                to = folder_of(inc)
                if to is None or to == folder:
                    continue
                edges.setdefault(folder, {}).setdefault(to, f"{rel}: #include \"{inc}\"")

    problems = []
    warnings = []
    for folder, out in sorted(edges.items()):
        for to, where in sorted(out.items()):
            if LEVEL[to] > LEVEL[folder]:
                problems.append(f"upward include {folder} -> {to} ({where})")
    for component in find_cycles({f: set(o) for f, o in edges.items()}):
        shown = [edges[a][b] for a in component for b in component if b in edges.get(a, {})]
        problems.append("include cycle between " + ", ".join(component) + ":\n    " + "\n    ".join(shown))
    for folder, _ in FOLDERS:
        if targets[folder] is None:
            if has_files[folder]:
                problems.append(f"{folder}: has sources but its CMakeLists.txt defines no library")
            continue
        listed = {folder_by_target[t] for t in deps[folder] if t in folder_by_target}
        included = set(edges.get(folder, {}))
        for to in sorted(listed):
            if LEVEL[to] > LEVEL[folder] or to == folder:
                problems.append(f"{folder}/CMakeLists.txt lists {targets[to]} of a later folder in DEPS")
        for to in sorted(included - listed):
            problems.append(f"{folder}/CMakeLists.txt does not list {targets[to]} in DEPS "
                            f"({edges[folder][to]})")
        if has_files[folder]:
            for to in sorted(listed - included):
                (problems if strict else warnings).append(
                    f"{folder}/CMakeLists.txt lists {targets[to]} but no file of {folder}/ includes {to}/")

    for w in warnings:
        print("check-layers: warning: " + w)
    for p in problems:
        print("check-layers: " + p)
    if problems:
        return 1
    print(f"check-layers: {sum(len(o) for o in edges.values())} folder edges, all downward, "
          "no cycle, every included folder listed in DEPS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
