#!/usr/bin/env python3
"""Checks that the AppStream metadata lists exactly the releases of the
change log, newest first, each with its version, its date and its entries
as the change log words them. Prints what differs and exits 1, or exits 0.

Usage: check_releases.py CHANGELOG METAINFO
"""

import email.utils
import re
import sys
import xml.etree.ElementTree as ET


def changelog_releases(path):
    releases, items = [], []
    version = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            header = re.match(r"^quaderrollen \(([^)]+)\) ", line)
            if header:
                version, items = header.group(1), []
            elif line.startswith("  * "):
                items.append(line[4:].strip())
            elif line.startswith("    ") and items:
                items[-1] += " " + line.strip()
            elif line.startswith(" -- "):
                when = email.utils.parsedate_to_datetime(line.split("  ", 1)[1])
                releases.append((version, when.strftime("%Y-%m-%d"), items))
    return releases


def metainfo_releases(path):
    root = ET.parse(path).getroot()
    return [
        (r.get("version"), r.get("date"), [" ".join("".join(li.itertext()).split()) for li in r.iter("li")])
        for r in root.iter("release")
    ]


def main(argv):
    want = changelog_releases(argv[1])
    got = metainfo_releases(argv[2])
    if got == want:
        return 0
    print(f"  the change log has:  {want}\n  the metadata has:    {got}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
