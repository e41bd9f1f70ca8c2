#!/usr/bin/env python3
"""Writes the pictures of the install-type and component page: the check-state strips of the
component tree (15 x 15 images side by side, white is transparent) and the 32 x 32 icons of the
install types and of the change page's item.  Run it in this folder after a change; the
pictures are kept beside it.

states-config.bmp (5 images): none, empty box, checked box, none, green tick without a box.
states-change.bmp (7 images): none, empty box, checked box, box with a red cross, none, none, none."""
import struct

WHITE, BLACK, GREY, GREEN, RED = (255, 255, 255), (0, 0, 0), (128, 128, 128), (0, 140, 0), (200, 0, 0)
FACE = (250, 250, 250)


def bmp_24(width, height, pixel):
    stride = (width * 3 + 3) & ~3
    rows = b''
    for y in reversed(range(height)):
        row = b''.join(struct.pack('<BBB', *reversed(pixel(x, y))) for x in range(width))
        rows += row + b'\0' * (stride - width * 3)
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    offset = 14 + len(header)
    return b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset) + header + rows


def on_tick(x, y):
    # Two strokes: down-right from (3, 7) to (6, 10), then up-right to (11, 4); two pixels thick.
    for i in range(4):
        if (x, y) in ((3 + i, 7 + i), (3 + i, 8 + i)):
            return True
    for i in range(6):
        if (x, y) in ((6 + i, 10 - i), (6 + i, 11 - i)):
            return True
    return False


def state_pixel(kind, x, y):
    box = 1 <= x <= 13 and 1 <= y <= 13
    edge = box and (x in (1, 13) or y in (1, 13))
    if kind == 'none':
        return WHITE
    if kind == 'tick':
        return GREEN if on_tick(x, y) else WHITE
    if edge:
        return GREY
    if not box:
        return WHITE
    if kind == 'checked' and on_tick(x, y):
        return BLACK
    if kind == 'cross' and 4 <= x <= 10 and 4 <= y <= 10 and (x - y in (0, 1) or x + y in (14, 15)):
        return RED
    return FACE


def strip(kinds):
    return bmp_24(15 * len(kinds), 15, lambda x, y: state_pixel(kinds[x // 15], x % 15, y))


def icon(fill, mark):
    """A 32 x 32 icon of 24 bits with its AND mask: a rounded square in the fill colour with a mark."""
    size = 32
    xor_rows, and_rows = b'', b''
    for y in reversed(range(size)):
        row, bits = b'', []
        for x in range(size):
            inside = 2 <= x <= 29 and 2 <= y <= 29 and not ((x in (2, 29)) and (y in (2, 29)))
            if not inside:
                row += b'\0\0\0'
                bits.append(1)
                continue
            colour = mark(x, y) or fill
            row += struct.pack('<BBB', *reversed(colour))
            bits.append(0)
        xor_rows += row
        mask = 0
        for b in bits:
            mask = (mask << 1) | b
        and_rows += struct.pack('>I', mask)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 24, 0, len(xor_rows) + len(and_rows), 0, 0, 0, 0)
    image = header + xor_rows + and_rows
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 0, 0, 1, 24, len(image), 22) + image


def bars(count):
    # count white bars: the share of the product an install type brings.
    def mark(x, y):
        for i in range(count):
            top = 7 + i * 6
            if 7 <= x <= 24 and top <= y <= top + 3:
                return WHITE
        return None
    return mark


def gear(x, y):
    d = (x - 15.5) ** 2 + (y - 15.5) ** 2
    if 20 <= d <= 64 or ((abs(x - 15.5) < 2 or abs(y - 15.5) < 2) and d <= 121):
        return WHITE
    return None


def pencil(x, y):
    if 6 <= x <= 25 and abs((31 - x) - y) <= 2:
        return WHITE
    return None


FILES = {
    'states-config.bmp': strip(['none', 'empty', 'checked', 'none', 'tick']),
    'states-change.bmp': strip(['none', 'empty', 'checked', 'cross', 'none', 'none', 'none']),
    'type-typical.ico': icon((40, 90, 200), bars(3)),
    'type-minimal.ico': icon((40, 150, 110), bars(1)),
    'type-custom.ico': icon((190, 110, 30), gear),
    'change.ico': icon((120, 60, 170), pencil),
}

if __name__ == '__main__':
    for name, data in FILES.items():
        with open(name, 'wb') as f:
            f.write(data)
