#!/usr/bin/python3
"""Draws the program's pictures and their masks into Resources/.

Run by hand after changing a picture (needs Pillow: apt-get install python3-pil);
the outputs are committed, the build only copies them.

Each picture is drawn at 8x on a transparent layer and scaled down, which gives
anti-aliased edges. The picture file is opaque RGB; where the drawing has some
coverage it holds the drawing's own colour (not blended with white), so the mask
alone decides how much of it shows. The mask is greyscale: black opaque, white
transparent.
"""
import math
import os
import sys

from PIL import Image, ImageDraw

SS = 8  # supersampling factor

SLATE = (59, 91, 140)
SLATE_DARK = (42, 65, 101)
SLATE_LIGHT = (214, 223, 236)
GREEN = (46, 139, 87)
RED = (192, 57, 43)
ORANGE = (230, 126, 34)
ORANGE_DARK = (196, 98, 16)
GREY = (127, 140, 154)
GREY_LIGHT = (196, 204, 214)
WHITE = (255, 255, 255)
CLEAR = (0, 0, 0, 0)


def rgba(c, a=255):
    return (c[0], c[1], c[2], a)


class Canvas:
    """A supersampled drawing surface; coordinates are in output pixels."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.im = Image.new("RGBA", (w * SS, h * SS), CLEAR)
        self.d = ImageDraw.Draw(self.im)

    @staticmethod
    def s(v):
        return int(round(v * SS))

    def pts(self, points):
        return [(self.s(x), self.s(y)) for x, y in points]

    def rect(self, x0, y0, x1, y1, fill, r=0):
        box = [self.s(x0), self.s(y0), self.s(x1) - 1, self.s(y1) - 1]
        if r:
            self.d.rounded_rectangle(box, radius=self.s(r), fill=fill)
        else:
            self.d.rectangle(box, fill=fill)

    def ring(self, x0, y0, x1, y1, colour, width, r=0):
        box = [self.s(x0), self.s(y0), self.s(x1) - 1, self.s(y1) - 1]
        self.d.rounded_rectangle(box, radius=self.s(r), outline=colour, width=self.s(width))

    def circle(self, cx, cy, r, fill):
        self.d.ellipse([self.s(cx - r), self.s(cy - r), self.s(cx + r) - 1, self.s(cy + r) - 1], fill=fill)

    def poly(self, points, fill):
        self.d.polygon(self.pts(points), fill=fill)

    def line(self, points, colour, width):
        self.d.line(self.pts(points), fill=colour, width=self.s(width), joint="curve")

    def finish(self):
        """Returns (opaque RGB picture, greyscale mask)."""
        small = self.im.resize((self.w, self.h), Image.LANCZOS)
        picture = Image.new("RGB", (self.w, self.h), WHITE)
        mask = Image.new("L", (self.w, self.h), 255)
        src = small.load()
        pp, mp = picture.load(), mask.load()
        for y in range(self.h):
            for x in range(self.w):
                r, g, b, a = src[x, y]
                if a < 3:
                    continue
                pp[x, y] = (r, g, b)
                mp[x, y] = 255 - a
        return picture, mask


def rotate(points, cx, cy, angle):
    c, s = math.cos(angle), math.sin(angle)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def gear():
    cv = Canvas(32, 32)
    cx = cy = 16
    teeth = 8
    for i in range(teeth):
        a = 2 * math.pi * i / teeth
        tooth = [(cx - 2.6, cy - 15), (cx + 2.6, cy - 15), (cx + 3.4, cy - 9), (cx - 3.4, cy - 9)]
        cv.poly(rotate(tooth, cx, cy, a), rgba(SLATE))
    cv.circle(cx, cy, 11, rgba(SLATE))
    cv.circle(cx, cy, 4.5, CLEAR)
    return cv.finish()


def eraser():
    cv = Canvas(32, 32)
    angle = math.radians(-40)
    cx, cy = 15, 15
    # Body split in two: the orange rubber tip at the lower left, a slate sleeve behind it.
    tip = [(4, 11), (15, 11), (15, 21), (4, 21)]
    sleeve = [(15, 11), (28, 11), (28, 21), (15, 21)]
    cv.poly(rotate(sleeve, cx, cy, angle), rgba(SLATE))
    cv.poly(rotate(tip, cx, cy, angle), rgba(ORANGE))
    # A thin seam so the two parts read as separate pieces.
    seam = [(14.6, 11), (15.4, 11), (15.4, 21), (14.6, 21)]
    cv.poly(rotate(seam, cx, cy, angle), rgba(ORANGE_DARK))
    # The line it has just wiped.
    cv.rect(3, 28, 29, 30, rgba(GREY_LIGHT), r=1)
    return cv.finish()


def badge(colour, with_vertical):
    cv = Canvas(32, 32)
    cv.circle(16, 16, 14.5, rgba(colour))
    cv.rect(8, 14, 24, 18, rgba(WHITE), r=1)
    if with_vertical:
        cv.rect(14, 8, 18, 24, rgba(WHITE), r=1)
    return cv.finish()


def dropbox():
    cv = Canvas(100, 100)
    # Dashed rounded box: draw the ring, then cut gaps into it.
    cv.ring(3, 3, 97, 97, rgba(GREY), 2.5, r=12)
    dash, gap = 9, 6
    x = 14
    while x < 86:
        cv.rect(x + dash, 0, min(x + dash + gap, 86), 7, CLEAR)
        cv.rect(x + dash, 93, min(x + dash + gap, 86), 100, CLEAR)
        cv.rect(0, x + dash, 7, min(x + dash + gap, 86), CLEAR)
        cv.rect(93, x + dash, 100, min(x + dash + gap, 86), CLEAR)
        x += dash + gap
    # The document, with a folded corner and a few lines of text.
    left, top, right, bottom, fold = 33, 38, 67, 82, 9
    outline = [(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)]
    cv.poly(outline, rgba(SLATE))
    inner = [(left + 2, top + 2), (right - fold - 0.8, top + 2), (right - 2, top + fold + 0.8),
             (right - 2, bottom - 2), (left + 2, bottom - 2)]
    cv.poly(inner, rgba(WHITE))
    cv.poly([(right - fold, top), (right - fold, top + fold), (right, top + fold)], rgba(SLATE))
    for i, length in enumerate((22, 18, 22, 14)):
        y = top + 16 + i * 6
        cv.rect(left + 6, y, left + 6 + length, y + 2.4, rgba(GREY_LIGHT), r=1.2)
    # The down arrow, dropping into the page.
    cv.rect(45.5, 10, 54.5, 24, rgba(GREEN), r=1)
    cv.poly([(38, 22), (62, 22), (50, 35)], rgba(GREEN))
    return cv.finish()


def arrow():
    cv = Canvas(50, 30)
    cv.rect(3, 11, 34, 19, rgba(SLATE), r=2)
    cv.poly([(29, 3), (47, 15), (29, 27)], rgba(SLATE))
    return cv.finish()


def app_icon():
    cv = Canvas(128, 128)
    cv.rect(4, 4, 124, 124, rgba(SLATE), r=24)
    # A page of lines; each starts with the phrase just added (green), one with a phrase
    # being taken out (red), and a text cursor sits in another.
    left, top, right, bottom, fold = 26, 18, 102, 110, 18
    cv.poly([(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)], rgba(WHITE))
    cv.poly([(right - fold, top), (right - fold, top + fold), (right, top + fold)], rgba(SLATE_LIGHT))
    y = 44
    rows = [("add", 40), ("add", 32), ("cut", 38), ("add", 28), ("add", 36)]
    for kind, length in rows:
        cv.rect(36, y, 50, y + 6, rgba(GREEN if kind == "add" else RED), r=3)
        cv.rect(54, y, 54 + length, y + 6, rgba(GREY_LIGHT), r=3)
        y += 12
    # Text cursor after the fourth line.
    cx = 54 + 28 + 5
    cv.rect(cx - 1.25, 78, cx + 1.25, 94, rgba(ORANGE), r=1)
    cv.rect(cx - 4, 77, cx + 4, 79.5, rgba(ORANGE), r=1)
    cv.rect(cx - 4, 92.5, cx + 4, 95, rgba(ORANGE), r=1)
    return cv.finish()


def save(out, name, ext, pictures):
    picture, mask = pictures
    if ext == "tif":
        picture.save(os.path.join(out, name + ".tif"), compression="tiff_lzw")
    else:
        picture.save(os.path.join(out, name + ".png"), optimize=True)
    mask.save(os.path.join(out, name + "_mask.jpg"), quality=95, subsampling=0)


# The application icon for the desktop: the same drawing as Icon_128, at the sizes an
# icon theme holds, with real transparency instead of a mask, and as SVG.
APP_ICON_SIZES = (16, 32, 48, 64, 128, 256)


class RecordingCanvas(Canvas):
    """A Canvas that also keeps what is drawn as SVG shapes (fills only, no holes)."""

    def __init__(self, w, h):
        super().__init__(w, h)
        self.shapes = []

    @staticmethod
    def colour(fill):
        if len(fill) == 4 and fill[3] == 0:
            raise ValueError("SVG output cannot cut holes")
        opacity = "" if len(fill) < 4 or fill[3] == 255 else ' fill-opacity="%.3f"' % (fill[3] / 255)
        return 'fill="#%02x%02x%02x"%s' % (fill[0], fill[1], fill[2], opacity)

    def rect(self, x0, y0, x1, y1, fill, r=0):
        super().rect(x0, y0, x1, y1, fill, r)
        self.shapes.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" %s/>'
                           % (x0, y0, x1 - x0, y1 - y0, r, self.colour(fill)))

    def circle(self, cx, cy, r, fill):
        super().circle(cx, cy, r, fill)
        self.shapes.append('<circle cx="%g" cy="%g" r="%g" %s/>' % (cx, cy, r, self.colour(fill)))

    def poly(self, points, fill):
        super().poly(points, fill)
        self.shapes.append('<polygon points="%s" %s/>'
                           % (" ".join("%g,%g" % p for p in points), self.colour(fill)))

    def ring(self, *args, **kwargs):
        raise NotImplementedError("no SVG form")

    def line(self, *args, **kwargs):
        raise NotImplementedError("no SVG form")

    def svg(self):
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
                % (self.w, self.h, self.w, self.h, "\n".join(self.shapes)))


def draw_recorded(draw):
    """Runs a picture's drawing on a RecordingCanvas and returns that canvas."""
    global Canvas
    plain, made = Canvas, []

    def make(w, h):
        made.append(RecordingCanvas(w, h))
        return made[-1]

    Canvas = make
    try:
        draw()
    finally:
        Canvas = plain
    return made[-1]


