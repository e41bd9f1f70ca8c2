#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/: a few valid inputs made
with the project's test key and a few broken ones.  Run it again after a format change."""
import hashlib
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
KEY_FILE = os.path.join(HERE, "..", "..", "keys", "test-private-TESTONLY.key")


def load_key():
    key = {}
    for line in open(KEY_FILE):
        if "=" in line and not line.startswith("#"):
            name, value = line.split("=", 1)
            key[name.strip()] = int(value.strip(), 16)
    return key


KEY = load_key()


def sign(digest, nonce_seed):
    p, q, g, x = KEY["p"], KEY["q"], KEY["g"], KEY["x"]
    e = int.from_bytes(digest, "big")
    k = int.from_bytes(hashlib.sha256(nonce_seed + digest).digest(), "big") % (q - 1) + 1
    r = pow(g, k, p) % q
    s = pow(k, -1, q) * (e + x * r) % q
    return r.to_bytes(20, "big") + s.to_bytes(20, "big")


def printable(data):
    return bytes(b for b in data if 0x20 <= b <= 0x7F)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def varint(v):
    out = bytearray()
    while True:
        b = v & 0x7F
        v >>= 7
        if v:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


text = b"[Servers]\r\nurl=http://a.example/\r\n;comment\r\nname=x\r\n"
binary = bytes(range(256)) * 3

# Signature trailers.
write("trailers", "binary-valid", binary + sign(hashlib.md5(binary).digest(), b"1") + b"QTXSignd")
dsa_block = b"QTXSignA" + sign(hashlib.md5(printable(text)).digest(), b"2").hex().upper().encode() + b"QTXSignA"
write("trailers", "text-dsa-valid", text + dsa_block + b"\r\n")
md5_block = b"QTX_MD5a" + hashlib.md5(printable(text)).hexdigest().encode() + b"QTX_MD5a"
write("trailers", "text-md5-valid", text + md5_block + b"\r\n")
write("trailers", "both-kinds", text + dsa_block + b"\r\n" + sign(b"\0" * 16, b"3") + b"QTXSignd")
write("trailers", "marker-only", b"QTXSignA")
write("trailers", "block-cut", text + dsa_block[:50] + b"QTXSignA")
write("trailers", "tail-100", text + md5_block + b"\n" * 100)

# Full packages.
content = text * 20 + binary
body = zlib.compress(content, 9)
write("fullpkg", "valid", b"QTXsetupFPkgFile" + u32(len(content)) + u32(len(body)) + body)
write("fullpkg", "valid-with-trailer", b"QTXsetupFPkgFile" + u32(len(content)) + u32(len(body)) + body + b"\0" * 40 + b"QTXSignd")
write("fullpkg", "unpacked-too-long", b"QTXsetupFPkgFile" + u32(len(content) - 1) + u32(len(body)) + body)
write("fullpkg", "body-cut", b"QTXsetupFPkgFile" + u32(len(content)) + u32(len(body)) + body[:-10])
write("fullpkg", "empty-content", b"QTXsetupFPkgFile" + u32(0) + u32(8) + zlib.compress(b"", 9))

# Patches: old length / 4, new length / 16, then the commands.
patch = varint(5 * 4) + b"hello" + varint(3 * 4 + 3) + varint(4 * 4 + 1) + varint(2) + varint(2 * 4 + 2) + varint(3) + b"\0"
write("patch", "commands", bytes([4, 2]) + patch)
write("patch", "end-only", bytes([0, 0, 0]))
write("patch", "no-end", bytes([4, 1]) + varint(2 * 4) + b"ab")
write("patch", "long-numbers", bytes([8, 8]) + b"\xff\xff\xff\xff\x0f" + b"\x80\x80\x80\x80\x80")

# Difference packages.
zpatch = zlib.compress(patch, 9)
write("diffpkg", "valid", b"QTXsetupDPkgFile" + u32(16) + u32(32) + sign(b"\1" * 16, b"4") + u32(len(patch)) + u32(len(zpatch)) + zpatch)
write("diffpkg", "patch-cut", b"QTXsetupDPkgFile" + u32(16) + u32(32) + b"\0" * 40 + u32(len(patch)) + u32(len(zpatch)) + zpatch[:5])
write("diffpkg", "full-magic", b"QTXsetupFPkgFile" + u32(16) + u32(32) + b"\0" * 40)


def transform(source, n, records, output):
    return u32(len(source)) + source + u32(n) + records + b"\0\0" + u32(zlib.crc32(output))


src = b"hello, world, hello, world"
packed = zlib.compress(src, 9)
rec1 = b"\x01\x10" + u32(0) + u32(len(src)) + u32(2) + u32(len(packed))
rec2 = b"\x02\x0d" + u32(0) + u32(2) + u32(0) + b"\x20"
write("transform", "valid", transform(src, len(packed) + 2, rec1 + rec2, b"HE" + packed))
write("transform", "empty", transform(b"", 0, b"", b""))
write("transform", "bad-crc", transform(src, 2, rec2, b"xx"))
write("transform", "bad-field-length", transform(src, 2, b"\x02\x0c" + rec2[2:], b"HE"))

# INI files: the first byte chooses the section and key.
write("ini", "servers", b"\x01" + b"[Servers]\r\nurl=http://a/\r\nKey=1\r\n\r\n[S]\r\nk=2\r\n")
write("ini", "lf-only", b"\x00" + b"; head\n[s]\nk = 1\nk=old\n[T]\nx=1")
write("ini", "long-line", b"\x00" + b"[S]\r\nv=" + b"x" * 300 + b"[no]\r\nk=1\r\n")
write("ini", "odd-bytes", b"\x04" + b"[a]\r\n\xff\x1a\r\nurl=\xff\r\r\n[a]\r\n")
