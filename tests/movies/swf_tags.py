#!/usr/bin/env python3
"""Lists what a Flash movie holds: its header and its tags.

usage: swf_tags.py MOVIE...            the header, then the tags of the main timeline
                                       (code, name, length; DefineSprite's own tags indented)
       swf_tags.py --summary MOVIE...  one line a movie, the columns of movies.txt:
                                       name signature version width height rate frames
                                       (width and height in pixels, rate in frames per second;
                                       frames is the count of ShowFrame tags)
       swf_tags.py --zws IN OUT        rewrites a movie as an LZMA-compressed one ("ZWS")
       swf_tags.py --write NAME OUT    writes one of the scripted test movies (see MOVIES)

Only the standard library: zlib and lzma for the compressed bodies.
"""
import lzma
import math
import signal
import struct
import sys
import zlib

TAG_NAMES = {
    0: "End", 1: "ShowFrame", 2: "DefineShape", 3: "FreeCharacter", 4: "PlaceObject", 5: "RemoveObject",
    6: "DefineBits", 7: "DefineButton", 8: "JPEGTables", 9: "SetBackgroundColor",
    10: "DefineFont", 11: "DefineText", 12: "DoAction", 13: "DefineFontInfo",
    14: "DefineSound", 15: "StartSound", 17: "DefineButtonSound", 18: "SoundStreamHead",
    19: "SoundStreamBlock", 20: "DefineBitsLossless", 21: "DefineBitsJPEG2",
    22: "DefineShape2", 23: "DefineButtonCxform", 24: "Protect", 26: "PlaceObject2",
    28: "RemoveObject2", 32: "DefineShape3", 33: "DefineText2", 34: "DefineButton2",
    35: "DefineBitsJPEG3", 36: "DefineBitsLossless2", 37: "DefineEditText",
    39: "DefineSprite", 43: "FrameLabel", 45: "SoundStreamHead2", 46: "DefineMorphShape",
    48: "DefineFont2", 56: "ExportAssets", 57: "ImportAssets", 58: "EnableDebugger",
    59: "DoInitAction", 60: "DefineVideoStream", 61: "VideoFrame", 62: "DefineFontInfo2",
    64: "EnableDebugger2", 65: "ScriptLimits", 66: "SetTabIndex", 69: "FileAttributes",
    70: "PlaceObject3", 71: "ImportAssets2", 73: "DefineFontAlignZones",
    74: "CSMTextSettings", 75: "DefineFont3", 76: "SymbolClass", 77: "Metadata",
    78: "DefineScalingGrid", 82: "DoABC", 83: "DefineShape4", 84: "DefineMorphShape2",
    86: "DefineSceneAndFrameLabelData", 87: "DefineBinaryData", 88: "DefineFontName",
    89: "StartSound2", 90: "DefineBitsJPEG4", 91: "DefineFont4",
}


def fail(message):
    sys.exit(f"swf_tags.py: {message}")


def load(path):
    """Returns (signature, version, declared length, uncompressed body after byte 8)."""
    data = open(path, "rb").read()
    if len(data) < 8 or data[:3] not in (b"FWS", b"CWS", b"ZWS"):
        fail(f"{path}: not a Flash movie")
    signature, version = data[:3].decode(), data[3]
    length = struct.unpack_from("<I", data, 4)[0]
    if signature == "FWS":
        body = data[8:]
    elif signature == "CWS":
        body = zlib.decompressobj().decompress(data[8:])
    else:
        # ZWS: compressed length (32 bits), 5 bytes of LZMA properties, raw LZMA data.
        # The "alone" format is the same properties with a 64-bit size in front of the data.
        props = data[12:17]
        alone = props + struct.pack("<Q", length - 8) + data[17:]
        body = lzma.LZMADecompressor(lzma.FORMAT_ALONE).decompress(alone)
    return signature, version, length, body


