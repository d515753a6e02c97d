#!/usr/bin/env python3
"""Reads an .xls workbook back with xlrd for the export tests.

    read_xls.py FILE [SHEET [FIRST_ROW LAST_ROW]]

Prints "sheets N", then for each sheet asked (all when none)
"sheet INDEX NAME NROWS NCOLS", "width COL WIDTH" per column and
"cell SHEET ROW COL TYPE VALUE FONT BOLD" per cell (tab-separated; TYPE is
xlrd's: 0 empty, 1 text, 2 number; VALUE is repr())."""
import sys

import xlrd

path = sys.argv[1]
book = xlrd.open_workbook(path, formatting_info=True, on_demand=True)
print("sheets\t%d" % book.nsheets)
indexes = [int(sys.argv[2])] if len(sys.argv) > 2 else range(book.nsheets)
for i in indexes:
    sh = book.sheet_by_index(i)
    print("sheet\t%d\t%s\t%d\t%d" % (i, sh.name, sh.nrows, sh.ncols))
    for c in range(sh.ncols):
        info = sh.colinfo_map.get(c)
        print("width\t%d\t%d" % (c, info.width if info else 0))
    first, last = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (0, sh.nrows - 1)
    for r in range(max(first, 0), min(last, sh.nrows - 1) + 1):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            font = book.font_list[book.xf_list[cell.xf_index].font_index]
            print("cell\t%d\t%d\t%d\t%d\t%r\t%s\t%d" % (i, r, c, cell.ctype, cell.value, font.name, font.bold))
