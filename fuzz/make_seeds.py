#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into fuzz/corpus/<target>/.

Structure-aware seeds: well-formed inputs, and inputs with one field at or just past each
boundary the readers check, values of other types and blocks out of order. Run it again after
a change of format; the files it writes are committed."""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def node(key, value=b"", type_=1, children=(), length=None, value_length=None):
    """A version-record node; length and value_length override the true ones."""
    data = pad4(b"\0" * 6 + key + b"\0") + value
    for child in children:
        data = pad4(data) + child
    header = struct.pack("<HHH", len(data) if length is None else length,
                         len(value) if value_length is None else value_length, type_)
    return header + data[6:]


def text(key, value):
    return node(key, value + b"\0", 1)


def record(values, table_key=b"040904E4", extra=()):
    table = node(table_key, children=values)
    strings = node(b"StringFileInfo", children=[table])
    return node(b"VS_VERSION_INFO", fixed_info(), 0, [strings, *extra])


def fixed_info():
    return struct.pack("<13I", 0xFEEF04BD, 0x00010000, 0x00010000, 0, 0x00010000, 0,
                       0x3F, 0, 0, 1, 0, 0, 0)


def translation():
    return node(b"VarFileInfo", children=[node(b"Translation", struct.pack("<HH", 0x0409, 0x04E4), 0)])


PROGRAM_VALUES = [
    text(b"CompanyName", b"Dunmere Company"),
    text(b"FileDescription", b"KELVOR Console Simulator"),
    text(b"FileVersion", b"1.0.0.0"),
    text(b"InternalName", b"kelvor-console"),
    text(b"LegalCopyright", b"Copyright (C) 1999-2026 Dunmere Company"),
    text(b"Comments", b"Simulates the six-panel main control console of the KELVOR machine"),
    text(b"OriginalFilename", b"kelvor-console"),
    text(b"ProductName", b"KELVOR Console Simulator"),
    text(b"ProductVersion", b"Vestrel"),
]


def version_records():
    seeds = {}
    seeds["program"] = record(PROGRAM_VALUES, extra=[translation()])
    # 96 bytes: a binary value without a zero that ends where the record ends.
    seeds["crafted-96"] = node(b"VS_VERSION_INFO", b"", 0, [node(b"StringFileInfo", children=[
        node(b"040904E4", children=[node(b"ProductVersion", b"VVVVVVVV", 0)])])])
    assert len(seeds["crafted-96"]) == 96
    seeds["binary-with-zero"] = record([node(b"ProductVersion", b"Vestrel\0junk", 0)])
    seeds["text-without-zero"] = record([node(b"FileVersion", b"1.0.0.0X", 1)])
    seeds["unknown-type"] = record([node(b"CompanyName", b"Dunmere\0", 7), *PROGRAM_VALUES[2:]])
    seeds["code-page-1252"] = record([text(b"LegalCopyright", b"\x93Dunmere\x94 \x99 \x80 \x81")])
    pv = text(b"ProductVersion", b"Vestrel")
    seeds["value-fills-node"] = record([node(b"ProductVersion", b"Vestrel\0", 1,
                                             value_length=len(pv) - 24)])
    seeds["value-one-past-node"] = record([node(b"ProductVersion", b"Vestrel\0", 1,
                                                value_length=len(pv) - 24 + 1)])
    seeds["node-fills-table"] = record([pv])
    seeds["node-one-past-table"] = record([node(b"ProductVersion", b"Vestrel\0", 1,
                                                length=len(pv) + 1)])
    full = record(PROGRAM_VALUES)
    seeds["root-one-past-record"] = struct.pack("<H", len(full) + 1) + full[2:]
    seeds["root-only"] = node(b"VS_VERSION_INFO", fixed_info(), 0)
    seeds["zero-length-table"] = record([pv])[:0] + node(b"VS_VERSION_INFO", b"", 0, [
        node(b"StringFileInfo", children=[struct.pack("<HHH", 0, 0, 1) + b"040904E4\0"])])
    seeds["key-without-zero"] = struct.pack("<HHH", 22, 0, 0) + b"VS_VERSION_INFOXXX"[:16]
    seeds["vars-before-strings"] = node(b"VS_VERSION_INFO", fixed_info(), 0, [
        translation(), node(b"StringFileInfo", children=[node(b"040904E4", children=PROGRAM_VALUES)])])
    seeds["table-inside-vars"] = node(b"VS_VERSION_INFO", b"", 0, [
        node(b"VarFileInfo", children=[node(b"040904E4", children=[pv])])])
    seeds["other-table-first"] = node(b"VS_VERSION_INFO", b"", 0, [node(b"StringFileInfo", children=[
        node(b"040704E4", children=[text(b"ProductVersion", b"Andere")]),
        node(b"040904E4", children=[pv])])])
    seeds["keys-in-other-case"] = node(b"VS_VERSION_INFO", b"", 0, [node(b"stringfileinfo", children=[
        node(b"040904e4", children=[text(b"PRODUCTVERSION", b"Vestrel")])])])
    deep = pv
    for level in range(12):
        deep = node(b"040904E4", children=[deep])
    seeds["deep-nesting"] = node(b"VS_VERSION_INFO", b"", 0, [node(b"StringFileInfo", children=[deep])])
    seeds["value-with-children"] = record([node(b"ProductVersion", b"Vestrel\0", 1, [text(b"Inner", b"x")])])
    return seeds


def elf(contents, name=b".kelvor_version", wide=True, tweak=None):
    """A minimal ELF file with one section; tweak(fields) changes header fields first."""
    names = b"\0.shstrtab\0" + name + b"\0"
    header_size, entry_size = (64, 64) if wide else (52, 40)
    names_at = header_size + len(contents)
    table_at = (names_at + len(names) + 7) & ~7
    fields = dict(shoff=table_at, shentsize=entry_size, shnum=3, shstrndx=1,
                  sections=[(0, 0, 0, 0, 0), (1, 3, names_at, len(names), 0),
                            (11, 1, header_size, len(contents), 0)])
    if tweak:
        tweak(fields)
    ident = b"\x7fELF" + bytes([2 if wide else 1, 1, 1]) + b"\0" * 9
    if wide:
        header = ident + struct.pack("<HHIQQQIHHHHHH", 1, 62, 1, 0, 0, fields["shoff"], 0, 64, 0, 0,
                                     fields["shentsize"], fields["shnum"], fields["shstrndx"])
    else:
        header = ident + struct.pack("<HHIIIIIHHHHHH", 1, 3, 1, 0, 0, fields["shoff"], 0, 52, 0, 0,
                                     fields["shentsize"], fields["shnum"], fields["shstrndx"])
    data = bytearray(header + contents + names)
    data += b"\0" * (table_at - len(data))
    for name_at, type_, offset, size, link in fields["sections"]:
        if wide:
            data += struct.pack("<IIQQQQIIQQ", name_at, type_, 0, 0, offset, size, link, 0, 1, 0)
        else:
            data += struct.pack("<IIIIIIIIII", name_at, type_, 0, 0, offset, size, link, 0, 1, 0)
    return bytes(data)


def elf_files():
    program = version_records()["program"]

    def set_(key, value):
        return lambda fields: fields.__setitem__(key, value)

    def section(index, position, value):
        def change(fields):
            entry = list(fields["sections"][index])
            entry[position] = value
            fields["sections"][index] = tuple(entry)
        return change

    def extended(fields):
        fields["shnum"] = 0
        fields["shstrndx"] = 0xFFFF
        fields["sections"][0] = (0, 0, 0, 3, 1)

    return {
        "elf64": elf(program),
        "elf32": elf(program, wide=False),
        "extended-counts": elf(program, tweak=extended),
        "no-bits": elf(program, tweak=section(2, 1, 8)),
        "names-past-file": elf(program, tweak=section(1, 2, 1 << 40)),
        "section-past-file": elf(program, tweak=section(2, 3, 1 << 20)),
        "name-past-names": elf(program, tweak=section(2, 0, 4000)),
        "small-entries": elf(program, tweak=set_("shentsize", 16)),
        "names-index-past-table": elf(program, tweak=set_("shstrndx", 7)),
        "table-past-file": elf(program, tweak=set_("shoff", 1 << 33)),
        "other-section-name": elf(program, name=b".kelvor_versions"),
        "big-endian": elf(program)[:5] + b"\x02" + elf(program)[6:],
    }


def icon(type_, entries, hot=(0, 0)):
    """An icon or cursor file; entries are (width, height, bytes) pictures."""
    data = struct.pack("<HHH", 0, type_, len(entries))
    offset = 6 + 16 * len(entries)
    for width, height, body in entries:
        planes, bits = hot if type_ == 2 else (1, 0)
        data += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, planes, bits, len(body), offset)
        offset += len(body)
    for _, _, body in entries:
        data += body
    return data


def bitmap(width, height, bits, palette_colours=0):
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    colours = (1 << bits) if bits <= 8 else palette_colours
    palette = bytes(range(4 * colours)) if colours <= 64 else bytes(4 * colours)
    xor_stride = ((width * bits + 31) // 32) * 4
    and_stride = ((width + 31) // 32) * 4
    pixels = bytes((i * 37) % 256 for i in range(xor_stride * height))
    mask = bytes(0x55 for _ in range(and_stride * height))
    return header + palette + pixels + mask


def png_2x2():
    import zlib
    raw = b"\0" + b"\xff\0\0\xff\0\xff\0\x80" + b"\0" + b"\0\0\xff\xff\0\0\0\0"
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def icons():
    seeds = {}
    art = os.path.join(ROOT, "resources", "art")
    for name in sorted(os.listdir(art)):
        if name.lower().endswith((".ico", ".cur")):
            with open(os.path.join(art, name), "rb") as file:
                seeds[name.lower().replace(".", "-")] = file.read()
    small = bitmap(2, 2, 4)
    seeds["4-bit"] = icon(1, [(2, 2, small)])
    seeds["cursor-hot-spot"] = icon(2, [(2, 2, small)], hot=(1, 1))
    seeds["cursor-hot-spot-outside"] = icon(2, [(2, 2, small)], hot=(300, 65535))
    seeds["1-bit"] = icon(1, [(8, 8, bitmap(8, 8, 1))])
    seeds["8-bit"] = icon(1, [(4, 4, bitmap(4, 4, 8))])
    seeds["24-bit"] = icon(1, [(3, 3, bitmap(3, 3, 24))])
    seeds["32-bit"] = icon(1, [(3, 3, bitmap(3, 3, 32))])
    seeds["png"] = icon(1, [(2, 2, png_2x2())])
    seeds["two-entries"] = icon(1, [(2, 2, small), (8, 8, bitmap(8, 8, 1))])
    seeds["size-256-as-0"] = icon(1, [(256, 256, small)])
    seeds["cut-in-pixels"] = icon(1, [(2, 2, small)])[:-5]
    seeds["type-3"] = struct.pack("<HHH", 0, 3, 1) + icon(1, [(2, 2, small)])[6:]
    seeds["no-entries"] = struct.pack("<HHH", 0, 1, 0) + icon(1, [(2, 2, small)])[6:]
    seeds["header-claims-huge"] = icon(1, [(2, 2, struct.pack("<Ii", 40, 0x40000000) + small[8:])])
    return seeds


def settings():
    line = b"Continous%20Sound%20File="
    return {
        "stored": b"[General]\n" + line + b"/snd/hum.wav\n",
        "variant": b"[General]\n" + line + b"@Variant(\\0\\0\\0\\x7f\\0\\0\\0)\n",
        "list": b"[General]\n" + line + b"a.wav, b.wav\n",
        "byte-array": b"[General]\n" + line + b"@ByteArray(hum)\n",
        "string-list": b"[General]\n" + line + b"@StringList(a, b)\n",
        "escapes": b"[General]\n" + line + b"\"/snd/\\x00e9\\t\\\"q\\\".wav\"\n",
        "unclosed-section": b"[General\n\x01\x02=\xff\xfe\n",
        "crlf-and-sections": b"[Other]\r\nx=1\r\n[General]\r\n" + line + b"/a.wav\r\n[%U]\r\n",
        "duplicate-keys": b"[General]\n" + line + b"/a.wav\n" + line + b"/b.wav\n",
        "no-section": line + b"/snd/hum.wav\n",
        "continued-line": b"[General]\n" + line + b"/snd/\\\n  hum.wav\n",
        "empty": b"",
    }


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)


def main():
    write("versionrecord", version_records())
    write("elfsection", elf_files())
    write("icon", icons())
    write("settings", settings())
    return 0


if __name__ == "__main__":
    sys.exit(main())