class Bits:
    def __init__(self, data, pos):
        self.data, self.bit = data, pos * 8

    def unsigned(self, n):
        v = 0
        for _ in range(n):
            byte = self.data[self.bit >> 3]
            v = (v << 1) | ((byte >> (7 - (self.bit & 7))) & 1)
            self.bit += 1
        return v

    def signed(self, n):
        v = self.unsigned(n)
        return v - (1 << n) if n and v & (1 << (n - 1)) else v

    def end(self):
        return (self.bit + 7) >> 3


def header(body):
    """Returns (x-min, x-max, y-min, y-max in twips, rate 8.8, declared frames, first tag)."""
    bits = Bits(body, 0)
    n = bits.unsigned(5)
    rect = [bits.signed(n) for _ in range(4)]
    pos = bits.end()
    rate, frames = struct.unpack_from("<HH", body, pos)
    return rect, rate, frames, pos + 4


def tags(body, pos, end):
    """Yields (code, offset of the data, length) up to and including the End tag."""
    while pos + 2 <= end:
        word = struct.unpack_from("<H", body, pos)[0]
        code, length = word >> 6, word & 0x3F
        pos += 2
        if length == 0x3F:
            length = struct.unpack_from("<I", body, pos)[0]
            pos += 4
        yield code, pos, length
        pos += length
        if code == 0:
            return


def name(code):
    return TAG_NAMES.get(code, "?")


SHAPE_VERSIONS = {2: 1, 22: 2, 32: 3, 83: 4}  # DefineShape tag code: shape version
FILL_TYPES = {0x00: "solid", 0x10: "linear", 0x12: "radial", 0x13: "focal",
              0x40: "bitmap-repeat", 0x41: "bitmap-clip", 0x42: "bitmap-repeat-hard",
              0x43: "bitmap-clip-hard"}
CAPS = ("round", "none", "square")
JOINS = ("round", "bevel", "miter")


def skip_matrix(body, pos):
    bits = Bits(body, pos)
    for _ in ("scale", "rotate-skew"):
        if bits.unsigned(1):
            n = bits.unsigned(5)
            bits.unsigned(2 * n)
    n = bits.unsigned(5)  # translation
    bits.unsigned(2 * n)
    return bits.end()


def fill_style(body, pos, version):
    """Returns (description, position after the style)."""
    kind = body[pos]
    pos += 1
    colour_size = 4 if version >= 3 else 3
    if kind == 0x00:
        colour = body[pos:pos + colour_size].hex()
        return f"solid #{colour}", pos + colour_size
    if kind in (0x10, 0x12, 0x13):
        pos = skip_matrix(body, pos)
        flags = body[pos]
        stops = flags & 0x0F
        pos += 1 + stops * (1 + colour_size) + (2 if kind == 0x13 else 0)
        return f"{FILL_TYPES[kind]} gradient ({stops} stops)", pos
    if kind in FILL_TYPES:
        bitmap = struct.unpack_from("<H", body, pos)[0]
        return f"{FILL_TYPES[kind]} of {bitmap}", skip_matrix(body, pos + 2)
    raise ValueError(f"fill type {kind:#x}")


def count(body, pos):
    n = body[pos]
    return (struct.unpack_from("<H", body, pos + 1)[0], pos + 3) if n == 0xFF else (n, pos + 1)


def shape_styles(body, at, code):
    """The shape's first fill and line styles, as text (styles set later inside the
    shape records are not listed)."""
    version = SHAPE_VERSIONS[code]
    bits = Bits(body, at + 2)  # the shape bounds
    n = bits.unsigned(5)
    bits.unsigned(4 * n)
    pos = bits.end()
    if version == 4:  # the edge bounds and a flags byte
        bits = Bits(body, pos)
        n = bits.unsigned(5)
        bits.unsigned(4 * n)
        pos = bits.end() + 1
    fills, pos = count(body, pos)
    described = []
    for _ in range(fills):
        text, pos = fill_style(body, pos, version)
        described.append(text)
    lines, pos = count(body, pos)
    for _ in range(lines):
        width = struct.unpack_from("<H", body, pos)[0]
        pos += 2
        if version == 4:
            flags = struct.unpack_from(">H", body, pos)[0]
            pos += 2
            start, join, has_fill = flags >> 14, (flags >> 12) & 3, (flags >> 11) & 1
            end = flags & 3
            if join == 2:
                pos += 2  # miter limit
            if has_fill:
                paint, pos = fill_style(body, pos, version)
            else:
                paint, pos = "#" + body[pos:pos + 4].hex(), pos + 4
            described.append(f"line {width} twips {paint} caps {CAPS[start]}/{CAPS[end]} "
                             f"join {JOINS[join]}")
        else:
            size = 4 if version >= 3 else 3
            described.append(f"line {width} twips #{body[pos:pos + size].hex()}")
            pos += size
    return "; ".join(described)


