#!/usr/bin/env python3
"""Gives the KELVATRO state that Ardour saved in a session attributes of its
root element, as the plug-in writes them (a MIDI map in "midiMap", a tuning's
files in "tuningScale" and "tuningMapping", ...).

usage: state_attributes.py VST3|LV2 SESSION_FOLDER NAME VALUE [NAME VALUE ...]
Both hold the plug-in's XML after "VC2!" and its size. The VST3's chunk (in
s.ardour, base64) is a VST3 preset stream: its component part ("Comp" in the
chunk list at its end) holds it, and every size and offset after the
insertion point grows by what is inserted. The LV2's is the StateString of
its last state.ttl, in JUCE's own base64.
"""
import base64
import glob
import re
import struct
import sys


def xml_attribute(name: str, value: str) -> str:
    return ' ' + name + '="' + value.replace('&', '&amp;').replace('"', '&quot;').replace('\n', '&#10;') + '"'


def with_attributes(chunk: bytes, attributes: str, vst3: bool) -> bytes:
    data = bytearray(chunk)
    attribute = attributes.encode()
    root = data.index(b'<KELVATRO_V1') + len(b'<KELVATRO_V1')
    xml_size = data.index(b'VC2!') + 4
    data[root:root] = attribute
    grow = len(attribute)
    struct.pack_into('<I', data, xml_size, struct.unpack_from('<I', data, xml_size)[0] + grow)
    if not vst3:
        return bytes(data)
    chunk_list = struct.unpack_from('<q', data, 0x28)[0] + grow
    struct.pack_into('<q', data, 0x28, chunk_list)
    if data[chunk_list:chunk_list + 4] != b'List':
        sys.exit('no chunk list where the stream says')
    comp = data.index(b'Comp', chunk_list)
    struct.pack_into('<q', data, comp + 12, struct.unpack_from('<q', data, comp + 12)[0] + grow)
    return bytes(data)


JUCE_BASE64 = '.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+'


# JUCE's base64: "<size>." then 6 bits a character, least significant first.
def juce_decode(text: str) -> bytes:
    size, chars = text.split('.', 1)
    out = bytearray()
    acc = bits = 0
    for c in chars:
        acc |= JUCE_BASE64.index(c) << bits
        bits += 6
        while bits >= 8:
            out.append(acc & 255)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc)
    return bytes(out[:int(size)])


def juce_encode(data: bytes) -> str:
    chars = []
    acc = bits = 0
    for byte in data:
        acc |= byte << bits
        bits += 8
        while bits >= 6:
            chars.append(JUCE_BASE64[acc & 63])
            acc >>= 6
            bits -= 6
    if bits:
        chars.append(JUCE_BASE64[acc & 63])
    return str(len(data)) + '.' + ''.join(chars)


def edit(path: str, pattern: str, change):
    with open(path) as f:
        text = f.read()
    found = re.search(pattern, text)
    if not found:
        sys.exit('no plug-in state in ' + path)
    with open(path, 'w') as f:
        f.write(text[:found.start(1)] + change(found.group(1)) + text[found.end(1):])


def main():
    format_, session = sys.argv[1:3]
    pairs = sys.argv[3:]
    if not pairs or len(pairs) % 2:
        sys.exit('usage: state_attributes.py VST3|LV2 SESSION_FOLDER NAME VALUE [NAME VALUE ...]')
    text = ''.join(xml_attribute(pairs[i], pairs[i + 1]) for i in range(0, len(pairs), 2))
    if format_ == 'VST3':
        edit(session + '/s.ardour', r'<chunk>(.*?)</chunk>',
             lambda chunk: base64.b64encode(with_attributes(base64.b64decode(chunk), text, True)).decode())
    else:
        states = glob.glob(session + '/plugins/*/state*/state.ttl')
        if not states:
            sys.exit('no LV2 state in ' + session)
        last = max(states, key=lambda p: int(re.search(r'state(\d+)/state.ttl$', p).group(1)))
        edit(last, r'StateString> "([^"]*)"', lambda state: juce_encode(with_attributes(juce_decode(state), text, False)))


main()
