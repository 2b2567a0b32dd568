#!/usr/bin/env python3
"""A terminal of another character set, for the real-terminal tests.

usage: charset_terminal.py CHARSET COMMAND [ARG...]

tmux reads every pane as UTF-8 and drops the bytes of any other set. This runs COMMAND on a
terminal of its own, of the same size, and shows what it writes decoded from CHARSET, as a
terminal set to CHARSET would show it; keys typed go to it encoded in CHARSET. It ends with
the command's exit status (128 + n for signal n).
"""
import codecs
import fcntl
import os
import pty
import select
import sys
import termios
import tty


def write_all(fd, data):
    while data:
        data = data[os.write(fd, data):]


def main():
    charset, command = sys.argv[1], sys.argv[2:]
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    pid, master = pty.fork()
    if pid == 0:
        # Sized before the command starts, so that it never sees a 0 x 0 terminal.
        fcntl.ioctl(0, termios.TIOCSWINSZ, size)
        os.execvp(command[0], command)
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    shown = codecs.getincrementaldecoder(charset)(errors="replace")
    typed = codecs.getincrementaldecoder("utf-8")(errors="replace")
    inputs = [0, master]
    try:
        while True:
            ready, _, _ = select.select(inputs, [], [])
            if master in ready:
                try:
                    data = os.read(master, 4096)
                except OSError:  # EIO: the command and everything it started have ended
                    data = b""
                if not data:
                    break
                write_all(1, shown.decode(data).encode("utf-8"))
            if 0 in ready:
                data = os.read(0, 4096)
                if not data:
                    inputs.remove(0)
                    continue
                write_all(master, typed.decode(data).encode(charset, errors="replace"))
    finally:
        termios.tcsetattr(0, termios.TCSADRAIN, saved)
    _, status = os.waitpid(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    sys.exit(128 - code if code < 0 else code)


if __name__ == "__main__":
    main()
