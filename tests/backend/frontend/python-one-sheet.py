"""python3-sane against the virtual scanner's feeder (four sheets):

  - a second start while the first page is unread is refused as busy,
    and the page then read is still the first sheet's;
  - scan() again and again gives one page a sheet until the feeder is
    empty.

The pages go to DIR/page1.pnm, page2.pnm, ...; the calling script checks
them and counts the sheets fed.

  python-one-sheet.py DIR"""
import os
import sys

import _sane
import sane

DEVICE = "mardosk_qtxseries:libusb:001:005"


def main():
    out = sys.argv[1]
    sane.init()
    device = sane.open(DEVICE)
    device.source = "ADF Front"
    device.mode = "Gray"
    device.resolution = 100
    device.tl_x, device.tl_y = 0.0, 0.0
    device.br_x, device.br_y = 50.0, 50.0

    device.start()
    try:
        device.start()
    except _sane.error as error:
        assert "busy" in str(error).lower(), error
    else:
        raise AssertionError("a second start while the page is unread was taken")
    pages = [device.snap()]
    while True:
        try:
            pages.append(device.scan())
        except _sane.error as error:
            assert "out of documents" in str(error), error
            break
        assert len(pages) <= 10, "more pages than sheets"
    for number, image in enumerate(pages, 1):
        image.save(os.path.join(out, "page%d.pnm" % number))
    device.close()
    sane.exit()
    print("%d pages" % len(pages))


if __name__ == "__main__":
    main()
