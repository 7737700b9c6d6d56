#!/usr/bin/env python3
"""Sums the test reports (GoogleTest's XML) of the given build folders and
report files.

A build folder gives one line "build/suite: N passed, N failed" per suite it
registered with ctest; a report file (NAME.xml, for example the release
check's build/release.xml) gives one line "NAME: N passed, N failed". The last
line is their sum, "N passed, N failed". Exits 1 when a suite failed, wrote no
report (crashed) or ran no test.
"""
import os
import sys
import xml.etree.ElementTree as ET


def ctest_suites(build):
    """The test names of the build folder's tests/CTestTestfile.cmake."""
    ctest_file = os.path.join(build, "tests", "CTestTestfile.cmake")
    if not os.path.exists(ctest_file):
        return []
    return [line[len("add_test("):].split()[0].strip('"[]=')
            for line in open(ctest_file, encoding="utf-8") if line.startswith("add_test(")]


def reports(args):
    """(label, report path) for every suite of the arguments."""
    for arg in args:
        if arg.endswith(".xml"):
            yield os.path.basename(arg)[:-len(".xml")], arg
        else:
            build = os.path.basename(os.path.normpath(arg))
            for suite in ctest_suites(arg):
                yield f"{build}/{suite}", os.path.join(arg, "test-reports", suite + ".xml")


def counts(report):
    """(passed, failed) of one report; None when there is none."""
    if not os.path.exists(report):
        return None
    root = ET.parse(report).getroot()
    total = int(root.get("tests", 0))
    fails = int(root.get("failures", 0)) + int(root.get("errors", 0))
    skipped = int(root.get("disabled", 0)) + int(root.get("skipped", 0) or 0)
    return total - skipped - fails, fails


bad = False
passed_sum = failed_sum = 0
for label, report in reports(sys.argv[1:]):
    result = counts(report)
    if result is None:
        print(f"{label}: 0 passed, 1 failed (no report: crashed or not run)")
        passed, failed = 0, 1
    else:
        passed, failed = result
        print(f"{label}: {passed} passed, {failed} failed")
    passed_sum += passed
    failed_sum += failed
    if failed or passed == 0:
        bad = True
print(f"{passed_sum} passed, {failed_sum} failed")
sys.exit(1 if bad else 0)
