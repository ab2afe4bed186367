#!/usr/bin/env python3
"""Checks of the translation files against the sources.

extracted LUPDATE TS SOURCE_LIST OPTION...
    lupdate run over the sources (listed one a line in SOURCE_LIST) into a copy of TS gives TS
    byte for byte: a text that is new or changed in the sources, or one that the sources no
    longer hold, makes a difference. TS has no unfinished message either, and every translation
    keeps the placeholders (%1...) and the one accelerator (&) of its source.
finds TOOL FIXTURE
    TOOL lists exactly the lines of FIXTURE that end in the comment "// listed".
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def message_text(element):
    """The text of a <source> or <translation>, with lupdate's <byte value="xd"/> as CR."""
    if element is None:
        return ''
    text = element.text or ''
    for child in element:
        if child.tag == 'byte':
            text += chr(int(child.get('value').lstrip('x'), 16))
        text += child.tail or ''
    return text


def messages(path):
    for context in ET.parse(path).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            yield name, message


def accelerators(text):
    # "&&" is a literal ampersand; "& " is no accelerator.
    return len(re.findall(r'(?<!&)&(?=[^&\s])', text.replace('&&', '')))


def check_messages(path):
    faults = []
    for context, message in messages(path):
        source = message_text(message.find('source'))
        translation = message.find('translation')
        kind = translation.get('type') if translation is not None else 'missing'
        where = f'{context}: "{source}"'
        if kind in ('unfinished', 'missing'):
            faults.append(f'not translated: {where}')
            continue
        if kind in ('vanished', 'obsolete'):
            faults.append(f'no longer in the sources: {where}')
            continue
        text = message_text(translation)
        if sorted(re.findall(r'%\d', source)) != sorted(re.findall(r'%\d', text)):
            faults.append(f'placeholders differ: {where} -> "{text}"')
        if accelerators(source) != accelerators(text):
            faults.append(f'accelerators differ: {where} -> "{text}"')
    return faults


def extracted(lupdate, ts, source_list, options):
    with open(source_list, encoding='utf-8') as f:
        sources = [line.strip() for line in f if line.strip()]
    faults = check_messages(ts)
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, os.path.basename(ts))
        shutil.copyfile(ts, copy)
        run = subprocess.run([lupdate, *options, *sources, '-ts', copy], capture_output=True,
                             text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr, sep='\n')
            return [f'lupdate failed with {run.returncode}']
        with open(ts, 'rb') as a, open(copy, 'rb') as b:
            if a.read() != b.read():
                committed = {(c, message_text(m.find('source'))) for c, m in messages(ts)}
                updated = {(c, message_text(m.find('source'))) for c, m in messages(copy)}
                for context, source in sorted(updated - committed):
                    faults.append(f'not extracted yet: {context}: "{source}"')
                for context, source in sorted(committed - updated):
                    faults.append(f'no longer in the sources: {context}: "{source}"')
                if updated == committed:
                    faults.append(f'{ts} is not as lupdate writes it')
    return faults


def finds(tool, fixture):
    with open(fixture, encoding='utf-8') as f:
        expected = {n for n, line in enumerate(f, 1) if line.rstrip().endswith('// listed')}
    run = subprocess.run([sys.executable, tool, '--allow', os.devnull, fixture],
                         capture_output=True, text=True)
    print(run.stdout)
    listed = {int(m.group(1)) for m in re.finditer(r':(\d+): "', run.stdout)}
    faults = [f'line {n} not listed' for n in sorted(expected - listed)]
    faults += [f'line {n} listed, but it is not to be' for n in sorted(listed - expected)]
    return faults


def main():
    command, *args = sys.argv[1:]
    if command == 'extracted':
        faults = extracted(args[0], args[1], args[2], args[3:])
        advice = 'run the morvane_lupdate target, then translate what it added'
    elif command == 'finds':
        faults = finds(args[0], args[1])
        advice = None
    else:
        print(__doc__)
        return 2
    for fault in faults:
        print('FAIL:', fault)
    if faults and advice:
        print(f'({advice})')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
