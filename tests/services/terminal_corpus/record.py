#!/usr/bin/env python3
"""Records the byte streams the terminal differential test replays.

Left out because tmux differs from a VT100/xterm there (our tests cover them): erasing with a
background colour (tmux's capture drops the colour of erased cells) and overwriting half of a
wide character (tmux keeps the other half). vttest-19 shows tmux homing the cursor to the
screen's corner on DECSTBM in origin mode; the test expects that difference.

The wide-*, alternate-leave-twice entries are written by hand (printf), not recorded: edits next
to wide characters, where tmux and xterm agree. Where a cursor sits on the right half of a wide
character tmux acts as if it were on the next cell, and it repeats (REP) no wide character; those
cases and a line feed ending the pending wrap (tmux keeps it) are in tst_terminal_screen instead.

Each entry runs a program in an 80x24 pseudo-terminal (TERM=xterm-256color), types its keys
after pauses, and saves everything the program wrote. For multi-step runs (vttest) the stream
is saved after each step, so every screen on the way is compared. Re-run to refresh:
    tests/services/terminal_corpus/record.py
"""
import os
import pty
import select
import struct
import fcntl
import termios
import time
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROWS, COLUMNS = 24, 80


def run(argv, steps=(), settle=0.6, cwd=None):
    """Runs argv; steps are keys to type, each after the output settles. Returns the output
    collected after each step (the last entry is the whole run)."""
    pid, fd = pty.fork()
    if pid == 0:
        if cwd:
            os.chdir(cwd)
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "HOME": "/tmp",
               "PATH": "/usr/bin:/bin", "LESS": "", "LS_COLORS": ""}
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    out = bytearray()
    snapshots = []

    def drain(seconds):
        deadline = time.time() + seconds
        while True:
            left = deadline - time.time()
            if left <= 0:
                return True
            r, _, _ = select.select([fd], [], [], left)
            if not r:
                continue
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return False
            if not chunk:
                return False
            out.extend(chunk)
            # Device attribute queries get the answer a VT220 gives.
            if b"\x1b[c" in chunk or b"\x1b[0c" in chunk:
                os.write(fd, b"\x1b[?62;22c")

    alive = drain(settle)
    for keys in steps:
        snapshots.append(bytes(out))
        if alive:
            os.write(fd, keys)
            alive = drain(settle)
    while alive:
        alive = drain(0.3) and False
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    snapshots.append(bytes(out))
    return snapshots


def save(name, data):
    with open(os.path.join(HERE, name + ".bin"), "wb") as f:
        f.write(data)


def sh(script):
    return ["/bin/sh", "-c", script]


def main():
    repo = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
    save("ls-colour", run(sh("ls --color=always -l -F /usr/share/zsh /usr/bin | head -40"))[-1])
    save("git-log", run(sh("git -c color.ui=always log --graph --decorate --stat -n 6 --date=iso a1f85b2"),
                        cwd=repo)[-1])
    save("less-quit", run(["less", "-R", os.path.join(repo, "README.md")], steps=[b" ", b"q"])[-1])
    save("less-open", run(["less", "-R", os.path.join(repo, "README.md")], steps=[b" ", b"q"])[1])
    save("vim-open", run(["vim", "-u", "NONE", "-N", "-c", "syntax on", os.path.join(repo, "CMakeLists.txt")],
                         steps=[b":q\r"], settle=1.0)[0])
    save("vim-quit", run(["vim", "-u", "NONE", "-N", "-c", "syntax on", os.path.join(repo, "CMakeLists.txt")],
                         steps=[b":q\r"], settle=1.0)[-1])
    save("progress-bar", run(sh(
        "i=0; while [ $i -le 20 ]; do printf '\\r[%-20s] %3d%%' $(printf '%*s' $i '' | tr ' ' '#') $((i*5)); "
        "i=$((i+1)); done; printf '\\n\\033[32mdone\\033[0m\\n'"))[-1])
    save("line-drawing", run(sh(
        "printf '\\033(0lqqqqwqqqqk\\nx    x    x\\ntqqqqnqqqqu\\nx    x    x\\nmqqqqvqqqqj\\033(B\\n'; "
        "printf 'plain \\016lqk\\017 shifted, \\033)0\\016`afgjkmnqtuvwx~\\017 back\\n'"))[-1])
    save("scroll-region", run(sh(
        "printf '\\033[2J\\033[H'; i=1; while [ $i -le 30 ]; do printf 'line %d\\n' $i; i=$((i+1)); done; "
        "printf '\\033[5;10r\\033[10;1H'; i=1; while [ $i -le 8 ]; do printf '\\nregion %d' $i; i=$((i+1)); done; "
        "printf '\\033[5;1H\\033M\\033Mreverse\\033[7;1H\\033[2Linserted\\033[9;1H\\033[1Mdel'; "
        "printf '\\033[2S\\033[1T\\033[r\\033[24;1H\\033[6;3H\\033[4@ins\\033[2P\\033[3X'; "
        "printf '\\0337\\033[1;70Hsaved\\0338after\\033[?6h\\033[3;5r\\033[1;1Horigin\\033[?6l\\033[r\\033[22;1H'"))[-1])
    save("wide-combining", run(sh(
        "printf '漢字かな交じり文 and ｆｕｌｌ width\\n'; printf 'e\\314\\201 a\\314\\200\\314\\202 n\\314\\203 "
        "Z\\315\\247\\315\\250\\n'; printf '\\033[1;79H漢'; printf '\\033[3;1Hemoji \\360\\237\\230\\200 "
        "\\360\\237\\221\\215 ok\\n'; printf 'over\\033[4;1H漢字\\033[4;6HX\\033[5;1H'"))[-1])
    save("colours", run(sh(
        "for c in 0 1 9 46 123 196 226 240 255; do printf '\\033[38;5;%dm%4d\\033[48;5;%dm  ' $c $c $c; done; "
        "printf '\\033[0m\\n'; printf '\\033[38;2;255;100;0mtrue\\033[48;2;0;80;160m colour\\033[0m\\n'; "
        "printf '\\033[38:2::10:200:30mcolon\\033[38:5:99m form\\033[0m\\n'; "
        "printf '\\033[1mbold\\033[2m dim\\033[22;3m italic\\033[4m under\\033[24;5m blink\\033[25;7m inverse"
        "\\033[27;9m strike\\033[0m\\n'; "
        "printf '\\033[31;42mx\\033[39my\\033[49mz\\033[97;104mbright\\033[0m\\n'"))[-1])
    # vttest: the cursor-movement screens (menu 1), then the screen-feature screens (menu 2),
    # each screen saved once.
    screens = run(["vttest"], steps=[b"1\r"] + [b"\r"] * 7 + [b"2\r"] + [b"\r"] * 14, settle=0.8)
    previous = None
    for i, data in enumerate(screens[1:], start=1):
        if data != previous:
            save("vttest-%02d" % i, data)
        previous = data


if __name__ == "__main__":
    sys.exit(main())
