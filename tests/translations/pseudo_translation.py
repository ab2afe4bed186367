#!/usr/bin/env python3
"""Writes a pseudo-translation of a .ts file: every text its own source made about 40 % longer,
its vowels accented, placeholders (%1), accelerators (&) and line breaks kept. Windows shown in it
show whether a translation's longer texts fit their controls.

    pseudo_translation.py IN.ts OUT.ts
"""
import math
import re
import sys
import xml.etree.ElementTree as ET

# The text of a message, as the check of the translations reads it.
from check_translations import message_text

ACCENTED = str.maketrans('aeiouAEIOU', 'áéíóúÁÉÍÓÚ')
PADDING = 'ëxträ'
# The end of a line that the padding goes before: a colon, an ellipsis, a menu bar item's " |".
TRAILER = re.compile(r'(\s*(?:\||\.\.\.|:|\?|!|\.)?\s*)$')


def longer_line(line):
    body = line.rstrip('\r')
    ending = line[len(body):]
    if not re.search(r'[A-Za-z]', body):
        return line
    trailer = TRAILER.search(body).group(1)
    core = body[:len(body) - len(trailer)] if trailer else body
    # Placeholders keep their digits; only letters outside them change.
    core = re.sub(r'%\d|[^%]+|%', lambda m: m.group(0) if re.fullmatch(r'%\d', m.group(0))
                  else m.group(0).translate(ACCENTED), core)
    extra = math.ceil(0.4 * len(body))
    padding = (PADDING * (extra // len(PADDING) + 1))[:extra]
    return core + padding + trailer + ending


def longer(text):
    return '\n'.join(longer_line(line) for line in text.split('\n'))


def main():
    source, target = sys.argv[1:3]
    tree = ET.parse(source)
    root = tree.getroot()
    root.set('language', 'eo')
    for message in root.iter('message'):
        translation = message.find('translation')
        for child in list(translation):
            translation.remove(child)
        translation.attrib.pop('type', None)
        # XML text cannot keep a carriage return (a reader makes it a line feed): it is left out.
        translation.text = longer(message_text(message.find('source'))).replace('\r', '')
    tree.write(target, encoding='utf-8', xml_declaration=True)


if __name__ == '__main__':
    main()
