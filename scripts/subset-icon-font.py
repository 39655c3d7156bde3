#!/usr/bin/env python3
"""Builds the app's icon font: the Material Design icon font cut down to the glyphs the theme
names, renamed to a family of its own so that the system's copy of the full font (which fontconfig
also knows as "Material Icons") is never picked instead.

usage: subset-icon-font.py <full font .ttf> <theme.h> <output .ttf>
"""
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "benchLoft Icons"
POSTSCRIPT = "benchLoftIcons-Regular"


def glyph_code_points(theme_header):
    text = open(theme_header, encoding="utf-8").read()
    block = re.search(r"namespace glyph \{(.*?)\} // namespace glyph", text, re.S)
    if not block:
        sys.exit(f"{theme_header}: no glyph namespace")
    points = sorted({int(hex_value, 16) for hex_value in re.findall(r"char16_t\s+\w+\s*=\s*0x([0-9a-fA-F]+)", block.group(1))})
    if not points:
        sys.exit(f"{theme_header}: no glyphs")
    return points


def main(source, theme_header, output):
    font = TTFont(source)
    options = subset.Options()
    options.layout_features = []  # code points only: no ligatures by icon name
    options.hinting = False
    options.name_IDs = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=glyph_code_points(theme_header))
    subsetter.subset(font)
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 16):
            names.setName(FAMILY, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 4:
            names.setName(FAMILY + " Regular", record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 6:
            names.setName(POSTSCRIPT, record.nameID, record.platformID, record.platEncID, record.langID)
    font.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
