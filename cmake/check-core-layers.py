#!/usr/bin/env python3
"""Fails when a file of the portable core includes a header of a higher core
folder. The folders, lowest first; a folder may include its own headers and
those of the folders before it."""
import pathlib
import re
import sys

LAYERS = ["model", "settings", "metadata", "map", "tracks", "thumbnails", "photos", "tiles", "link", "viewer"]


def main(core: pathlib.Path) -> int:
    rank = {name: i for i, name in enumerate(LAYERS)}
    wrong = []
    for path in sorted(core.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(core).parts[0]
        if folder not in rank:
            wrong.append(f"{path}: folder {folder} is not in the layer list")
            continue
        for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([^"/]+)/[^"]+"', line)
            if m and m.group(1) in rank and rank[m.group(1)] > rank[folder]:
                wrong.append(f"{path}:{n}: {folder}/ includes {m.group(1)}/, a higher layer")
    for w in wrong:
        print(w, file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
