#!/usr/bin/python3
"""check-header-exports.py <header> <version-script> <library>...

Every function the interface header declares with KW_API must be in the
version script's global list and defined as a function in each library's
dynamic symbol table; and every KW name the script exports must be
declared in the header (no export without its prototype).
"""
import re
import subprocess
import sys


def header_functions(path):
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    text = "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("#"))
    # The declared name is the last identifier before the first "(" of the
    # declaration that KW_API opens.
    return {m.group(1) for m in re.finditer(r"\bKW_API\b[^;{(]*?\b([A-Za-z_]\w*)\s*\(", text)}


def script_globals(path):
    text = re.sub(r"#[^\n]*", " ", open(path, encoding="utf-8").read())
    m = re.search(r"global:(.*?)(local:|\}\s*;\s*$)", text, flags=re.S)
    if not m:
        sys.exit(f"{path}: no global section")
    body = re.sub(r'extern\s+"C(\+\+)?"\s*\{', " ", m.group(1)).replace("}", " ")
    return {name.strip().strip('"') for name in body.split(";") if name.strip()}


def library_functions(path):
    out = subprocess.run(["nm", "-D", "--defined-only", path], check=True, capture_output=True,
                         text=True).stdout
    return {parts[2] for parts in (line.split() for line in out.splitlines())
            if len(parts) == 3 and parts[1] in ("T", "W", "i")}


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    header, script, libraries = sys.argv[1], sys.argv[2], sys.argv[3:]
    declared = header_functions(header)
    if not declared:
        sys.exit(f"{header}: no KW_API declarations found")
    exported = script_globals(script)
    failed = False

    for name in sorted(declared - exported):
        print(f"declared in {header} but not in {script}: {name}")
        failed = True
    script_kw = {n for n in exported if re.fullmatch(r"KW[A-Z]\w*", n)}
    for name in sorted(script_kw - declared):
        print(f"exported by {script} but not declared in {header}: {name}")
        failed = True
    for library in libraries:
        defined = library_functions(library)
        for name in sorted(declared - defined):
            print(f"declared in {header} but not a function exported by {library}: {name}")
            failed = True

    if failed:
        return 1
    print(f"{len(declared)} functions of {header} exported by {', '.join(libraries)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
