#!/usr/bin/python3
"""Checks the pages a front-end wrote against what the virtual scanner drew.

  pagecheck.py picture FILE
      writes the colour-patch picture (P6, PICTURE pixels) the virtual
      scanner can feed; on a larger page it lies in the top-left corner
  pagecheck.py check DIR [options]
      DIR/page1.pnm, page2.pnm, ... as one batch wrote them

check options:
  --mode gray|color|lineart   P5, P6 or P4 pages
  --size MMxMM@DPI            the requested area and resolution
  --sides S1,S2,...           one entry a page, in order: "pattern",
                              "pattern:LABEL" (the sheet number and F or R
                              drawn beside the corner square), "patches" or
                              "any" (a page too small to show the pattern:
                              its size alone)
  --tone FILE                 colour pages: three lines (red, green, blue)
                              of 256 values the picture goes through
  --windows FILE --window-dpi N
                              every page window of the virtual scanner's
                              transcript FILE has the area's size at N dpi

The pattern (virtual-scanner/README.md): white paper; across the middle half
of the page eight vertical bands (grey 0, 36, 73, 109, 146, 182, 219, 255, or
black, red, green, blue, cyan, magenta, yellow, white); a black square in the
top-left corner, 4u wide, u = min(width, height) / 64; the label in 3x5 block
glyphs of u x u cells, glyph g at x = 6u + 4ug, y = u.
"""
import os
import re
import sys

GREYS = [k * 255 // 7 for k in range(8)]
COLOURS = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255),
           (0, 255, 255), (255, 0, 255), (255, 255, 0), (255, 255, 255)]
GLYPHS = {"0": (7, 5, 5, 5, 7), "1": (2, 6, 2, 2, 7), "2": (7, 1, 7, 4, 7), "3": (7, 1, 7, 1, 7),
          "4": (5, 5, 7, 1, 1), "5": (7, 4, 7, 1, 7), "6": (7, 4, 7, 5, 7), "7": (7, 1, 1, 1, 1),
          "8": (7, 5, 7, 5, 7), "9": (7, 5, 7, 1, 7), "F": (7, 4, 6, 4, 4), "R": (6, 5, 6, 5, 5)}

# Mean differences JPEG may leave in a flat area, after the tone curve.
GREY_TOLERANCE = 6
COLOUR_TOLERANCE = 8


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


