"""Reads a ZIP archive with Python's zipfile and prints what the C++ tests check,
as JSON: the entries in order (name, method, content in hex), the result of the
CRC check, and for a Word document its paragraphs and page setup."""
import json
import sys
import zipfile
import xml.etree.ElementTree as ET

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def paragraph(p):
    ppr = p.find(W + "pPr")
    run = p.find(W + "r")
    out = {
        "text": "".join(t.text or "" for t in p.iter(W + "t")),
        "center": ppr is not None and ppr.find(W + "jc") is not None,
        "spacing": dict((k.replace(W, ""), v) for k, v in ppr.find(W + "spacing").attrib.items()),
        "runs": len(p.findall(W + "r")),
    }
    if run is not None:
        rpr = run.find(W + "rPr")
        color = rpr.find(W + "color")
        out["bold"] = rpr.find(W + "b") is not None
        out["color"] = color.get(W + "val") if color is not None else ""
        out["sz"] = int(rpr.find(W + "sz").get(W + "val"))
        out["font"] = rpr.find(W + "rFonts").get(W + "eastAsia")
    return out


def main():
    with zipfile.ZipFile(sys.argv[1]) as z:
        result = {
            "bad": z.testzip(),
            "entries": [{"name": i.filename, "method": i.compress_type, "time": list(i.date_time), "hex": z.read(i).hex()}
                        for i in z.infolist()],
        }
        if "word/document.xml" in z.namelist():
            for name in z.namelist():
                ET.fromstring(z.read(name))  # every part is well-formed XML
            doc = ET.fromstring(z.read("word/document.xml"))
            body = doc.find(W + "body")
            result["paragraphs"] = [paragraph(p) for p in body.findall(W + "p")]
            sect = body.find(W + "sectPr")
            result["page"] = dict((k.replace(W, ""), v) for k, v in sect.find(W + "pgSz").attrib.items())
            result["margins"] = dict((k.replace(W, ""), v) for k, v in sect.find(W + "pgMar").attrib.items())
            result["lastChildIsSectPr"] = list(body)[-1].tag == W + "sectPr"
    print(json.dumps(result))


main()
