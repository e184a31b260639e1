# A profile with a mistake on line 3.
[scanner]
serial number = SN0009
