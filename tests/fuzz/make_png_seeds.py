#!/usr/bin/env python3
"""Writes the PNG reader's seed corpus: small pictures of every colour type, several bit
depths, transparency, Adam7 interlacing, and a truncated file. Written byte by byte here so
the seeds are our own. Usage: python3 tests/fuzz/make_png_seeds.py [OUTPUT_DIR]"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def pack_row(samples, depth):
    """Packs one row of samples (ints) at `depth` bits each into bytes."""
    if depth >= 8:
        width = depth // 8
        return b"".join(s.to_bytes(width, "big") for s in samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc, bits = (acc << depth) | s, bits + depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(width, height, colour_type, depth, pixel, extra=b"", interlace=False):
    """pixel(x, y) gives the samples of one pixel, a tuple of CHANNELS[colour_type] ints."""
    def rows(xs, ys):
        return b"".join(b"\x00" + pack_row([s for x in xs for s in pixel(x, y)], depth) for y in ys)

    if interlace:
        raw = b""
        for x0, y0, dx, dy in ADAM7:
            xs, ys = range(x0, width, dx), range(y0, height, dy)
            if len(xs) and len(ys):
                raw += rows(xs, ys)
    else:
        raw = rows(range(width), range(height))
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 1 if interlace else 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def seeds():
    top = lambda d: (1 << d) - 1
    yield "gray1.png", png(9, 5, 0, 1, lambda x, y: ((x + y) & 1,))
    yield "gray8.png", png(6, 4, 0, 8, lambda x, y: (x * 40 + y,))
    palette = chunk(b"PLTE", bytes([255, 255, 255, 0, 0, 0, 220, 20, 30, 90, 90, 90]))
    yield "palette4_trns.png", png(7, 3, 3, 4, lambda x, y: ((x + y) % 4,),
                                   extra=palette + chunk(b"tRNS", bytes([0, 255, 128])))
    yield "rgb8.png", png(5, 5, 2, 8, lambda x, y: (x * 60, y * 60, 255 - x * 50))
    yield "rgba16.png", png(3, 2, 6, 16, lambda x, y: (top(16), x * 20000, y * 30000, 40000))
    yield "gray_alpha8.png", png(4, 4, 4, 8, lambda x, y: (x * 80, y * 80))
    yield "rgb8_interlaced.png", png(10, 9, 2, 8, lambda x, y: (x * 25, y * 28, 128), interlace=True)
    whole = png(16, 8, 2, 8, lambda x, y: (255 * (x > 8), 0, 0))
    yield "rgb8_truncated.png", whole[:len(whole) - 30]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "png")
    os.makedirs(out, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
