#!/usr/bin/env python3
"""The desktop portal's file chooser, as a program of its own on the bus whose
address is the first argument. Each further argument answers one OpenFile or
SaveFile request, in order:

  now:PATH    the Response with PATH's URI, sent before the call's reply
  later:PATH  the call answered with a handle of the portal's own choosing,
              then the Response on it
  cancel      the Response "cancelled by the user"
  silent      the call never answered
  vanish      the handle answered, then the portal leaves the bus
  wait        the handle answered and nothing more (until a Close)

With --no-chooser the name is owned but no file chooser is offered. Prints
"ready" once it owns the name, then a JSON line for each request and
"closed HANDLE" for each Close; ends when its standard input closes."""
import json
import sys
import urllib.parse

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
CHOOSER = "org.freedesktop.portal.FileChooser"
REQUEST = "org.freedesktop.portal.Request"


def plain(value):
    if isinstance(value, dbus.Array) and value.signature == "y":
        return bytes(value).decode("utf-8", "surrogateescape")
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(item) for item in value]
    if isinstance(value, dbus.Dictionary):
        return {str(key): plain(item) for key, item in value.items()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.UInt32, dbus.Int32)):
        return int(value)
    return str(value)


def say(line):
    print(line, flush=True)


class Request(dbus.service.Object):
    def __init__(self, connection, handle):
        super().__init__(connection, handle)
        self.handle = handle

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        say("closed " + self.handle)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, connection, answers, chooser, loop):
        super().__init__(connection, PATH)
        self.bus = connection
        self.answers = answers
        self.chooser = chooser
        self.loop = loop
        self.count = 0

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == CHOOSER and name == "version" and self.chooser:
            return dbus.UInt32(3)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def OpenFile(self, parent, title, options, sender, reply, error):
        self.answer("OpenFile", parent, title, options, sender, reply, error)

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def SaveFile(self, parent, title, options, sender, reply, error):
        self.answer("SaveFile", parent, title, options, sender, reply, error)

    def answer(self, method, parent, title, options, sender, reply, error):
        if not self.chooser:
            error(dbus.exceptions.DBusException("no chooser", name="org.freedesktop.DBus.Error.UnknownMethod"))
            return
        self.count += 1
        say(json.dumps({"method": method, "parent": str(parent), "title": str(title), "options": plain(options),
                        "sender": str(sender)}))
        script = self.answers.pop(0) if self.answers else "cancel"
        kind, _, path = script.partition(":")
        # The handle a caller can foretell: its unique name without the
        # colon, dots as underscores, and its token.
        token = str(options.get("handle_token", "t%d" % self.count))
        handle = "%s/request/%s/%s" % (PATH, str(sender)[1:].replace(".", "_"), token)
        if kind == "later":
            handle = "%s/request/own/%d" % (PATH, self.count)
        request = Request(self.bus, handle)
        uris = dbus.Array([urllib.parse.urlunsplit(("file", "", urllib.parse.quote(path), "", ""))], signature="s")
        if kind == "now":
            request.Response(dbus.UInt32(0), {"uris": uris})
            reply(dbus.ObjectPath(handle))
        elif kind == "later":
            reply(dbus.ObjectPath(handle))
            GLib.timeout_add(50, lambda: request.Response(dbus.UInt32(0), {"uris": uris}) and False)
        elif kind == "cancel":
            reply(dbus.ObjectPath(handle))
            request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))
        elif kind == "vanish":
            reply(dbus.ObjectPath(handle))
            GLib.timeout_add(50, lambda: self.loop.quit() and False)
        elif kind == "wait":
            reply(dbus.ObjectPath(handle))
        # "silent": no reply at all.


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    args = sys.argv[1:]
    chooser = "--no-chooser" not in args
    args = [arg for arg in args if arg != "--no-chooser"]
    connection = dbus.bus.BusConnection(args[0])
    loop = GLib.MainLoop()
    portal = Portal(connection, args[1:], chooser, loop)
    name = dbus.service.BusName(SERVICE, connection, do_not_queue=True)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_IN, lambda *_: loop.quit() or False)
    say("ready")
    loop.run()
    del name, portal
    connection.close()


if __name__ == "__main__":
    main()
