#!/usr/bin/env python3
"""deliverables_apart: every header and resource file that a deliverable's sources name is found
in the deliverable's own folder (or its own build folder, for generated drawings), in common/,
include/ or platform/; never only in another deliverable's folder. The libraries of common/ name
only what common/, include/ or platform/ hold.

    deliverables_apart.py --root SRC --allow DIR... --unit NAME=SRC_DIR[=BUILD_DIR]...

Quoted #include names in .c/.cpp/.h/.rc files are checked, and the file of each resource
statement ("ID TYPE "file"") in .rc files. Names in <angle brackets> are the system's."""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# "ID TYPE [flags] "file"" alone on its line: a resource taken from a file. Statements with a
# text (captions, controls, string table entries) have commas or fewer words.
RESOURCE = re.compile(r'^\s*\w+\s+\w+(?:\s+(?:DISCARDABLE|MOVEABLE|FIXED|PURE|IMPURE|PRELOAD|'
                      r'LOADONCALL))*\s+"([^"]+)"\s*$')
SOURCES = ('.c', '.cpp', '.h', '.rc')


def files_under(folder):
    for base, dirs, names in os.walk(folder):
        dirs.sort()
        for n in sorted(names):
            yield os.path.join(base, n)


def index(folders):
    """Every file under the folders, by its name; a name with a folder part is matched against
    the end of the path."""
    found = {}
    for f in folders:
        if os.path.isdir(f):
            for path in files_under(f):
                found.setdefault(os.path.basename(path), []).append(os.path.normpath(path))
    return found


def lookup(found, name):
    tail = os.path.normpath(name)
    return [p for p in found.get(os.path.basename(tail), []) if p.endswith(os.sep + tail)]


def named(path):
    """(line number, name) of every header and resource file the source names"""
    with open(path, encoding='latin-1') as f:
        for no, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m and path.endswith('.rc'):
                m = RESOURCE.match(line)
            if m:
                yield no, m.group(1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root', required=True)
    ap.add_argument('--allow', nargs='+', required=True,
                    help='folders every unit may take from (common, include, platform)')
    ap.add_argument('--unit', nargs='+', required=True,
                    help='NAME=SOURCE_DIR[=BUILD_DIR]: a deliverable, or common/ with no name')
    a = ap.parse_args()

    units = []
    for u in a.unit:
        parts = u.split('=')
        units.append((parts[0], parts[1], parts[2:]))
    shared = index(a.allow)
    faults = []
    checked = 0
    for name, src, builds in units:
        own = index([src] + builds)
        elsewhere = index([s for n, s, b in units if s != src] +
                          [d for n, s, b in units if s != src for d in b])
        for path in files_under(src):
            if not path.endswith(SOURCES):
                continue
            rel = os.path.relpath(path, a.root)
            for no, file in named(path):
                checked += 1
                if lookup(own, file) or lookup(shared, file):
                    continue
                # a name reaching out by its folder part ("../x/y.h") is as far as it reaches
                beside = os.path.normpath(os.path.join(os.path.dirname(path), file))
                if os.path.exists(beside) and any(
                        os.path.commonpath([beside, os.path.normpath(d)]) == os.path.normpath(d)
                        for d in [src] + builds + a.allow):
                    continue
                there = lookup(elsewhere, file)
                if there:
                    where = sorted(set(os.path.relpath(t, a.root) for t in there))
                    faults.append('%s:%d: %s names "%s", found only in %s' %
                                  (rel, no, name or 'common', file, ', '.join(where)))
                else:
                    faults.append('%s:%d: %s names "%s", found nowhere' %
                                  (rel, no, name or 'common', file))
    for f in faults:
        print(f)
    if faults:
        print('%d of %d names reach outside their deliverable, common/, include/ and platform/' %
              (len(faults), checked))
        return 1
    if checked == 0:
        print('no names read: are the folders right?')
        return 1
    print('%d names of %d units, each found in its own folder, common/, include/ or platform/' %
          (checked, len(units)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