def show(path):
    signature, version, length, body = load(path)
    rect, rate, frames, pos = header(body)
    print(f"{path}: {signature} version {version}, {length} bytes uncompressed, "
          f"stage {rect} twips ({(rect[1] - rect[0]) / 20:g}x{(rect[3] - rect[2]) / 20:g} px), "
          f"{rate / 256:g} fps, {frames} frames declared")
    for code, at, n in tags(body, pos, len(body)):
        styles = ""
        if code in SHAPE_VERSIONS:
            try:
                styles = "  " + shape_styles(body, at, code)
            except (ValueError, IndexError, struct.error) as e:
                styles = f"  (styles unreadable: {e})"
        print(f"  {code:3} {name(code):28} {n}{styles}")
        if code == 39:  # DefineSprite: id, frame count, then its own tags
            for inner, _, m in tags(body, at + 4, at + n):
                print(f"      {inner:3} {name(inner):24} {m}")


def summary(path):
    signature, version, _, body = load(path)
    rect, rate, _, pos = header(body)
    shown = sum(1 for code, _, _ in tags(body, pos, len(body)) if code == 1)
    width, height = (rect[1] - rect[0]) // 20, (rect[3] - rect[2]) // 20
    print(f"{path.rsplit('/', 1)[-1]} {signature} {version} {width} {height} {rate / 256:g} {shown}")


def to_zws(source, target):
    _, version, length, body = load(source)
    packed = lzma.compress(body, format=lzma.FORMAT_ALONE, preset=6)
    props, data = packed[:5], packed[13:]
    with open(target, "wb") as f:
        f.write(b"ZWS" + bytes([version]) + struct.pack("<II", length, len(data)) + props + data)


# ---- writing: the scripted test movies ------------------------------------------------


class BitOut:
    """Bit fields, most significant bit first, padded to a byte by data()."""

    def __init__(self):
        self.bits = []

    def unsigned(self, value, n):
        self.bits += [(value >> i) & 1 for i in range(n - 1, -1, -1)]
        return self

    def signed(self, value, n):
        return self.unsigned(value & ((1 << n) - 1), n)

    def data(self):
        padded = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, padded[i:i + 8])), 2) for i in range(0, len(padded), 8))


def signed_width(*values):
    return max(max(v.bit_length() + 1 for v in values), 1)


def rect_bytes(x_min, x_max, y_min, y_max):
    n = signed_width(x_min, x_max, y_min, y_max)
    out = BitOut().unsigned(n, 5)
    for v in (x_min, x_max, y_min, y_max):
        out.signed(v, n)
    return out.data()


def translate_bytes(tx, ty):
    """A matrix of a translation only (twips)."""
    out = BitOut().unsigned(0, 1).unsigned(0, 1)
    n = signed_width(tx, ty) if tx or ty else 0
    out.unsigned(n, 5)
    if n:
        out.signed(tx, n).signed(ty, n)
    return out.data()


def tag(code, body=b""):
    if len(body) < 0x3F:
        return struct.pack("<H", code << 6 | len(body)) + body
    return struct.pack("<HI", code << 6 | 0x3F, len(body)) + body


def rectangle_records(x, y, width, height):
    """Shape records of one rectangle in fill style 1, with one fill index bit and no lines."""
    records = BitOut().unsigned(1, 4).unsigned(0, 4)
    n = signed_width(x, y)
    records.unsigned(0b000011, 6).unsigned(n, 5).signed(x, n).signed(y, n).unsigned(1, 1)  # move, fill 1
    for dx, dy in ((width, 0), (0, height), (-width, 0), (0, -height)):
        n = max(signed_width(dx, dy), 2)
        records.unsigned(0b11, 2).unsigned(n - 2, 4).unsigned(0, 1)  # a vertical or horizontal line
        records.unsigned(1 if dx == 0 else 0, 1).signed(dy if dx == 0 else dx, n)
    records.unsigned(0, 6)
    return records.data()


