"""Opens the listed device at the given position through python3-sane and
prints "opened <name>" or "refused <name>: <error>"."""
import sys

import _sane
import sane

position = int(sys.argv[1])
sane.init()
devices = sane.get_devices()
name = devices[position][0]
try:
    device = sane.open(name)
except _sane.error as error:
    print("refused %s: %s" % (name, error))
else:
    print("opened %s" % name)
    device.close()
sane.exit()
