"""What a person on the desktop does to a window, done through libX11 (which SDL brings
along): find it, ask it to close as a window manager's close button does, and photograph
the screen."""

import ctypes
import ctypes.util
import struct
import subprocess
import time

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33

_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]


def window_manager_running(display):
    """Whether an EWMH window manager has said so on the root window."""
    dpy = _x11.XOpenDisplay(display.encode())
    if not dpy:
        return False
    try:
        kind, fmt, count, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        _x11.XGetWindowProperty(dpy, _x11.XDefaultRootWindow(dpy), _x11.XInternAtom(dpy, b"_NET_SUPPORTING_WM_CHECK", 0),
                                0, 1, 0, 0, ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                                ctypes.byref(after), ctypes.byref(data))
        if data:
            _x11.XFree(data)
        return count.value > 0
    finally:
        _x11.XCloseDisplay(dpy)


_x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
_x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
_x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_ulong),
                                        ctypes.c_int]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


def add_keys(display, keysyms):
    """Puts each keysym (by name, "udiaeresis") on a key of its own that had none, as a
    keyboard with that key has it. xdotool types a character the keymap lacks by changing a
    key's mapping just before it presses it, and a program that takes the change late (a
    busy machine) reads the key as it was: no character at all."""
    dpy = _x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display %s" % display)
    try:
        low, high = ctypes.c_int(), ctypes.c_int()
        _x11.XDisplayKeycodes(dpy, ctypes.byref(low), ctypes.byref(high))
        per = ctypes.c_int()
        count = high.value - low.value + 1
        table = _x11.XGetKeyboardMapping(dpy, low.value, count, ctypes.byref(per))
        free = [low.value + k for k in range(count)
                if not any(table[k * per.value + i] for i in range(per.value))]
        _x11.XFree(table)
        wanted = list(keysyms)
        if len(free) < len(wanted):
            raise RuntimeError("no free key for %s" % wanted)
        for code, name in zip(free, wanted):
            sym = (ctypes.c_ulong * 1)(_x11.XStringToKeysym(name.encode()))
            if not sym[0]:
                raise ValueError("no keysym %s" % name)
            _x11.XChangeKeyboardMapping(dpy, code, 1, sym, 1)
        _x11.XSync(dpy, 0)
    finally:
        _x11.XCloseDisplay(dpy)


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


IS_VIEWABLE = 2

_x11.XCreateSimpleWindow.restype = ctypes.c_ulong
_x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
_x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_WindowAttributes)]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p),
                            ctypes.POINTER(ctypes.c_uint)]


def _framed_and_viewable(dpy, window, root):
    tree_root, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p(), ctypes.c_uint()
    _x11.XQueryTree(dpy, window, ctypes.byref(tree_root), ctypes.byref(parent), ctypes.byref(children),
                    ctypes.byref(count))
    if children:
        _x11.XFree(children)
    attributes = _WindowAttributes()
    _x11.XGetWindowAttributes(dpy, window, ctypes.byref(attributes))
    return parent.value != root and attributes.map_state == IS_VIEWABLE


def window_manager_frames_windows(display, timeout):
    """Whether the window manager, within `timeout` seconds, maps and frames a window a client
    asks to show, as it will the program's. Its EWMH property comes earlier than that: a
    window mapped just then is shown bare or not at all, so each probe that stays unframed
    for a moment is replaced by a new one."""
    dpy = _x11.XOpenDisplay(display.encode())
    if not dpy:
        return False
    try:
        root = _x11.XDefaultRootWindow(dpy)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            probe = _x11.XCreateSimpleWindow(dpy, root, 0, 0, 16, 16, 0, 0, 0)
            _x11.XMapWindow(dpy, probe)
            _x11.XFlush(dpy)
            retry = min(time.monotonic() + 0.5, deadline)
            while time.monotonic() < retry and not _framed_and_viewable(dpy, probe, root):
                time.sleep(0.02)
            framed = _framed_and_viewable(dpy, probe, root)
            _x11.XDestroyWindow(dpy, probe)
            _x11.XFlush(dpy)
            if framed:
                return True
        return False
    finally:
        _x11.XCloseDisplay(dpy)


