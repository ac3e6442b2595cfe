#!/usr/bin/env python3
"""The Russian texts of the sources and the English catalog, read side by side.

texts.py SOURCE_DIR PO_FILE          checks that every Russian string literal of the sources has
                                     an English text in the catalog, and that the catalog holds
                                     no text the sources lost; exit 1 with the list otherwise.
texts.py --missing SOURCE_DIR PO_FILE  prints the missing ones as catalog entries to fill in.
"""
import pathlib
import re
import sys

CYRILLIC = re.compile('[\u0400-\u04ff]')
# Comments, character literals and string literals, in the order the compiler meets them.
TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|\'(?:[^\'\\\n]|\\.)*\'|"((?:[^"\\\n]|\\.)*)"', re.S)
ESCAPES = {'n': '\n', 't': '\t', '"': '"', '\\': '\\', "'": "'", 'r': '\r', '0': '\0'}


def unescape(text):
    return re.sub(r'\\(.)', lambda m: ESCAPES.get(m.group(1), m.group(1)), text)


def source_texts(folder):
    """Every string literal with Cyrillic in it (adjacent literals joined), with its place."""
    texts = {}
    for path in sorted(pathlib.Path(folder).rglob('*')):
        if path.suffix not in ('.cpp', '.h'):
            continue
        code = path.read_text(encoding='utf-8')
        pending, end, line = None, 0, 0
        for match in TOKEN.finditer(code):
            if match.group(1) is None:
                continue
            between = code[end:match.start()]
            if pending is not None and between.strip() == '':
                pending += unescape(match.group(1))
            else:
                if pending is not None and CYRILLIC.search(pending):
                    texts.setdefault(pending, f'{path}:{line}')
                pending, line = unescape(match.group(1)), code.count('\n', 0, match.start()) + 1
            end = match.end()
        if pending is not None and CYRILLIC.search(pending):
            texts.setdefault(pending, f'{path}:{line}')
    return texts


def po_strings(lines, start):
    parts, i = [], start
    while i < len(lines) and lines[i].lstrip().startswith('"'):
        parts.append(unescape(lines[i].strip()[1:-1]))
        i += 1
    return ''.join(parts), i


def catalog(path):
    entries = {}
    lines = pathlib.Path(path).read_text(encoding='utf-8').splitlines()
    i = 0
    while i < len(lines):
        if lines[i].startswith('msgid '):
            lines[i] = lines[i][6:]
            msgid, i = po_strings(lines, i)
            if i < len(lines) and lines[i].startswith('msgstr '):
                lines[i] = lines[i][7:]
                msgstr, i = po_strings(lines, i)
                if msgid:
                    entries[msgid] = msgstr
            continue
        i += 1
    return entries


def po_quote(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n') + '"'


def main(argv):
    missing_only = argv[:1] == ['--missing']
    if missing_only:
        argv = argv[1:]
    texts = source_texts(argv[0])
    english = catalog(argv[1])
    missing = [t for t in texts if not english.get(t)]
    if missing_only:
        for text in missing:
            print(f'#: {texts[text]}\nmsgid {po_quote(text)}\nmsgstr ""\n')
        return 0
    stale = [t for t in english if t not in texts]
    untranslated = [t for t in english.values() if CYRILLIC.search(t)]
    for text in missing:
        print(f'no English text for {po_quote(text)} ({texts[text]})')
    for text in stale:
        print(f'the catalog holds {po_quote(text)}, which no source has')
    for text in untranslated:
        print(f'an English text in Russian: {po_quote(text)}')
    return 1 if missing or stale or untranslated else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
