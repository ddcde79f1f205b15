#!/usr/bin/env python3
"""Checks that no call's result depends on the order in which the compiler
evaluates its arguments (or an operator's operands): fails on a call or
operator where one argument changes an object that another one changes or
reads (two draws from one generator, Fill(v) beside v.size()).

Builds the checker (scripts/argument-order/argument_order.cpp, on clang's
libraries from Debian's packages, installed when missing), runs it on its
fixture (scripts/argument-order/fixture.cpp: every line marked "reported" and
no other is reported), then configures a build of everything (libraries,
tests, fuzz targets, examples, benchmarks) for its compile_commands.json and
checks every translation unit, reporting code in the repository's own files
once each.

Exit status 1 on any finding, a fixture mismatch or a translation unit that
does not compile; 0 otherwise.

Usage: scripts/check-argument-order.py [-j N] [SOURCE...]
  SOURCE...  check only these translation units
"""

import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "scripts", "argument-order", "argument_order.cpp")
FIXTURE = os.path.join(ROOT, "scripts", "argument-order", "fixture.cpp")
WORK = os.path.join(ROOT, "build", "argument-order")


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def output(command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout.strip()


def clang_major():
    if shutil.which("clang++") is None:
        run([os.path.join(ROOT, "scripts", "deps.sh"), "clang"])
    return output(["clang++", "-dumpversion"]).split(".")[0]


def build_checker(major):
    """The checker binary, rebuilt when its source or the libraries changed."""
    run([os.path.join(ROOT, "scripts", "deps.sh"), f"llvm-{major}-dev", f"libclang-{major}-dev",
         f"libclang-cpp{major}-dev"])
    config = f"llvm-config-{major}"
    cxxflags = output([config, "--cxxflags"]).split()
    libdir = output([config, "--libdir"])
    version = output([config, "--version"])
    launcher = ["ccache"] if shutil.which("ccache") else []
    command = (launcher + ["clang++"] + cxxflags + ["-std=c++17", "-O1", "-fno-rtti", "-pthread", SOURCE, "-L" + libdir, "-lclang-cpp", f"-lLLVM-{major}", "-Wl,-rpath," + libdir])
    binary = os.path.join(WORK, "argument-order")
    stamp = binary + ".command"
    key = " ".join(command) + "\n" + version
    fresh = (os.path.exists(binary) and os.path.exists(stamp) and open(stamp).read() == key
             and os.path.getmtime(binary) >= os.path.getmtime(SOURCE))
    if not fresh:
        os.makedirs(WORK, exist_ok=True)
        print("building the argument order checker", file=sys.stderr, flush=True)
        run(command + ["-o", binary])
        with open(stamp, "w") as f:
            f.write(key)
    resource_dir = os.path.join(libdir, "clang", version)
    return binary, resource_dir


def self_test(binary, resource_dir):
    """Runs the checker on the fixture; returns the mismatches."""
    folder = os.path.dirname(FIXTURE)
    name = os.path.basename(FIXTURE)
    result = subprocess.run([binary, "--root", folder, "--resource-dir", resource_dir, "--file", name],
                            cwd=folder, capture_output=True, text=True)
    expected = {}
    with open(FIXTURE) as f:
        for number, line in enumerate(f, 1):
            m = re.search(r"// reported: (.*)$", line)
            if m:
                expected[number] = m.group(1).strip()
    found = {}
    for line in result.stdout.splitlines():
        m = re.match(re.escape(name) + r":(\d+):\d+: (.*)$", line)
        if m:
            found[int(m.group(1))] = m.group(2)
    errors = []
    if "does not compile" in result.stderr:
        errors.append(result.stderr.strip())
    for number, text in sorted(expected.items()):
        if number not in found:
            errors.append(f"{name}:{number}: not reported (expected: {text})")
        elif text not in found[number]:
            errors.append(f"{name}:{number}: reported as '{found[number]}', expected '{text}'")
    for number, text in sorted(found.items()):
        if number not in expected:
            errors.append(f"{name}:{number}: reported but marked good: {text}")
    return errors


def configure():
    """A build folder of every target, for its compile_commands.json."""
    tree = os.path.join(WORK, "tree")
    run(["cmake", "-S", ROOT, "-B", tree, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
         "-DCMAKE_C_COMPILER=clang", "-DCMAKE_CXX_COMPILER=clang++", "-DVASKERIN_FUZZ=ON",
         "-DVASKERIN_TESTS=ON", "-DVASKERIN_EXAMPLES=ON", "-DVASKERIN_BENCH=ON"],
        stdout=subprocess.DEVNULL)
    return tree


def main(argv):
    jobs = os.cpu_count() or 1
    sources = []
    args = iter(argv)
    for a in args:
        if a == "-j":
            jobs = int(next(args))
        elif a.startswith("-"):
            print(__doc__, file=sys.stderr)
            return 2
        else:
            sources.append(os.path.abspath(a))
    binary, resource_dir = build_checker(clang_major())
    errors = self_test(binary, resource_dir)
    if errors:
        print("argument order check: the fixture is not reported as marked:", file=sys.stderr)
        for e in errors:
            print("  " + e, file=sys.stderr)
        return 1
    tree = configure()
    result = subprocess.run([binary, "--root", ROOT, "--resource-dir", resource_dir,
                             "--work", os.path.join(WORK, "pch"), "-j", str(jobs), tree] + sources,
                            stdout=subprocess.PIPE, text=True)
    if result.returncode not in (0, 1):
        print(result.stdout, end="")
        print("argument order check: not every translation unit was checked", file=sys.stderr)
        return 1
    print(result.stdout, end="")
    if result.returncode != 0 or result.stdout.strip():
        print("argument order check failed: take each changing call into a local first (or use braces, "
              "which are sequenced), then pass the locals", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
