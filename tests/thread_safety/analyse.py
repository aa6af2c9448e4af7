#!/usr/bin/env python3
"""Runs clang's thread-safety analysis on the sources of a configured build
folder without building them: every compile command whose source lies under
one of the named subfolders (of the build folder, where the unity batches
are, or of the source tree) is run with -fsyntax-only, several at once. The
analysis runs in the compiler's front end, so parsing is enough.

  analyse.py BUILD_FOLDER JOBS SUBFOLDER...

Exits 1, printing the compiler's output, when any file has a finding."""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def syntax_only(command):
    """The compile command with -fsyntax-only in place of its output."""
    args = shlex.split(command)
    kept = []
    skip = False
    for arg in args:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg != "-c":
            kept.append(arg)
    return kept[:1] + ["-fsyntax-only"] + kept[1:]


def main():
    build, jobs, subfolders = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    build = os.path.abspath(build)
    source = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    roots = [os.path.join(top, sub) + os.sep for top in (build, source) for sub in subfolders]
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = [e for e in json.load(f) if any(e["file"].startswith(root) for root in roots)]
    if not entries:
        print(f"no compile commands under {', '.join(subfolders)} in {build}")
        return 1

    def run(entry):
        done = subprocess.run(syntax_only(entry["command"]), cwd=entry["directory"], capture_output=True, text=True)
        return entry["file"], done.returncode, done.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        for name, status, output in pool.map(run, entries):
            if status != 0:
                failed += 1
                print(f"== {os.path.relpath(name, build)}\n{output}")
    print(f"{len(entries)} files analysed, {failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
