#!/usr/bin/env python3
"""Writes the movie fuzz target's scripted seeds: small movies whose frames hold action
records that reach the script machine's main paths (arithmetic and conversions, variables
and clip paths, functions of both kinds, objects and prototypes, exceptions, with, for..in,
clip methods, intervals) and two that run into its limits (a runaway loop, deep recursion).

usage: script-seeds.py OUT-DIR
Only the standard library.
"""
import os
import struct
import sys


def u8(v):
    return struct.pack("<B", v & 0xFF)


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def s(text):
    return text.encode("latin-1") + b"\0"


def action(code, body=b""):
    return u8(code) + (u16(len(body)) + body if code >= 0x80 else b"")


def push(*values):
    out = b""
    for v in values:
        if v is None:
            out += u8(2)
        elif isinstance(v, bool):
            out += u8(5) + u8(1 if v else 0)
        elif isinstance(v, int):
            out += u8(7) + struct.pack("<i", v)
        elif isinstance(v, float):
            bits = struct.unpack("<Q", struct.pack("<d", v))[0]
            out += u8(6) + struct.pack("<II", bits >> 32, bits & 0xFFFFFFFF)
        elif isinstance(v, tuple) and v[0] == "reg":
            out += u8(4) + u8(v[1])
        elif isinstance(v, tuple) and v[0] == "const":
            out += u8(8) + u8(v[1])
        elif isinstance(v, tuple) and v[0] == "undefined":
            out += u8(3)
        else:
            out += u8(0) + s(v)
    return action(0x96, out)


UNDEF = ("undefined",)
TRACE, ADD2, LESS2, EQUALS2, STRICT, GETVAR, SETVAR = 0x26, 0x47, 0x48, 0x49, 0x66, 0x1C, 0x1D
GETMEMBER, SETMEMBER, CALLFN, CALLMETHOD, RETURN, NEWOBJ, INITOBJ = 0x4E, 0x4F, 0x3D, 0x52, 0x3E, 0x40, 0x43
POP, DEFLOCAL, INCREMENT, NOT, THROW, ENUM2, EXTENDS, INSTANCEOF = 0x17, 0x3C, 0x50, 0x12, 0x2A, 0x55, 0x69, 0x54


def op(code):
    return action(code)


def jump(code, offset):
    return action(code, struct.pack("<h", offset))


def function(name, params, body):
    head = s(name) + u16(len(params)) + b"".join(s(p) for p in params) + u16(len(body))
    return action(0x9B, head) + body


def function2(name, registers, flags, params, body):
    head = s(name) + u16(len(params)) + u8(registers) + u16(flags)
    head += b"".join(u8(r) + s(n) for r, n in params) + u16(len(body))
    return action(0x8E, head) + body


def try_block(try_body, catch_body, finally_body, name):
    flags = (1 if catch_body else 0) | (2 if finally_body else 0)
    head = u8(flags) + u16(len(try_body)) + u16(len(catch_body)) + u16(len(finally_body)) + s(name)
    return action(0x8F, head) + try_body + catch_body + finally_body


def with_block(body):
    return action(0x94, u16(len(body))) + body


def tag(code, body):
    if len(body) < 0x3F:
        return u16(code << 6 | len(body)) + body
    return u16(code << 6 | 0x3F) + struct.pack("<I", len(body)) + body


def do_action(*actions):
    return tag(12, b"".join(actions) + b"\0")


SHOW_FRAME = tag(1, b"")
END = tag(0, b"")


def sprite(char_id, frames):
    return tag(39, u16(char_id) + u16(frames) + SHOW_FRAME * frames + END)


def place(depth, char_id, name):
    return tag(26, u8(0x02 | 0x20) + u16(depth) + u16(char_id) + s(name))


def movie(version, *tags):
    # The stage: 0..11000 x 0..8000 twips in 15-bit fields; 24 frames a second.
    bits = "01111" + "".join(format(v, "015b") for v in (0, 11000, 0, 8000))
    bits += "0" * (-len(bits) % 8)
    rect = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    frames = sum(t == SHOW_FRAME for t in tags) or 1
    body = rect + u16(0x1800) + u16(frames) + b"".join(tags)
    return b"FWS" + u8(version) + struct.pack("<I", 8 + len(body)) + body


def call(name, *args):
    return push(*reversed(args), len(args), name) + op(CALLFN)


