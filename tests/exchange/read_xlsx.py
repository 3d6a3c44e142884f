#!/usr/bin/env python3
"""Reads an .xlsx file with openpyxl, a reader that is not the program's, and prints what
a spreadsheet sees as JSON: per sheet its name, frozen cell, filter range, column widths,
row count and the first rows (each cell's type, value, number format and boldness)."""
import datetime
import json
import sys

import openpyxl

path = sys.argv[1]
first_rows = int(sys.argv[2]) if len(sys.argv) > 2 else 100
wanted = sys.argv[3] if len(sys.argv) > 3 else None  # one sheet only, for very large files
book = openpyxl.load_workbook(path, read_only=wanted is not None)
out = []
for sheet in book.worksheets:
    if wanted is not None and sheet.title != wanted:
        out.append({"name": sheet.title})
        continue
    rows = []
    for row in sheet.iter_rows(min_row=1, max_row=min(first_rows, sheet.max_row or 0)):
        cells = []
        for c in row:
            v = c.value
            if isinstance(v, datetime.datetime):
                kind, v = "date", v.date().isoformat()
            elif isinstance(v, bool):
                kind = "bool"
            elif isinstance(v, (int, float)):
                kind, v = "number", float(v)
            elif v is None:
                kind = "empty"
            else:
                kind = "text"
            cells.append({"t": kind, "dt": c.data_type, "v": v, "fmt": c.number_format,
                          "bold": bool(c.font and c.font.b)})
        rows.append(cells)
    info = {"name": sheet.title, "rows": rows, "max_row": sheet.max_row}
    if wanted is None:
        info["freeze"] = sheet.freeze_panes
        info["filter"] = sheet.auto_filter.ref
        info["widths"] = {k: v.width for k, v in sheet.column_dimensions.items()}
    out.append(info)
json.dump(out, sys.stdout, ensure_ascii=False)