def rectangle_shape(shape_id, width, height, rgb):
    """DefineShape (tag 2): a rectangle of width x height twips at the origin, one solid fill."""
    body = struct.pack("<H", shape_id) + rect_bytes(0, width, 0, height) + bytes([1, 0]) + bytes(rgb) + b"\0"
    return tag(2, body + rectangle_records(0, 0, width, height))


def bar_font(font_id, code):
    """DefineFont2 (tag 48) of one glyph for the character `code`: a bar from 100 to 500
    across and 800 up from the baseline (of an em of 1024), advance 600, ascent 900."""
    glyph = rectangle_records(100, -800, 400, 800)
    body = struct.pack("<HBB", font_id, 0x80, 0) + bytes([3]) + b"Bar" + struct.pack("<H", 1)
    body += struct.pack("<HH", 4, 4 + len(glyph)) + glyph + bytes([code])
    body += struct.pack("<hHhh", 900, 124, 0, 600) + rect_bytes(100, 500, -800, 0) + struct.pack("<H", 0)
    return tag(48, body)


def edit_text(text_id, width, height, font_id, font_height):
    """DefineEditText (tag 37): an empty read-only field of width x height twips in the
    embedded font font_id, black."""
    body = struct.pack("<H", text_id) + rect_bytes(0, width, 0, height)
    body += bytes([0x08 | 0x04 | 0x01, 0x10 | 0x01]) + struct.pack("<HH", font_id, font_height)
    return tag(37, body + bytes([0, 0, 0, 255]) + b"\0")


def place3(depth, character, x, y, filters=b"", blend_mode=None):
    """PlaceObject3 of a new character with a translation, a filter list (its bytes, the
    count first) and a blend mode when given."""
    extra = (0x01 if filters else 0) | (0x02 if blend_mode is not None else 0)
    body = bytes([0x02 | 0x04, extra]) + struct.pack("<HH", depth, character) + translate_bytes(x, y)
    return tag(70, body + filters + (bytes([blend_mode]) if blend_mode is not None else b""))


def drop_shadow(rgba, blur, angle, distance):
    """A filter list of one drop shadow, strength 1, low quality, the object drawn over it."""
    fixed = lambda v: struct.pack("<i", round(v * 65536))
    body = bytes([0]) + bytes(rgba) + fixed(blur) + fixed(blur) + fixed(angle) + fixed(distance)
    return bytes([1]) + body + struct.pack("<H", 256) + bytes([0x20 | 1])


def place(depth, character, x, y, name=None):
    """PlaceObject2 of a new character with a translation and, when given, a name."""
    flags = 0x02 | 0x04 | (0x20 if name else 0)
    body = bytes([flags]) + struct.pack("<HH", depth, character) + translate_bytes(x, y)
    return tag(26, body + (name.encode() + b"\0" if name else b""))


def sprite(sprite_id, frames, tags_):
    return tag(39, struct.pack("<HH", sprite_id, frames) + b"".join(tags_))


def movie(tags_, width, height, rate, frames, version=8):
    body = rect_bytes(0, width * 20, 0, height * 20) + struct.pack("<HH", rate << 8, frames) + b"".join(tags_)
    return b"FWS" + bytes([version]) + struct.pack("<I", 8 + len(body)) + body


