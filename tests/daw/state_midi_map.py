#!/usr/bin/env python3
"""Gives the KELVATRO state that Ardour saved in a session a MIDI map, as the
plug-in writes it (the "midiMap" attribute of its state's root element).

usage: state_midi_map.py VST3|LV2 SESSION_FOLDER MAP_TEXT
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


def with_map(chunk: bytes, text: str, vst3: bool) -> bytes:
    data = bytearray(chunk)
    attribute = (' midiMap="' + text.replace('&', '&amp;').replace('"', '&quot;').replace('\n', '&#10;') + '"').encode()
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
    bits = 0
    for i, c in enumerate(chars):
        bits |= JUCE_BASE64.index(c) << (6 * i)
    return bits.to_bytes((len(chars) * 6 + 7) // 8, 'little')[:int(size)]


def juce_encode(data: bytes) -> str:
    bits = int.from_bytes(data, 'little')
    count = (len(data) * 8 + 5) // 6
    return str(len(data)) + '.' + ''.join(JUCE_BASE64[(bits >> (6 * i)) & 63] for i in range(count))


def edit(path: str, pattern: str, change):
    with open(path) as f:
        text = f.read()
    found = re.search(pattern, text)
    if not found:
        sys.exit('no plug-in state in ' + path)
    with open(path, 'w') as f:
        f.write(text[:found.start(1)] + change(found.group(1)) + text[found.end(1):])


def main():
    format_, session, text = sys.argv[1:4]
    if format_ == 'VST3':
        edit(session + '/s.ardour', r'<chunk>(.*?)</chunk>',
             lambda chunk: base64.b64encode(with_map(base64.b64decode(chunk), text, True)).decode())
    else:
        states = glob.glob(session + '/plugins/*/state*/state.ttl')
        if not states:
            sys.exit('no LV2 state in ' + session)
        last = max(states, key=lambda p: int(re.search(r'state(\d+)/state.ttl$', p).group(1)))
        edit(last, r'StateString> "([^"]*)"', lambda state: juce_encode(with_map(juce_decode(state), text, False)))


main()