def seeds():
    out = {}
    # Values: the operators over mixed types, number text, a constant pool.
    out["script-values"] = movie(
        7,
        do_action(
            action(0x88, u16(2) + s("a") + s("b")),
            push("x", 1, "2") + op(ADD2) + op(SETVAR),
            push(0.1, 0.2) + op(ADD2) + op(TRACE),
            push(1e21, UNDEF) + op(LESS2) + op(TRACE),
            push(1, "1") + op(EQUALS2) + op(TRACE),
            push(1, "1") + op(STRICT) + op(TRACE),
            push(-1, 0) + op(0x65) + op(TRACE),
            push(("const", 0), ("const", 1)) + op(ADD2) + op(TRACE),
            push(7, 3) + op(0x3F) + op(TRACE),
        ),
        SHOW_FRAME, END)
    # Functions, closures, registers, recursion.
    fact_tail = (push("n") + op(GETVAR) + push("n") + op(GETVAR) + push(1) + op(0x0B) + push(1, "fact")
                 + op(CALLFN) + op(0x0C) + op(RETURN))
    fact_body = push("n") + op(GETVAR) + push(1) + op(0x67) + op(NOT) + jump(0x9D, len(fact_tail)) + fact_tail
    fact_body += push(1) + op(RETURN)
    inner = push("v") + op(GETVAR) + op(RETURN)
    mk = function("", [], inner) + op(RETURN)
    sub = push(("reg", 1), ("reg", 2)) + op(0x0B) + op(RETURN)
    out["script-functions"] = movie(
        7,
        do_action(
            function("fact", ["n"], fact_body),
            call("fact", 6) + op(TRACE),
            function("mk", ["v"], mk),
            push("f") + call("mk", "inner") + op(SETVAR),
            call("f") + op(TRACE),
            function2("sub", 3, 0x02 | 0x08, [(1, "x"), (2, "y")], sub),
            call("sub", 10, 4) + op(TRACE),
            push("arguments") + op(GETVAR) + op(TRACE),
        ),
        SHOW_FRAME, END)
    # Objects: new, prototypes, extends, instanceof, for..in, with.
    ctor = push("this") + op(GETVAR) + push("n", "n") + op(GETVAR) + op(SETMEMBER)
    # for (k in o) trace(k): the names until the null below them
    body = push(("reg", 0)) + op(TRACE)
    test = action(0x87, u8(0)) + push(None) + op(EQUALS2)
    enum_loop = test + jump(0x9D, len(body) + 5) + body
    enum_loop += jump(0x99, -(len(enum_loop) + 5))
    out["script-objects"] = movie(
        6,
        do_action(
            function("P", ["n"], ctor),
            function("Q", [], b""),
            push("Q") + op(GETVAR) + push("P") + op(GETVAR) + op(EXTENDS),
            push("p", 4, 1, "P") + op(NEWOBJ) + op(SETVAR),
            push("p") + op(GETVAR) + push("Q") + op(GETVAR) + op(INSTANCEOF) + op(TRACE),
            push("o", "a", 1, "b", 2, 2) + op(INITOBJ) + op(SETVAR),
            push("o") + op(GETVAR) + with_block(push("a") + op(GETVAR) + op(TRACE) + push("a", 5) + op(SETVAR)),
            push("o") + op(GETVAR) + op(ENUM2),
            enum_loop,
        ),
        SHOW_FRAME, END)
    # Exceptions through calls, finally, a catch into a variable.
    thrower = push("deep") + op(THROW)
    out["script-exceptions"] = movie(
        7,
        do_action(
            function("f", [], thrower),
            try_block(call("f") + op(POP), push("e") + op(GETVAR) + op(TRACE), push("finally") + op(TRACE), "e"),
            push("uncaught") + op(THROW),
        ),
        SHOW_FRAME,
        do_action(push("frame 2") + op(TRACE)),
        SHOW_FRAME, END)
    # Clips: paths, tellTarget, clip methods, duplicate and remove, an interval.
    out["script-clips"] = movie(
        8,
        sprite(1, 3),
        place(1, 1, "mc"),
        do_action(
            push("mc.x", 5) + op(SETVAR),
            push("/mc:x") + op(GETVAR) + op(TRACE),
            action(0x8B, s("mc")) + push("_parent") + op(GETVAR) + op(TRACE) + action(0x8B, s("")),
            push(3, 1, "mc") + op(GETVAR) + push("gotoAndStop") + op(CALLMETHOD) + op(POP),
            push("mc2", 5, 2, "mc") + op(GETVAR) + push("duplicateMovieClip") + op(CALLMETHOD) + op(POP),
            push("mc2") + op(0x25),
            function("tick", [], push("tick") + op(TRACE)),
            push(50) + push("tick") + op(GETVAR) + push(2, "setInterval") + op(CALLFN) + op(POP),
        ),
        SHOW_FRAME, SHOW_FRAME, SHOW_FRAME, END)
    # The limits: a runaway loop in frame 2, deep recursion in frame 3; frame 4 plays on.
    recurse = push(0, "r") + op(CALLFN) + op(POP)
    out["script-limits"] = movie(
        8,
        do_action(push("frame 1") + op(TRACE)),
        SHOW_FRAME,
        do_action(jump(0x99, -5)),
        SHOW_FRAME,
        do_action(function("r", [], recurse), push(0, "r") + op(CALLFN)),
        SHOW_FRAME,
        do_action(push("frame 4") + op(TRACE)),
        SHOW_FRAME, END)
    # Malformed records: a push past the block, a jump out of it, a bad pool index.
    out["script-malformed"] = movie(
        8,
        do_action(push("ok") + op(TRACE) + push(("const", 9)) + op(TRACE) + jump(0x99, 0x4000)),
        SHOW_FRAME,
        do_action(push("ok") + op(TRACE) + b"\x96\xFF\x00\x07"),
        SHOW_FRAME, END)
    return out


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(out_dir, name + ".swf"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
