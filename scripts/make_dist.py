#!/usr/bin/env python3
"""Packs the release: both Windows programs, stripped, and the teacher's
instructions into OUT_DIR/qintara-<version>-windows.zip.
  make_dist.py X64_EXE X86_EXE OUT_DIR

Chinese entry names are stored in the GBK code page without the UTF-8 flag,
which is what the built-in zip folders of Chinese Windows 7 to 11 read, plus
an Info-ZIP Unicode path field with the UTF-8 name for other unzip tools."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INSTRUCTIONS = "使用说明.txt"
UTF8_NAME_FLAG = 0x800
UNICODE_PATH_FIELD = 0x7075


class LocalCodePageName(zipfile.ZipInfo):
    """An entry whose non-ASCII name is written in GBK, without the UTF-8 flag."""

    def _encodeFilenameFlags(self):
        try:
            return self.filename.encode("ascii"), self.flag_bits
        except UnicodeEncodeError:
            return self.filename.encode("gbk"), self.flag_bits & ~UTF8_NAME_FLAG


def entry(name):
    info = LocalCodePageName(name, date_time=time.localtime()[:6])
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    if not name.isascii():
        utf8 = name.encode("utf-8")
        field = struct.pack("<BI", 1, zlib.crc32(name.encode("gbk"))) + utf8
        info.extra = struct.pack("<HH", UNICODE_PATH_FIELD, len(field)) + field
    return info


def app_version():
    header = open(os.path.join(ROOT, "src/server/server_context.h"), encoding="utf-8").read()
    return re.search(r'kAppVersion = "([^"]+)"', header).group(1)


def stripped(exe, triple, folder):
    out = os.path.join(folder, os.path.basename(os.path.dirname(exe)) + ".exe")
    subprocess.run([triple + "-strip", "-o", out, exe], check=True)
    with open(out, "rb") as f:
        return f.read()


def main():
    x64, x86, out_dir = sys.argv[1:4]
    instructions = open(os.path.join(ROOT, "scripts/dist", INSTRUCTIONS), encoding="utf-8").read()
    # Notepad on Windows 7 takes a file without a byte order mark for GBK.
    instructions = "\ufeff" + instructions.replace("\r\n", "\n").replace("\n", "\r\n")
    os.makedirs(out_dir, exist_ok=True)
    target = os.path.join(out_dir, "qintara-%s-windows.zip" % app_version())
    with tempfile.TemporaryDirectory() as work:
        members = [("qintara-x64.exe", stripped(x64, "x86_64-w64-mingw32", work)),
                   ("qintara-x86.exe", stripped(x86, "i686-w64-mingw32", work)),
                   (INSTRUCTIONS, instructions.encode("utf-8"))]
        partial = target + ".part"
        with zipfile.ZipFile(partial, "w", compresslevel=9) as z:
            for name, data in members:
                z.writestr(entry(name), data)
        shutil.move(partial, target)
    print("built %s (%d bytes)" % (target, os.path.getsize(target)))


if __name__ == "__main__":
    main()