def ask_to_close(display, window):
    """Sends WM_DELETE_WINDOW, the message a window manager's close button sends."""
    dpy = _x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display)
    try:
        event = _Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = _x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = _x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        _x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        _x11.XFlush(dpy)
    finally:
        _x11.XCloseDisplay(dpy)


class Screenshot:
    """A window's contents as xwd writes them (ZPixmap, 32 bits a pixel), read as RGB."""

    def __init__(self, display, window):
        data = subprocess.run(["xwd", "-id", str(window), "-silent", "-display", display], check=True,
                              capture_output=True).stdout
        header = struct.unpack(">25I", data[:100])
        size, pixmap_format, self.width, self.height = header[0], header[2], header[4], header[5]
        byte_order, bits_per_pixel, self.stride = header[7], header[11], header[12]
        colours = header[19]
        # Xvfb's 24-bit depth is kept in 32-bit pixels.
        if pixmap_format != 2 or bits_per_pixel not in (24, 32) or self.stride < self.width * bits_per_pixel // 8:
            raise RuntimeError("unexpected xwd format %d, %d bits" % (pixmap_format, bits_per_pixel))
        self.little = byte_order == 0
        # 32 bits a pixel mostly; 24, packed, when xwd takes the server's other format
        # for depth 24 (as it may once another client's window shares the screen).
        self.bytes = bits_per_pixel // 8
        self.pixels = data[size + colours * 12:]

    def rgb(self, x, y):
        at = y * self.stride + x * self.bytes
        p = self.pixels[at:at + self.bytes]
        if self.little:
            return (p[2], p[1], p[0])
        return (p[1], p[2], p[3]) if self.bytes == 4 else (p[0], p[1], p[2])


_x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
XA_ATOM, XA_CARDINAL, PROP_MODE_REPLACE = 4, 6, 0


class Panel:
    """A desktop's panel along the bottom of the screen: a dock window whose strut the
    window manager keeps free, so that the work area (_NET_WORKAREA) is the screen less it."""

    def __init__(self, display, screen_width, screen_height, height):
        self.dpy = _x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        root = _x11.XDefaultRootWindow(self.dpy)
        self.window = _x11.XCreateSimpleWindow(self.dpy, root, 0, screen_height - height, screen_width, height, 0, 0, 0)
        atom = lambda name: _x11.XInternAtom(self.dpy, name, 0)
        dock = (ctypes.c_long * 1)(atom(b"_NET_WM_WINDOW_TYPE_DOCK"))
        _x11.XChangeProperty(self.dpy, self.window, atom(b"_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PROP_MODE_REPLACE,
                             dock, 1)
        # left, right, top, bottom, then each one's extent along its edge
        strut = (ctypes.c_long * 12)(0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screen_width - 1)
        _x11.XChangeProperty(self.dpy, self.window, atom(b"_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32,
                             PROP_MODE_REPLACE, strut, 12)
        _x11.XChangeProperty(self.dpy, self.window, atom(b"_NET_WM_STRUT"), XA_CARDINAL, 32, PROP_MODE_REPLACE,
                             strut, 4)
        _x11.XMapWindow(self.dpy, self.window)
        _x11.XSync(self.dpy, 0)

    def close(self):
        _x11.XCloseDisplay(self.dpy)


def cardinals(display, window, name):
    """A window's 32-bit property as a list of numbers (empty when it is not set)."""
    dpy = _x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display)
    try:
        kind, fmt, count, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        _x11.XGetWindowProperty(dpy, window, _x11.XInternAtom(dpy, name.encode(), 0), 0, 1 << 22, 0, 0,
                                ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                ctypes.byref(data))
        if not data:
            return []
        try:
            # Format 32 comes as C longs, whatever their size.
            return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[:count.value]) if fmt.value == 32 else []
        finally:
            _x11.XFree(data)
    finally:
        _x11.XCloseDisplay(dpy)


def root_geometry(display, window):
    """Where a window's inside is on the screen: x, y, width, height."""
    out = subprocess.run(["xdotool", "getwindowgeometry", str(window)], env={"DISPLAY": display},
                         capture_output=True, text=True, timeout=10).stdout
    x, y = [int(v) for v in out.split("Position: ")[1].split()[0].split(",")]
    w, h = [int(v) for v in out.split("Geometry: ")[1].split()[0].split("x")]
    return x, y, w, h