class Actions:
    """Action records as a compiler writes them; jumps go to labels of the same block."""

    GET_VARIABLE, GET_MEMBER, SET_MEMBER, ADD2, LESS2, NOT = 0x1C, 0x4E, 0x4F, 0x47, 0x48, 0x12
    SET_VARIABLE, EQUALS2, CALL_METHOD, POP = 0x1D, 0x49, 0x52, 0x17
    PLAY, GOTO_FRAME, PUSH, JUMP, IF = 0x06, 0x81, 0x96, 0x99, 0x9D

    def __init__(self):
        self.code, self.labels, self.fixups = bytearray(), {}, []

    def op(self, code, payload=b""):
        self.code.append(code)
        if code >= 0x80:
            self.code += struct.pack("<H", len(payload)) + payload
        return self

    def push(self, *values):
        data = b""
        for v in values:
            data += b"\0" + v.encode() + b"\0" if isinstance(v, str) else b"\x07" + struct.pack("<i", v)
        return self.op(self.PUSH, data)

    def label(self, name):
        self.labels[name] = len(self.code)
        return self

    def branch(self, code, name):
        self.op(code, b"\0\0")
        self.fixups.append((len(self.code) - 2, name))
        return self

    def do_action(self):
        """The DoAction tag: the records, jumps resolved, and the end action."""
        code = bytearray(self.code)
        for at, name in self.fixups:
            code[at:at + 2] = struct.pack("<h", self.labels[name] - (at + 2))
        return tag(12, bytes(code) + b"\0")


def move_box():
    """box._x = box._x + 8; if (box._x > 600) box._x = 0;"""
    a = Actions()
    a.push("box").op(a.GET_VARIABLE).push("_x", "box").op(a.GET_VARIABLE).push("_x").op(a.GET_MEMBER)
    a.push(8).op(a.ADD2).op(a.SET_MEMBER)
    a.push(600, "box").op(a.GET_VARIABLE).push("_x").op(a.GET_MEMBER).op(a.LESS2).op(a.NOT).branch(a.IF, "kept")
    a.push("box").op(a.GET_VARIABLE).push("_x", 0).op(a.SET_MEMBER)
    return a.label("kept").do_action()


def scripted():
    """640x480, 12 fps, 150 frames on dark blue: an orange 60x60 square (a sprite named box)
    placed at 0,200 in frame 1, and in every frame the script that moves it 8 pixels right,
    back to 0 past 600. Nothing but the script moves it."""
    tags_ = [tag(9, bytes([0x20, 0x20, 0x60])), rectangle_shape(1, 1200, 1200, (0xFF, 0x80, 0x00)),
             sprite(2, 1, [place(1, 1, 0, 0), tag(1), tag(0)]), place(1, 2, 0, 4000, "box")]
    for _ in range(150):
        tags_ += [move_box(), tag(1)]
    return movie(tags_ + [tag(0)], 640, 480, 12, 150)


def runaway():
    """640x480, 12 fps, one frame: a green rectangle over the whole stage, and a frame
    script that loops for ever (a jump to itself)."""
    loop = Actions().label("top").branch(Actions.JUMP, "top").do_action()
    tags_ = [rectangle_shape(1, 640 * 20, 480 * 20, (0x30, 0xC0, 0x60)), place(1, 1, 0, 0), loop, tag(1), tag(0)]
    return movie(tags_, 640, 480, 12, 1)


def bluestage():
    """640x480, 12 fps, 24 frames: a blue rectangle over the whole stage."""
    tags_ = [rectangle_shape(1, 640 * 20, 480 * 20, (0x20, 0x40, 0xE0)), place(1, 1, 0, 0)]
    tags_ += [tag(1)] * 24
    return movie(tags_ + [tag(0)], 640, 480, 12, 24)


def player():
    """640x480, 12 fps, 36 frames on black: a player movie as a show starts it. From frame 2
    on, once its variable start is "1", it makes the clip show and loads the show's first
    movie, kvclip0.swf of its own folder, into it (once: loaded is set)."""
    a = Actions()
    a.push("start").op(a.GET_VARIABLE).push("1").op(a.EQUALS2).op(a.NOT).branch(a.IF, "done")
    a.push("loaded").op(a.GET_VARIABLE).branch(a.IF, "done")
    a.push("loaded", 1).op(a.SET_VARIABLE)
    a.push(1, "show", 2, "_root").op(a.GET_VARIABLE).push("createEmptyMovieClip").op(a.CALL_METHOD).op(a.POP)
    a.push("kvclip0.swf", 1, "show").op(a.GET_VARIABLE).push("loadMovie").op(a.CALL_METHOD).op(a.POP)
    check = a.label("done").do_action()
    tags_ = [tag(9, bytes([0, 0, 0])), tag(1)]
    for _ in range(35):
        tags_ += [check, tag(1)]
    return movie(tags_ + [tag(0)], 640, 480, 12, 36)


