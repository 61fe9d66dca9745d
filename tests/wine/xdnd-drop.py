#!/usr/bin/python3
"""Drops files onto an X window as a file manager does, through the XDND protocol.

    xdnd-drop.py --window XID --at X,Y [--timeout SECONDS] PATH...

XID is the target's top-level window (as `xdotool search --name` prints it, decimal or
0x hexadecimal); X,Y the drop point on the screen. The drag source owns XdndSelection,
sends XdndEnter (text/uri-list) and XdndPosition at the point, waits for the target's
XdndStatus, drops, hands the target the paths as file:// URIs when it asks for them and
waits for XdndFinished.

Exit status: 0 the target took the drop; 1 it refused it (at the position or when
finishing); 2 bad arguments; 3 it did not answer in time; 4 no such window, not a drop
target, or another X error.
"""
import argparse
import os
import sys
import time
from urllib.parse import quote

from Xlib import X, Xatom, display, error
from Xlib.protocol import event

VERSION = 5


class DropFailed(Exception):
    def __init__(self, status, text):
        super().__init__(text)
        self.status = status


def uri_list(paths):
    """The paths as a text/uri-list: absolute file URIs, percent-encoded, one a line."""
    lines = []
    for p in paths:
        absolute = os.path.abspath(p)
        lines.append('file://' + quote(absolute.encode('utf-8'), safe='/'))
    return ('\r\n'.join(lines) + '\r\n').encode('ascii')


class DragSource:
    def __init__(self, disp, target, timeout):
        self.d = disp
        self.target = target
        self.timeout = timeout
        self.atom = lambda name: disp.intern_atom(name)
        self.uri_type = self.atom('text/uri-list')
        self.selection = self.atom('XdndSelection')
        self.window = disp.screen().root.create_window(
            -10, -10, 1, 1, 0, X.CopyFromParent, X.InputOutput, X.CopyFromParent,
            event_mask=X.PropertyChangeMask, override_redirect=True)
        self.data = b''
        self.delivered = 0  # times the target fetched the list

    def server_time(self):
        """A timestamp from the server: the time of a property change on our window."""
        stamp = self.atom('KV_DRAG_TIMESTAMP')
        self.window.change_property(stamp, Xatom.STRING, 8, b'')
        self.d.flush()
        end = time.monotonic() + self.timeout
        while time.monotonic() < end:
            while self.d.pending_events():
                ev = self.d.next_event()
                if ev.type == X.PropertyNotify and ev.atom == stamp:
                    return ev.time
            time.sleep(0.01)
        raise DropFailed(3, 'no timestamp from the X server')

    def send(self, name, data):
        ev = event.ClientMessage(window=self.target, client_type=self.atom(name),
                                 data=(32, (data + [0] * 5)[:5]))
        self.target.send_event(ev, event_mask=0, propagate=False)
        self.d.flush()

    def answer(self, req):
        """Answers the target's request for the data (or for the list of its types)."""
        prop = req.property if req.property != X.NONE else req.target
        if req.selection != self.selection:
            prop = X.NONE
        elif req.target == self.uri_type:
            req.requestor.change_property(prop, self.uri_type, 8, self.data)
            self.delivered += 1
        elif req.target == self.atom('TARGETS'):
            req.requestor.change_property(prop, Xatom.ATOM, 32, [self.atom('TARGETS'), self.uri_type])
        else:
            prop = X.NONE
        notify = event.SelectionNotify(time=req.time, requestor=req.requestor, selection=req.selection,
                                       target=req.target, property=prop)
        req.requestor.send_event(notify)
        self.d.flush()

    def wait_for(self, name, what):
        """Serves the target until it sends the named message; returns its data."""
        wanted = self.atom(name)
        end = time.monotonic() + self.timeout
        while time.monotonic() < end:
            while self.d.pending_events():
                ev = self.d.next_event()
                if ev.type == X.SelectionRequest:
                    self.answer(ev)
                elif ev.type == X.ClientMessage and ev.client_type == wanted:
                    return ev.data[1]
            time.sleep(0.01)
        raise DropFailed(3, 'no %s from the target within %g s (%s)' % (name, self.timeout, what))

    def drop(self, paths, x, y):
        self.data = uri_list(paths)
        aware = self.target.get_full_property(self.atom('XdndAware'), X.AnyPropertyType)
        if aware is None or not aware.value:
            raise DropFailed(4, 'window 0x%x takes no drops (no XdndAware)' % self.target.id)
        version = min(VERSION, int(aware.value[0]))
        if version < 3:
            raise DropFailed(4, 'window 0x%x speaks drag and drop version %d only' % (self.target.id, version))
        now = self.server_time()
        self.window.set_selection_owner(self.selection, now)
        self.d.flush()
        if self.d.get_selection_owner(self.selection) != self.window:
            raise DropFailed(4, 'could not own XdndSelection')
        me = self.window.id
        copy = self.atom('XdndActionCopy')
        self.send('XdndEnter', [me, version << 24, self.uri_type, 0, 0])
        self.send('XdndPosition', [me, 0, (x << 16) | (y & 0xffff), now, copy])
        status = self.wait_for('XdndStatus', 'after XdndPosition')
        if not status[1] & 1:
            self.send('XdndLeave', [me, 0, 0, 0, 0])
            raise DropFailed(1, 'the target does not accept the files at %d,%d' % (x, y))
        self.send('XdndDrop', [me, 0, now, 0, 0])
        finished = self.wait_for('XdndFinished', 'after XdndDrop')
        if self.delivered == 0:
            raise DropFailed(1, 'the target finished without asking for the files')
        # Before version 5 XdndFinished says nothing of the outcome.
        if version >= 5 and not finished[1] & 1:
            raise DropFailed(1, 'the target finished the drop without taking it')


def main():
    parser = argparse.ArgumentParser(description='Drops files onto an X window (XDND).')
    parser.add_argument('--window', required=True, help='the top-level window, decimal or 0x hex')
    parser.add_argument('--at', required=True, help='the drop point on the screen: X,Y')
    parser.add_argument('--timeout', type=float, default=10.0, help='seconds to wait for each answer')
    parser.add_argument('paths', nargs='+')
    args = parser.parse_args()
    try:
        x, y = (int(v) for v in args.at.split(','))
    except ValueError:
        parser.error('--at wants X,Y')
    for p in args.paths:
        if not os.path.exists(p):
            parser.error('no such file or folder: %s' % p)
    try:
        disp = display.Display()
    except error.DisplayError as failed:
        print('xdnd-drop: %s' % failed, file=sys.stderr)
        return 4
    try:
        target = disp.create_resource_object('window', int(args.window, 0))
        source = DragSource(disp, target, args.timeout)
        source.drop(args.paths, x, y)
    except DropFailed as failed:
        print('xdnd-drop: %s' % failed, file=sys.stderr)
        return failed.status
    except error.XError as failed:
        print('xdnd-drop: X error: %s' % failed, file=sys.stderr)
        return 4
    finally:
        disp.close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
