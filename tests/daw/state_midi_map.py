#!/usr/bin/env python3
"""Gives the KELVATRO state that Ardour saved in a session a MIDI map, as the
plug-in writes it (the "midiMap" attribute of its state's root element).

usage: state_midi_map.py VST3 SESSION_FILE MAP_TEXT
The VST3's chunk is a VST3 preset stream: its component part ("Comp" in the
chunk list at its end) holds the plug-in's XML after "VC2!" and its size;
every size and offset after the insertion point grows by what is inserted.
"""
import base64
import re
import struct
import sys


def with_map(chunk: bytes, text: str) -> bytes:
    data = bytearray(chunk)
    attribute = (' midiMap="' + text.replace('&', '&amp;').replace('"', '&quot;').replace('\n', '&#10;') + '"').encode()
    root = data.index(b'<KELVATRO_V1') + len(b'<KELVATRO_V1')
    xml_size = data.index(b'VC2!') + 4
    data[root:root] = attribute
    grow = len(attribute)
    struct.pack_into('<I', data, xml_size, struct.unpack_from('<I', data, xml_size)[0] + grow)
    chunk_list = struct.unpack_from('<q', data, 0x28)[0] + grow
    struct.pack_into('<q', data, 0x28, chunk_list)
    if data[chunk_list:chunk_list + 4] != b'List':
        sys.exit('no chunk list where the stream says')
    comp = data.index(b'Comp', chunk_list)
    struct.pack_into('<q', data, comp + 12, struct.unpack_from('<q', data, comp + 12)[0] + grow)
    return bytes(data)


def main():
    format_, session, text = sys.argv[1:4]
    if format_ != 'VST3':
        sys.exit('only the VST3 state is edited')
    with open(session) as f:
        ardour = f.read()
    found = re.search(r'<chunk>(.*?)</chunk>', ardour)
    if not found:
        sys.exit('no plug-in chunk in ' + session)
    edited = base64.b64encode(with_map(base64.b64decode(found.group(1)), text)).decode()
    with open(session, 'w') as f:
        f.write(ardour.replace(found.group(1), edited))


main()