def call(a, target, method, *args):
    """target.method(args...), its result dropped."""
    a.push(*reversed(args), len(args), target).op(a.GET_VARIABLE).push(method).op(a.CALL_METHOD).op(a.POP)


def assign(a, target, member, value):
    a.push(target).op(a.GET_VARIABLE).push(member, value).op(a.SET_MEMBER)


def looks():
    """400x300, 12 fps, 2 frames on white, the Flash 8 looks and a script that places and
    draws (pixels in stage coordinates):
    - a 60x60 green square at 250,150 with a black drop shadow (blur 4, 8 pixels at 45
      degrees), and a 60x60 blue square at 200,100 over it in multiply mode (the two
      overlap on 250..260 x 150..160);
    - frame 1's script: the clip pen (createEmptyMovieClip) draws a purple rectangle
      20..120 x 20..80 with beginFill/lineTo/endFill; a is attachMovie of the exported
      sprite redbox (a red 40x40 square) moved to 150,20, and b its duplicateMovieClip
      moved to 150,80;
    - the text field t at 20,220 (200x50, an embedded font whose only glyph "I" is a bar,
      40 pixels high), empty until frame 2's script sets its text to "II"."""
    a = Actions()
    call(a, "_root", "createEmptyMovieClip", "pen", 1)
    call(a, "pen", "beginFill", 0x8000FF, 100)
    call(a, "pen", "moveTo", 20, 20)
    for x, y in ((120, 20), (120, 80), (20, 80), (20, 20)):
        call(a, "pen", "lineTo", x, y)
    call(a, "pen", "endFill")
    call(a, "_root", "attachMovie", "redbox", "a", 2)
    assign(a, "a", "_x", 150)
    assign(a, "a", "_y", 20)
    call(a, "a", "duplicateMovieClip", "b", 3)
    assign(a, "b", "_y", 80)
    second = Actions()
    assign(second, "t", "text", "II")
    tags_ = [tag(9, bytes([0xFF, 0xFF, 0xFF])), rectangle_shape(1, 800, 800, (0xFF, 0, 0)),
             sprite(2, 1, [place(1, 1, 0, 0), tag(1), tag(0)]), tag(56, struct.pack("<HH", 1, 2) + b"redbox\0"),
             rectangle_shape(3, 1200, 1200, (0, 0xFF, 0)), rectangle_shape(4, 1200, 1200, (0, 0, 0xFF)),
             bar_font(5, ord("I")), edit_text(6, 4000, 1000, 5, 800),
             place3(6, 3, 5000, 3000, filters=drop_shadow((0, 0, 0, 255), 4, math.pi / 4, 8)),
             place3(7, 4, 4000, 2000, blend_mode=3), place(8, 6, 400, 4400, "t"),
             a.do_action(), tag(1), second.do_action(), tag(1), tag(0)]
    return movie(tags_, 400, 300, 12, 2)


MOVIES = {"scripted": scripted, "runaway": runaway, "bluestage": bluestage, "player": player, "looks": looks}


def write(name, target):
    if name not in MOVIES:
        fail(f"no movie {name} to write (there are {', '.join(MOVIES)})")
    with open(target, "wb") as f:
        f.write(MOVIES[name]())


def main(args):
    if len(args) == 3 and args[0] == "--zws":
        to_zws(args[1], args[2])
    elif len(args) == 3 and args[0] == "--write":
        write(args[1], args[2])
    elif args and args[0] == "--summary":
        for path in args[1:]:
            summary(path)
    elif args:
        for path in args:
            show(path)
    else:
        fail("usage: swf_tags.py [--summary] MOVIE... | --zws IN OUT | --write NAME OUT")


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    main(sys.argv[1:])
