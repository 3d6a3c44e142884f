#!/usr/bin/env python3
"""Makes .xlsx files for the import's tests: one written by openpyxl (a writer that is not
ours), and hostile ones built by hand.
  make_xlsx.py goods PATH      a goods table with shared strings, numbers and a blank row
  make_xlsx.py bomb PATH MiB   a sheet part that unzips to so many MiB
  make_xlsx.py entities PATH   a sheet with a document type that names an external entity"""
import sys
import zipfile

kind, path = sys.argv[1], sys.argv[2]

WORKBOOK = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
        'Target="worksheets/sheet1.xml"/></Relationships>')
SHEET_START = ('<?xml version="1.0" encoding="UTF-8"?>'
               '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')


def by_hand(sheet_writer):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", RELS)
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as sheet:
            sheet_writer(sheet)


if kind == "goods":
    import openpyxl
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.append(["货品编号", "货品名称", "货品类别", "货品规格", "货品单位", "货品品牌", "货品数量", "入库价格", "备注"])
    sheet.append(["X-001", "纯棉T恤", "上衣", "XL", "件", "海澜", 3, 12.5, None])
    sheet.append([None] * 9)
    sheet.append([1002, "牛仔裤", "裤子", None, "条", "李宁", 0.5, 99, "新款"])
    book.save(path)
elif kind == "bomb":
    mib = int(sys.argv[3])
    def bomb(sheet):
        sheet.write(SHEET_START.encode())
        blanks = b" " * (1 << 20)
        for _ in range(mib):
            sheet.write(blanks)
        sheet.write(b"</sheetData></worksheet>")
    by_hand(bomb)
elif kind == "entities":
    def entities(sheet):
        sheet.write(('<?xml version="1.0" encoding="UTF-8"?>'
                     '<!DOCTYPE worksheet [<!ENTITY secret SYSTEM "file:///etc/passwd">]>'
                     '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
                     '<row r="1"><c r="A1" t="inlineStr"><is><t>&secret;</t></is></c></row>'
                     '</sheetData></worksheet>').encode())
    by_hand(entities)
