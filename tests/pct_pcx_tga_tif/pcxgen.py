#!/usr/bin/env python3
"""Writes the PCX fixtures ImageMagick does not write: 1 bit in one plane, 2 bits in one plane,
8 colours in three planes of 1 bit and 16 in four, version 5, colours in the header map (an
8-colour file has its 8 colours there and the rest of the map zero, as netpbm's writer makes
it). Usage: pcxgen.py OUTDIR"""
import os
import struct
import sys

W, H = 37, 23


def encode(line):
    out = bytearray()
    i = 0
    while i < len(line):
        v = line[i]
        n = 1
        while i + n < len(line) and line[i + n] == v and n < 63:
            n += 1
        if n > 1 or v >= 0xC0:
            out += bytes([0xC0 | n, v])
        else:
            out.append(v)
        i += n
    return bytes(out)


def header(bpp, planes, bpl, cmap):
    h = struct.pack('<BBBBhhhhhh', 10, 5, 1, bpp, 0, 0, W - 1, H - 1, 72, 72)
    m = bytearray(48)
    for i, (r, g, b) in enumerate(cmap[:16]):
        m[i * 3:i * 3 + 3] = bytes([r, g, b])
    h += bytes(m) + bytes([0, planes]) + struct.pack('<hh', bpl, 1) + bytes(58)
    assert len(h) == 128
    return h


def pixel(x, y, n):
    return (x * 3 + y * 5 + (x * y) // 7) % n


def pack_bits(values, bits, bpl):
    line = bytearray(bpl)
    per = 8 // bits
    for x, v in enumerate(values):
        line[x // per] |= v << (8 - bits - (x % per) * bits)
    return line


def write(path, bpp, planes, cmap, rows):
    bpl = (W * bpp + 7) // 8
    bpl += bpl & 1
    with open(path, 'wb') as f:
        f.write(header(bpp, planes, bpl, cmap))
        for y in range(H):
            f.write(encode(b''.join(rows(y, bpl))))


cmap16 = [((i * 53) % 256, (i * 97 + 40) % 256, (255 - i * 16) % 256) for i in range(16)]
out = sys.argv[1]
write(os.path.join(out, 'pcx_bw1.pcx'), 1, 1, [(0, 0, 0), (255, 255, 255)],
      lambda y, bpl: [bytes(pack_bits([pixel(x, y, 2) for x in range(W)], 1, bpl))])
write(os.path.join(out, 'pcx_pal2.pcx'), 2, 1, cmap16[:4],
      lambda y, bpl: [bytes(pack_bits([pixel(x, y, 4) for x in range(W)], 2, bpl))])
write(os.path.join(out, 'pcx_pal4.pcx'), 1, 4, cmap16,
      lambda y, bpl: [bytes(pack_bits([(pixel(x, y, 16) >> p) & 1 for x in range(W)], 1, bpl))
                      for p in range(4)])
write(os.path.join(out, 'pcx_pal3.pcx'), 1, 3, cmap16[:8],
      lambda y, bpl: [bytes(pack_bits([(pixel(x, y, 8) >> p) & 1 for x in range(W)], 1, bpl))
                      for p in range(3)])
