#!/usr/bin/env python3
"""Writes the per-region string tables as JSON data files.

Reads the string tables from a markdown document: every table whose header row
is "Key and sub-key" followed by one column per region ("IL (Hebrew)", ...).
A row's first cell names the entry: `KEY`, `KEY` / `sub`, or
`KEY` / `list` / line N; every other cell is a double-quoted text, taken
byte for byte (blanks at the end and combining marks included), or "(none)".

Writes <out>/pics/<REGION>/strings.json for each region column, the Mexican
table (the Argentine one with the overrides of mx_overrides.json, in composed
form), and <out>/modules/Strings/strings.json, the older single table that the
document describes beside the regional ones.

    tools/strings/extract.py <document.md> [<out dir, default: package>]
"""

import json
import re
import sys
import unicodedata
from pathlib import Path

HERE = Path(__file__).resolve().parent
KEY_CELL = re.compile(r"^`([^`]+)`(?: / `([^`]+)`)?(?: / line (\d+))?$")
TEXT_CELL = re.compile(r'^"(.*)"$')


def cells(row):
    # Cells are split on the bars; the texts never hold one. Only the blanks
    # around a cell are dropped, never those inside its quotes.
    parts = row.strip()[1:-1].split("|")
    return [p.strip(" ") for p in parts]


def parse_tables(text):
    regions = []
    tables = {}
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        head = lines[i]
        if head.startswith("| Key and sub-key |"):
            cols = [c.split(" ")[0] for c in cells(head)[1:]]
            if not regions:
                regions = cols
                for r in regions:
                    tables[r] = {}
            elif cols != regions:
                raise SystemExit(f"line {i + 1}: region columns differ: {cols}")
            i += 2  # header and the |---| rule
            while i < len(lines) and lines[i].startswith("|"):
                row = cells(lines[i])
                m = KEY_CELL.match(row[0])
                if not m:
                    raise SystemExit(f"line {i + 1}: cannot read the key cell {row[0]!r}")
                key, sub, line_no = m.group(1), m.group(2), m.group(3)
                for region, cell in zip(regions, row[1:]):
                    if cell == "(none)":
                        continue
                    t = TEXT_CELL.match(cell)
                    if not t:
                        raise SystemExit(f"line {i + 1}: not a quoted text: {cell!r}")
                    put(tables[region], key, sub, line_no, t.group(1))
                i += 1
            continue
        i += 1
    if not regions:
        raise SystemExit("no string tables found")
    return regions, tables


def put(table, key, sub, line_no, value):
    if sub is None:
        table[key] = value
    elif line_no is None:
        table.setdefault(key, {})[sub] = value
    else:
        lst = table.setdefault(key, {}).setdefault(sub, [])
        if int(line_no) != len(lst) + 1:
            raise SystemExit(f"{key}/{sub}: line {line_no} out of order")
        lst.append(value)


def legacy_table(text, tables):
    # The older table is described in one sentence: which region's texts it
    # holds, which sub-key it lacks and which lines it reads instead.
    for line in text.splitlines():
        if "`modules/Strings`" not in line:
            continue
        base = re.search(r"holds the `(\w+)` texts", line)
        lacks = re.search(r"its `(\w+)` has no `(\w+)`", line)
        reads = re.search(r"its `(\w+)` lines read ((?:\"[^\"]*\"(?:, )?)+)", line)
        if not (base and lacks and reads):
            continue
        table = json.loads(json.dumps(tables[base.group(1)]))
        del table[lacks.group(1)][lacks.group(2)]
        table["SMART_CLOSED_DOORS"][reads.group(1)] = re.findall(r'"([^"]*)"', reads.group(2))
        return table
    raise SystemExit("the older single table is not described")


def merged(base, overrides):
    out = json.loads(json.dumps(base))
    for k, v in overrides.items():
        if isinstance(v, dict) and isinstance(out.get(k), dict):
            out[k] = merged(out[k], v)
        else:
            out[k] = v
    return out


def composed(value):
    if isinstance(value, str):
        return unicodedata.normalize("NFC", value)
    if isinstance(value, list):
        return [composed(v) for v in value]
    return {k: composed(v) for k, v in value.items()}


def write(path, table):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(table, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
    print(path)


def main(argv):
    if len(argv) not in (2, 3):
        raise SystemExit(__doc__)
    text = Path(argv[1]).read_text(encoding="utf-8")
    out = Path(argv[2] if len(argv) == 3 else "package")
    regions, tables = parse_tables(text)
    mx = json.loads((HERE / "mx_overrides.json").read_text(encoding="utf-8"))
    tables["MX"] = composed(merged(tables[mx.pop("base")], mx))
    for region in regions + ["MX"]:
        write(out / "pics" / region / "strings.json", tables[region])
    write(out / "modules" / "Strings" / "strings.json", legacy_table(text, tables))


if __name__ == "__main__":
    main(sys.argv)
