# Two scanners of the build's type with different serial numbers, as a
# test of the start-up profile reads it.
chunk = 4096

[scanner]
serial = SN0001

[scanner]
serial = SN0002
sheets = 3
