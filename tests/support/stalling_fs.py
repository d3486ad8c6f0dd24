#!/usr/bin/env python3
"""A file system that never answers a read: the stand-in for a network share
that has stopped responding. Mounts itself over /dev/fuse (root only) at the
folder given, holding one file, "song.wav", whose size and type read at once
and whose bytes never come. Prints "ready" once mounted; ends, and with it the
mount, when its standard input closes or on SIGTERM."""
import ctypes
import os
import signal
import struct
import sys
import threading

ENOENT, ENOSYS = 2, 38
FILE_NODE, FILE_SIZE = 2, 1 << 20


def attr(node):
    if node == 1:
        mode, size, nlink = 0o040755, 0, 2
    else:
        mode, size, nlink = 0o100644, FILE_SIZE, 1
    # ino size blocks atime mtime ctime atimensec mtimensec ctimensec mode
    # nlink uid gid rdev blksize flags
    return struct.pack("<QQQQQQIIIIIIIIII", node, size, (size + 511) // 512, 0, 0, 0, 0, 0, 0, mode, nlink, 0, 0,
                       0, 4096, 0)


def main():
    mountpoint = sys.argv[1]
    fd = os.open("/dev/fuse", os.O_RDWR)
    libc = ctypes.CDLL(None, use_errno=True)
    options = f"fd={fd},rootmode=40000,user_id=0,group_id=0,allow_other".encode()
    if libc.mount(b"velmo-stall", mountpoint.encode(), b"fuse", 6, options) != 0:  # MS_NOSUID | MS_NODEV
        sys.exit(f"mount: {os.strerror(ctypes.get_errno())}")

    def end(*_):
        libc.umount2(mountpoint.encode(), 2)  # MNT_DETACH
        os._exit(0)

    signal.signal(signal.SIGTERM, end)
    threading.Thread(target=lambda: (sys.stdin.read(), end()), daemon=True).start()
    print("ready", flush=True)

    def reply(unique, error=0, body=b""):
        os.write(fd, struct.pack("<IiQ", 16 + len(body), -error, unique) + body)

    while True:
        request = os.read(fd, 1 << 20 | 4096)
        length, opcode, unique, node = struct.unpack_from("<IIQQ", request)
        payload = request[40:length]
        if opcode == 26:  # INIT
            major, minor, readahead, flags = struct.unpack_from("<IIII", payload)
            reply(unique, body=struct.pack("<IIIIHHIIHHI7I", 7, 31, readahead, 0, 16, 12, 65536, 1, 16, 0, 0,
                                           *[0] * 7))
        elif opcode == 1:  # LOOKUP
            if node == 1 and payload.rstrip(b"\0") == b"song.wav":
                reply(unique, body=struct.pack("<QQQQII", FILE_NODE, 0, 1, 1, 0, 0) + attr(FILE_NODE))
            else:
                reply(unique, ENOENT)
        elif opcode == 3:  # GETATTR
            reply(unique, body=struct.pack("<QII", 1, 0, 0) + attr(node))
        elif opcode in (14, 27):  # OPEN, OPENDIR
            reply(unique, body=struct.pack("<QII", 0, 0, 0))
        elif opcode == 15:  # READ: never answered
            pass
        elif opcode in (2, 36):  # FORGET, INTERRUPT: no answer
            pass
        elif opcode in (18, 25, 29):  # RELEASE, FLUSH, RELEASEDIR
            reply(unique)
        else:
            reply(unique, ENOSYS)


if __name__ == "__main__":
    main()
