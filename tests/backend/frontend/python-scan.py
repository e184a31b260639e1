"""Scans through python3-sane with the whole stack behind it (libsane's
loader, our backend, the driver, the image library and the virtual
scanner, whose feeder the script fills before each job: the driver pulls
every sheet of the feeder into a job, so each job starts with its own):

  - init, the device list holds the virtual scanner, open;
  - mode, resolution, source and area set as options; the parameters
    and the grey page match them, and the page is the sheet's picture;
  - a black page is cancelled after part of it was read; the next scan on
    the same handle gives a whole page of the pattern, nothing of the
    cancelled one;
  - the duplex feeder through the module's multi-scan iterator gives the
    sheets front and rear in turn, then stops at the empty feeder.

Prints one line per step; any failure raises (exit status 1)."""
import ctypes
import math
import sys

import _sane
import sane

DEVICE = "mardosk_qtxseries:libusb:001:005"
# 100 mm at 100 dpi; the backend rounds the pixel count either way.
AREA_MM = 100.0
DPI = 100
FRONT, REAR = 0, 1

vscan = ctypes.CDLL("libusb-0.1.so.4")  # the library the driver already loaded
vscan.vscan_render_page.argtypes = [ctypes.c_int] * 6 + [ctypes.c_char_p]
vscan.vscan_load_profile_text.argtypes = [ctypes.c_char_p]
vscan.vscan_last_error.restype = ctypes.c_char_p


def load_feeder(sheets, extra=""):
    """Fresh paper: the scanner behind the open handle gets a new feeder."""
    text = "[scanner]\nsheets = %d\nduplex-arrangement = 4\n%s" % (sheets, extra)
    assert vscan.vscan_load_profile_text(text.encode()) == 0, vscan.vscan_last_error()


def rendered(sheet, side, width, height):
    """The grey picture the virtual scanner sees on a side of a sheet."""
    pixels = ctypes.create_string_buffer(width * height)
    assert vscan.vscan_render_page(0, sheet, side, width, height, 1, pixels) == 0
    return pixels.raw


def psnr(got, want):
    assert len(got) == len(want)
    squares = sum((a - b) * (a - b) for a, b in zip(got, want))
    return math.inf if squares == 0 else 10 * math.log10(255 * 255 * len(got) / squares)


def check_page(image, sheet, side, candidates, what):
    """The page has the requested size and is the picture of (sheet, side):
    close to it (JPEG tolerance) and closer than to any other candidate,
    which differ only in the sheet label."""
    width, height = image.size
    assert image.mode == "L", (what, image.mode)
    assert abs(width - 394) <= 2 and abs(height - 394) <= 2, (what, image.size)
    got = image.tobytes()
    scores = {c: psnr(got, rendered(c[0], c[1], width, height)) for c in candidates}
    best = max(scores, key=scores.get)
    assert scores[(sheet, side)] > 40, (what, scores)
    assert best == (sheet, side), (what, "looks like", best, scores)
    runner_up = max(v for c, v in scores.items() if c != best)
    print("%s: %dx%d, sheet %d %s, PSNR %.1f dB (next best %.1f dB)" %
          (what, width, height, sheet, "rear" if side else "front", scores[best], runner_up))


def set_page_options(device, source):
    device.source = source
    device.mode = "Gray"
    device.resolution = DPI
    # The area stays as set when the source changes, so it comes last.
    device.tl_x, device.tl_y = 0.0, 0.0
    device.br_x, device.br_y = AREA_MM, AREA_MM


def main():
    version = sane.init()
    assert version[1] == 1, version
    devices = sane.get_devices()
    assert DEVICE in [d[0] for d in devices], devices
    print("listed:", [d for d in devices if d[0] == DEVICE][0])

    device = sane.open(DEVICE)
    for name in ("mode", "resolution", "source", "tl_x", "tl_y", "br_x", "br_y"):
        assert name in device.optlist, (name, device.optlist)

    set_page_options(device, "ADF Front")
    assert (device.mode, device.resolution, device.source) == ("Gray", DPI, "ADF Front")
    assert device.area == ((0.0, 0.0), (AREA_MM, AREA_MM)), device.area
    fmt, last, (pixels, lines), depth, bpl = device.get_parameters()
    assert (fmt, last, depth) == ("gray", True, 8), device.get_parameters()
    assert abs(pixels - 394) <= 2 and abs(lines - 394) <= 2 and bpl == pixels, device.get_parameters()
    print("parameters: %d x %d, %d bytes per line" % (pixels, lines, bpl))

    sides = [(s, side) for s in (1, 2) for side in (FRONT, REAR)]
    load_feeder(2)
    image = device.scan()
    assert image.size == (pixels, lines), (image.size, pixels, lines)
    check_page(image, 1, FRONT, sides, "grey page")

    # Start a black page, read part of it, cancel. The progress callback
    # runs between reads; the module's next read then answers "cancelled".
    load_feeder(2, "[sheet 1]\nfront = flat:0\n[sheet 2]\nfront = flat:0\n")
    read = []

    def cancel_after_some(done, total):
        read.append((done, total))
        if done >= total // 4:
            device.cancel()

    device.start()
    try:
        device.snap(progress=cancel_after_some)
    except _sane.error as error:
        assert "cancel" in str(error).lower(), error
    else:
        raise AssertionError("the cancelled page was read whole")
    # The module reports progress in lines.
    done, total = read[-1]
    assert total == lines and 0 < done < lines and len(read) == done, (read[-3:], lines)
    print("cancelled after %d of %d lines" % (done, total))

    # The next scan on the same handle: a whole page of the pattern, with
    # nothing of the black page left in it.
    load_feeder(1)
    image = device.scan()
    check_page(image, 1, FRONT, sides[:2], "page after the cancel")

    # Two sheets on both sides through the feeder iterator.
    load_feeder(2)
    set_page_options(device, "ADF Duplex")
    pages = []
    for image in device.multi_scan():
        pages.append(image)
        # Between pages of the job the options read as they are; setting
        # one waits for the end of the job.
        assert (device.mode, device.resolution) == ("Gray", DPI), (device.mode, device.resolution)
        try:
            device.resolution = DPI * 2
        except _sane.error as error:
            assert "busy" in str(error).lower(), error
        else:
            raise AssertionError("an option was set between pages of a job")
    expected = [(1, FRONT), (1, REAR), (2, FRONT), (2, REAR)]
    assert len(pages) == len(expected), len(pages)
    for n, (image, (sheet, side)) in enumerate(zip(pages, expected), 1):
        check_page(image, sheet, side, sides, "duplex page %d" % n)

    # Below the device's minimum resolution the page is reduced; once it
    # has begun, its reduced geometry is announced, and the page read has it.
    load_feeder(1)
    set_page_options(device, "ADF Front")
    device.resolution = 75
    device.start()
    fmt, last, (pixels, lines), depth, bpl = device.get_parameters()
    assert abs(pixels - 295) <= 2 and abs(lines - 295) <= 2 and bpl == pixels, device.get_parameters()
    image = device.snap()
    assert image.size == (pixels, lines), (image.size, pixels, lines)
    assert len(set(image.tobytes())) > 2, "an empty page"
    print("75 dpi page: %dx%d, as announced at its start" % image.size)

    # The feeder is empty now.
    try:
        device.scan()
    except _sane.error as error:
        assert "out of documents" in str(error), error
    else:
        raise AssertionError("a scan from the empty feeder gave a page")
    device.close()
    sane.exit()
    print("python3-sane scans through the whole stack")


if __name__ == "__main__":
    main()
