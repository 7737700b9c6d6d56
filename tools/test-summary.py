#!/usr/bin/env python3
"""Sums the GoogleTest XML reports of the given build folders.

Prints one line "build/suite: N passed, N failed" per suite. Exits 1 when a
suite failed, wrote no report (crashed) or ran no test.
"""
import os
import sys
import xml.etree.ElementTree as ET

bad = False
for build in sys.argv[1:]:
    ctest_file = os.path.join(build, "tests", "CTestTestfile.cmake")
    suites = []
    if os.path.exists(ctest_file):
        for line in open(ctest_file, encoding="utf-8"):
            if line.startswith("add_test("):
                suites.append(line[len("add_test("):].split()[0].strip('"[]='))
    for suite in suites:
        report = os.path.join(build, "test-reports", suite + ".xml")
        if not os.path.exists(report):
            print(f"{os.path.basename(build)}/{suite}: 0 passed, 1 failed (no report: crashed or not run)")
            bad = True
            continue
        root = ET.parse(report).getroot()
        total = int(root.get("tests", 0))
        fails = int(root.get("failures", 0)) + int(root.get("errors", 0))
        skipped = int(root.get("disabled", 0)) + int(root.get("skipped", 0) or 0)
        ran = total - skipped
        print(f"{os.path.basename(build)}/{suite}: {ran - fails} passed, {fails} failed")
        if fails or ran == 0:
            bad = True
sys.exit(1 if bad else 0)