class Page:
    """A PNM page: P4 (1 = black), P5 or P6, 8-bit."""

    def __init__(self, path):
        data = open(path, "rb").read()
        fields, pos = [], 0
        while len(fields) < (3 if data[:2] == b"P4" else 4):
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pos += 1  # the one blank after the header
        self.magic = fields[0].decode()
        self.width, self.height = int(fields[1]), int(fields[2])
        expect(self.magic in ("P4", "P5", "P6"), f"{path}: {self.magic} page")
        expect(self.magic == "P4" or int(fields[3]) == 255, f"{path}: maxval {fields[-1]}")
        self.channels = {"P4": 1, "P5": 1, "P6": 3}[self.magic]
        self.stride = (self.width + 7) // 8 if self.magic == "P4" else self.width * self.channels
        self.pixels = data[pos:]
        expect(len(self.pixels) == self.stride * self.height,
               f"{path}: {len(self.pixels)} bytes for {self.width}x{self.height} {self.magic}")

    def rgb(self, x, y):
        if self.magic == "P4":
            bit = self.pixels[y * self.stride + x // 8] >> (7 - x % 8) & 1
            v = 0 if bit else 255
            return (v, v, v)
        at = y * self.stride + x * self.channels
        if self.channels == 1:
            return (self.pixels[at],) * 3
        return tuple(self.pixels[at:at + 3])

    def mean(self, box):
        """Mean (r, g, b) over box = (x0, y0, x1, y1), pixels x0 <= x < x1."""
        x0, y0, x1, y1 = (int(v) for v in box)
        expect(x1 > x0 and y1 > y0, f"empty box {box}")
        sums = [0, 0, 0]
        for y in range(y0, y1):
            for x in range(x0, x1):
                for c, v in enumerate(self.rgb(x, y)):
                    sums[c] += v
        n = (x1 - x0) * (y1 - y0)
        return tuple(s / n for s in sums)

    def ink(self, box):
        return sum(self.mean(box)) / 3 < 128


PICTURE = (160, 160)


def patches():
    """The colour patches of the patch picture: (box, (r, g, b)). Mid-tone
    values, where the default tone curve moves them far from themselves."""
    width, height = PICTURE
    colours = [(60, 120, 180), (180, 60, 120), (120, 180, 60), (90, 90, 90),
               (150, 150, 150), (200, 100, 50), (50, 150, 100), (110, 70, 160)]
    out = []
    for i, colour in enumerate(colours):
        c, r = i % 4, i // 4
        top = height // 6 + r * height // 3
        out.append(((c * width // 4, top, (c + 1) * width // 4, top + height // 4), colour))
    return out


def write_picture(path):
    width, height = PICTURE
    rows = [bytearray(b"\xff" * 3 * width) for _ in range(height)]
    for (x0, y0, x1, y1), colour in patches():
        for y in range(y0, y1):
            rows[y][3 * x0:3 * x1] = bytes(colour) * (x1 - x0)
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        for row in rows:
            f.write(row)


def inner(box, margin):
    """The middle of a box, a fraction `margin` of its size off each side."""
    x0, y0, x1, y1 = box
    mx, my = (x1 - x0) * margin, (y1 - y0) * margin
    return (round(x0 + mx), round(y0 + my), round(x1 - mx), round(y1 - my))


def close(found, wanted, tolerance):
    return all(abs(f - w) <= tolerance for f, w in zip(found, wanted))


def check_pattern(page, mode, tone, label):
    w, h = page.width, page.height
    for k in range(8):
        box = inner((k * w / 8, h / 4, (k + 1) * w / 8, h - h / 4), 0.25)
        found = page.mean(box)
        if mode == "lineart":
            # Dark bands black, light ones white; the two middle greys are
            # left to the threshold.
            if k <= 2 or k >= 5:
                wanted = (0,) * 3 if GREYS[k] < 128 else (255,) * 3
                expect(close(found, wanted, 8), f"band {k}: {found}, expected {wanted[0]}")
            continue
        if mode == "gray":
            wanted, tolerance = (GREYS[k],) * 3, GREY_TOLERANCE
        else:
            wanted = tuple(tone[c][v] for c, v in enumerate(COLOURS[k]))
            tolerance = COLOUR_TOLERANCE
        expect(close(found, wanted, tolerance), f"band {k}: {found}, expected {wanted}")
    paper = page.mean(inner((0, h - h / 4, w, h), 0.2))
    expect(close(paper, (255, 255, 255), 4), f"paper: {paper}")
    u = max(1, min(w, h) // 64)
    square = page.mean(inner((0, 0, 4 * u, 4 * u), 0.25))
    expect(close(square, (0, 0, 0), 40), f"corner square: {square}")
    if label:
        found = read_label(page, len(label))
        expect(found == label, f"label {found!r}, expected {label!r}")


def read_label(page, glyphs):
    u = max(1, min(page.width, page.height) // 64)
    text = ""
    for g in range(glyphs):
        left = 6 * u + 4 * u * g
        cells = []
        for row in range(5):
            bits = 0
            for c in range(3):
                x, y = left + c * u, u + row * u
                bits = bits << 1 | page.ink(inner((x, y, x + u, y + u), 0.25 if u >= 4 else 0))
            cells.append(bits)
        text += next((ch for ch, shape in GLYPHS.items() if shape == tuple(cells)), "?")
    return text


def check_patches(page, tone):
    for box, colour in patches():
        found = page.mean(inner(box, 0.2))
        wanted = tuple(tone[c][v] for c, v in enumerate(colour))
        expect(close(found, wanted, COLOUR_TOLERANCE), f"patch {colour}: {found}, expected {wanted}")


def pixels_at(mm, dpi):
    return mm * dpi / 25.4


def check_size(page, mode, size):
    m = re.fullmatch(r"([\d.]+)x([\d.]+)@(\d+)", size)
    width, height = pixels_at(float(m[1]), int(m[3])), pixels_at(float(m[2]), int(m[3]))
    # Lines to within one; pixels cut down to the device's pixel boundary (8).
    expect(abs(page.height - height) <= 1, f"{page.height} lines, expected about {height:.1f}")
    expect(width - 8 <= page.width <= width + 1, f"{page.width} pixels, expected about {width:.1f}")
    expect(mode != "lineart" or page.width % 8 == 0, f"{page.width} line-art pixels")


def check_windows(transcript, size, dpi):
    m = re.fullmatch(r"([\d.]+)x([\d.]+)@(\d+)", size)
    width, height = pixels_at(float(m[1]), dpi), pixels_at(float(m[2]), dpi)
    windows = re.findall(r"\[window (\d+)x(\d+) ", open(transcript).read())
    expect(windows, "no window in the transcript")
    for pixels, lines in windows:
        expect(width - 8 <= int(pixels) <= width + 1 and abs(int(lines) - height) <= 1,
               f"window {pixels}x{lines}, expected about {width:.1f}x{height:.1f} ({dpi} dpi)")


def check(args):
    opts = dict(zip(args[1::2], args[2::2]))
    folder, mode = args[0], opts["--mode"]
    sides = opts["--sides"].split(",")
    tone = [list(range(256))] * 3
    if "--tone" in opts:
        tone = [[int(v) for v in line.split()] for line in open(opts["--tone"])]
        expect(len(tone) == 3 and all(len(t) == 256 for t in tone), "tone tables")
    names = sorted((f for f in os.listdir(folder) if re.fullmatch(r"page\d+\.pnm", f)),
                   key=lambda f: int(f[4:-4]))
    expect(names == [f"page{n}.pnm" for n in range(1, len(sides) + 1)],
           f"pages {names}, expected {len(sides)}")
    magic = {"gray": "P5", "color": "P6", "lineart": "P4"}[mode]
    for name, side in zip(names, sides):
        page = Page(os.path.join(folder, name))
        try:
            expect(page.magic == magic, f"{page.magic}, expected {magic}")
            check_size(page, mode, opts["--size"])
            if side == "patches":
                check_patches(page, tone)
            elif side == "any":
                pass
            else:
                expect(side.split(":")[0] == "pattern", f"unknown side {side}")
                check_pattern(page, mode, tone, side.partition(":")[2])
        except Failure as e:
            raise Failure(f"{name} ({side}, {page.width}x{page.height}): {e}")
    if "--windows" in opts:
        check_windows(opts["--windows"], opts["--size"], int(opts["--window-dpi"]))
    print(f"{len(names)} {mode} pages as drawn: {','.join(sides)}")


def main():
    try:
        if sys.argv[1] == "picture":
            write_picture(sys.argv[2])
        elif sys.argv[1] == "check":
            check(sys.argv[2:])
        else:
            sys.exit(__doc__)
    except Failure as e:
        print(f"FAILED: {e}")
        sys.exit(1)


if __name__ == "__main__":
    main()
