#!/usr/bin/env python3
"""The fonts that the drawing tools use, named by file. ./run deps installs
every one of them (fonts-noto-core, fonts-dejavu-core), so what is drawn does
not depend on what else a machine has.

    fonts.py file ROLE   print the file of a role (sans, sans-bold, ...)

The artwork generator lays out text with pango, which finds fonts through
fontconfig: fontconfig_env() gives it a configuration that knows these files
and nothing else.
"""

import os
import sys
from pathlib import Path

NOTO = "/usr/share/fonts/truetype/noto"
DEJAVU = "/usr/share/fonts/truetype/dejavu"

FONTS = {
    "sans": f"{NOTO}/NotoSans-Regular.ttf",
    "sans-bold": f"{NOTO}/NotoSans-Bold.ttf",
    "hebrew": f"{NOTO}/NotoSansHebrew-Regular.ttf",
    "hebrew-bold": f"{NOTO}/NotoSansHebrew-Bold.ttf",
    # Music notes, the telephone and the envelope.
    "symbols": f"{DEJAVU}/DejaVuSans.ttf",
    "symbols-bold": f"{DEJAVU}/DejaVuSans-Bold.ttf",
}
# The family that pango markup names; the others serve the characters it lacks.
FAMILY = "Noto Sans"


def missing():
    return [f for f in FONTS.values() if not os.path.isfile(f)]


def font_file(role):
    path = FONTS[role]
    if not os.path.isfile(path):
        raise FileNotFoundError(f"font file {path} is missing: ./run deps installs it")
    return path


def fontconfig_env(folder):
    """Writes into folder a fontconfig configuration whose only fonts are
    FONTS (links to the files) with a cache of its own, and gives the
    environment variables that make a program use it."""
    lost = missing()
    if lost:
        raise FileNotFoundError(f"font files missing ({', '.join(lost)}): ./run deps installs them")
    folder = Path(folder)
    fonts = folder / "fonts"
    fonts.mkdir(parents=True, exist_ok=True)
    for path in FONTS.values():
        link = fonts / Path(path).name
        if not link.is_symlink():
            link.symlink_to(path)
    (folder / "cache").mkdir(exist_ok=True)
    conf = folder / "fonts.conf"
    conf.write_text('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                    f"<fontconfig>\n  <dir>{fonts}</dir>\n  <cachedir>{folder / 'cache'}</cachedir>\n"
                    "</fontconfig>\n")
    return {"FONTCONFIG_FILE": str(conf)}


def main(argv):
    if len(argv) == 2 and argv[0] == "file" and argv[1] in FONTS:
        print(font_file(argv[1]))
        return 0
    print(f"usage: fonts.py file {'|'.join(FONTS)}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except FileNotFoundError as e:
        sys.exit(f"fonts.py: {e}")
