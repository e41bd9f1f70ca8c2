#!/usr/bin/env python3
"""Writes the setup program's pictures: setup.ico (32 x 32 and 16 x 16, 24 bits with a mask)
and the banner bitmaps (256 colours): banner-tall.bmp 80 x 417 and banner-narrow.bmp 60 x 340
in blue, banner2-tall.bmp and banner2-narrow.bmp in green.  Run it in this folder after a
change; the pictures are kept beside it."""
import struct


def bmp_256(width, height, pixel, palette):
    """A bottom-up 8-bit BMP file; pixel(x, y) gives a palette index, y from the top."""
    stride = (width + 3) & ~3
    rows = b''
    for y in reversed(range(height)):
        row = bytes(pixel(x, y) for x in range(width))
        rows += row + b'\0' * (stride - width)
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 256)
    offset = 14 + len(header) + len(pal)
    return b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset) + header + pal + rows


def banner(width, height, tint):
    # A vertical gradient of 128 shades of the tint, the lower half of the palette a lighter band
    # of diagonal stripes.
    palette = [tuple(int(c * (0.25 + 0.75 * i / 127)) for c in tint) for i in range(128)]
    palette += [tuple(min(255, int(c * (0.6 + 0.4 * i / 127)) + 40) for c in tint) for i in range(128)]

    def pixel(x, y):
        shade = 127 - y * 127 // (height - 1)
        if (x + y) % 24 < 3 and y > height // 3:
            return 128 + shade
        return shade
    return bmp_256(width, height, pixel, palette)


def icon_image(size):
    """A DIB of 24 bits with its AND mask: a blue shield-like disc with a white cross."""
    c = (size - 1) / 2
    xor_rows, and_rows = b'', b''
    and_stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        row, mask = b'', 0
        bits = []
        for x in range(size):
            inside = (x - c) ** 2 + (y - c) ** 2 <= (size / 2 - 0.5) ** 2
            cross = abs(x - c) < size / 10 or abs(y - c) < size / 10
            if not inside:
                row += b'\0\0\0'
                bits.append(1)
            elif cross and (x - c) ** 2 + (y - c) ** 2 <= (size / 2.8) ** 2:
                row += b'\xff\xff\xff'
                bits.append(0)
            else:
                row += bytes((0xb0, 0x40, 0x10))
                bits.append(0)
        row += b'\0' * ((4 - len(row) % 4) % 4)
        xor_rows += row
        packed = bytearray(and_stride)
        for x, bit in enumerate(bits):
            if bit:
                packed[x // 8] |= 0x80 >> (x % 8)
        and_rows += bytes(packed)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 24, 0, len(xor_rows) + len(and_rows), 0, 0, 0, 0)
    return header + xor_rows + and_rows


def ico(sizes):
    images = [icon_image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 24, len(img), offset)
        offset += len(img)
    return out + b''.join(images)


if __name__ == '__main__':
    files = {
        'setup.ico': ico([32, 16]),
        'banner-tall.bmp': banner(80, 417, (40, 90, 200)),
        'banner-narrow.bmp': banner(60, 340, (40, 90, 200)),
        'banner2-tall.bmp': banner(80, 417, (30, 150, 80)),
        'banner2-narrow.bmp': banner(60, 340, (30, 150, 80)),
    }
    for name, data in files.items():
        with open(name, 'wb') as f:
            f.write(data)
