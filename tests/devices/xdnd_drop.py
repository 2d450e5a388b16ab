#!/usr/bin/python3
# Drops a file onto an X window as a file manager does, through the XDND
# protocol (version 5): enter, position, drop, then the file's URI handed
# over as the text/uri-list of the XdndSelection, until the target says it
# has finished.
#   xdnd_drop.py WINDOW ROOT_X ROOT_Y PATH
# Ends 0 when the target accepted and finished, 1 when it refused, 2 when it
# did not answer within 20 s.
import select
import sys
import time
import urllib.parse

from Xlib import X, display
from Xlib.protocol import event

window_id, root_x, root_y, path = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
screen = display.Display()
atom = screen.intern_atom
target = screen.create_resource_object("window", window_id)
source = screen.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
selection, uri_list = atom("XdndSelection"), atom("text/uri-list")
source.set_selection_owner(selection, X.CurrentTime)
uri = ("file://" + urllib.parse.quote(path) + "\r\n").encode()


def send(name, data):
    message = event.ClientMessage(window=target, client_type=atom(name), data=(32, data + [0] * (5 - len(data))))
    target.send_event(message, event_mask=0)
    screen.flush()


def next_event(deadline):
    while screen.pending_events() == 0:
        if time.monotonic() > deadline:
            sys.exit(2)
        select.select([screen], [], [], 0.1)
    return screen.next_event()


deadline = time.monotonic() + 20
send("XdndEnter", [source.id, 5 << 24, uri_list])
send("XdndPosition", [source.id, 0, (root_x << 16) | root_y, X.CurrentTime, atom("XdndActionCopy")])
while True:
    e = next_event(deadline)
    if e.type == X.ClientMessage and e.client_type == atom("XdndStatus"):
        if not e.data[1][1] & 1:
            send("XdndLeave", [source.id])
            sys.exit(1)
        break
send("XdndDrop", [source.id, 0, X.CurrentTime])
while True:
    e = next_event(deadline)
    if e.type == X.SelectionRequest:
        e.requestor.change_property(e.property, e.target, 8, uri)
        e.requestor.send_event(event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                                     target=e.target, property=e.property), event_mask=0)
        screen.flush()
    elif e.type == X.ClientMessage and e.client_type == atom("XdndFinished"):
        sys.exit(0)