def save_app_icon_set(out, name):
    """Writes name_<size>.png for every size (RGBA, from the supersampled drawing) and name.svg."""
    cv = draw_recorded(app_icon)
    for size in APP_ICON_SIZES:
        cv.im.resize((size, size), Image.LANCZOS).save(os.path.join(out, "%s_%d.png" % (name, size)), optimize=True)
    with open(os.path.join(out, name + ".svg"), "w") as f:
        f.write(cv.svg())


def draw_double_size(out):
    """Draws every picture and its mask again at twice the size, for high-density
    screens: name@2x.png (or .tif) and name_mask@2x.jpg beside the 1x files."""
    global Canvas
    base = Canvas

    class Twice(base):
        def __init__(self, w, h):
            super().__init__(w * 2, h * 2)

        @staticmethod
        def s(v):
            return int(round(v * SS * 2))

    Canvas = Twice
    try:
        for name, ext, draw in (("prefs", "png", gear), ("Clear", "png", eraser),
                                ("Delete", "png", lambda: badge(RED, False)),
                                ("DropboxFile100", "png", dropbox), ("Arrow", "png", arrow),
                                ("Icon_128", "tif", app_icon)):
            picture, mask = draw()
            if ext == "tif":
                picture.save(os.path.join(out, name + "@2x.tif"), compression="tiff_lzw")
            else:
                picture.save(os.path.join(out, name + "@2x.png"), optimize=True)
            mask.save(os.path.join(out, name + "_mask@2x.jpg"), quality=95, subsampling=0)
        plus, _ = badge(GREEN, True)
        plus.save(os.path.join(out, "Append@2x.png"), optimize=True)
    finally:
        Canvas = base


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "Resources")
    save(out, "prefs", "png", gear())
    save(out, "Clear", "png", eraser())
    save(out, "Delete", "png", badge(RED, False))
    # Append shares Delete's mask, so both badges have the same silhouette.
    plus, _ = badge(GREEN, True)
    plus.save(os.path.join(out, "Append.png"), optimize=True)
    save(out, "DropboxFile100", "png", dropbox())
    save(out, "Arrow", "png", arrow())
    save(out, "Icon_128", "tif", app_icon())

    # The desktop's icon set: icon themes and the windows' own icon.
    save_app_icon_set(out, "AppIcon")
    draw_double_size(out)


if __name__ == "__main__":
    main()
