#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Counts one ctest run from the JUnit file ctest wrote (--output-junit FILE, with
--test-output-size-passed 0 so a passed test's output is kept whole).

    scripts/ctest-results.py RUN FILE

prints "passed N", "failed N" and "skipped N", then one "skip RUN: TEST: REASON" line for each
test that did not run all its checks: a test ctest skipped (its SKIP_RETURN_CODE, or a GoogleTest
case's "[  SKIPPED ]" as gtest_discover_tests registers them) or disabled, and each GoogleTest
case that skipped inside a suite ctest runs whole and that passed (RUN: TEST: CASE: REASON). A
missing or empty file counts as one failure: ctest did not run.
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

CASE_SKIPPED = re.compile(r"^\[  SKIPPED \] ([^ ]+) \([0-9]+ ms\)$")
NO_REASON = "(no reason given)"


def skip_reasons(output):
    """Returns a test's first reason for a skip, and each case that skipped with its reason.

    A GoogleTest skip is the line after "FILE:LINE: Skipped"; a script says "skipped: ...",
    "skip ..." or "...: skipped" itself.
    """
    first = ""
    reason = ""
    cases = []
    after = False
    for line in output.splitlines():
        if after:
            reason = line
            after = False
            first = first or line
        elif line.endswith(": Skipped"):
            after = True
        elif CASE_SKIPPED.match(line):
            cases.append((CASE_SKIPPED.match(line).group(1), reason))
        elif not first and (line.lower().startswith(("skipped:", "skip "))
                            or line.lower().endswith(": skipped")):
            first = line
    return first, cases


def count(run, path):
    try:
        cases = ElementTree.parse(path).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError):
        return 0, 1, 0, []
    passed = failed = skipped = 0
    case_skips = []
    test_skips = []
    for case in cases:
        name = case.get("name", "")
        status = case.get("status", "")
        output = case.findtext("system-out") or ""
        first, inner = skip_reasons(output)
        skip = case.find("skipped")
        if status == "disabled" or (
                status == "notrun" and skip is not None
                and skip.get("message", "").startswith("SKIP_")):
            skipped += 1
            test_skips.append(f"{run}: {name}: {first or NO_REASON}")
        elif status == "run":
            passed += 1
            skipped += len(inner)
            case_skips += [f"{run}: {name}: {c}: {r or NO_REASON}" for c, r in inner]
        else:
            # Failed, timed out, or not started (no executable, a fixture that failed).
            failed += 1
    if passed + failed + skipped == 0:
        return 0, 1, 0, []
    return passed, failed, skipped, case_skips + test_skips


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: ctest-results.py RUN JUNIT_FILE\n")
        return 2
    passed, failed, skipped, skips = count(argv[1], argv[2])
    print(f"passed {passed}\nfailed {failed}\nskipped {skipped}")
    for line in skips:
        print(f"skip {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
