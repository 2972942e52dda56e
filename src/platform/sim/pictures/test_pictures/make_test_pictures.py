#!/usr/bin/env python3
"""Makes the small test pictures of the picture decoders and, beside each, the pixels
ImageMagick reads from it (NAME.rgba: 8-bit RGBA rows, top first), which the tests hold
the engine's decoders against. Needs ImageMagick's convert; the tests need only the files
it leaves. Run in this folder."""
import struct
import subprocess
import zlib

W, H = 13, 11  # odd sizes: rows need padding, chroma blocks are partial


def colour_pixels(alpha_levels=(255, 128, 0)):
    """Eight colours in bands and blocks, some of them translucent."""
    colours = [(255, 0, 0), (0, 160, 0), (0, 0, 255), (255, 255, 255),
               (0, 0, 0), (255, 200, 0), (0, 200, 200), (128, 64, 32)]
    out = bytearray()
    for y in range(H):
        for x in range(W):
            r, g, b = colours[(x // 3 + y // 2) % len(colours)]
            a = alpha_levels[0]
            if y >= H - 3:
                a = alpha_levels[(x // 5) % len(alpha_levels)]
            out += bytes((r, g, b, a))
    return bytes(out)


def smooth_pixels(w, h):
    """Gradients with an edge: what JPEG pictures hold."""
    out = bytearray()
    for y in range(h):
        for x in range(w):
            r = (x * 255) // (w - 1)
            g = (y * 255) // (h - 1)
            b = 220 if (x - w // 2) ** 2 + (y - h // 2) ** 2 < (h // 3) ** 2 else 40
            out += bytes((r, g, b, 255))
    return bytes(out)


def convert(args, out):
    subprocess.run(["convert"] + args + [out], check=True)


def reference(name):
    # The pictures as ImageMagick reads them.
    subprocess.run(["convert", name, "-depth", "8", "rgba:" + name.rsplit(".", 1)[0] + ".rgba"], check=True)


def raw(name, pixels, w, h):
    with open(name, "wb") as f:
        f.write(pixels)
    return ["-size", f"{w}x{h}", "-depth", "8", "rgba:" + name]


def main():
    colour = raw("/tmp/qv_colour.raw", colour_pixels(), W, H)
    opaque = raw("/tmp/qv_opaque.raw", colour_pixels((255,)), W, H)
    binary = raw("/tmp/qv_binary.raw", colour_pixels((255, 0)), W, H)
    smooth = raw("/tmp/qv_smooth.raw", smooth_pixels(29, 21), 29, 21)

    made = {
        "png_rgba8.png": colour + ["PNG32:"],
        "png_rgba16.png": colour + ["-depth", "16", "PNG64:"],
        "png_palette.png": colour + ["PNG8:"],
        "png_rgb8.png": opaque + ["PNG24:"],
        "png_interlaced.png": colour + ["-interlace", "PNG", "PNG32:"],
        "png_grey4.png": smooth + ["-colorspace", "Gray", "-depth", "4", "-define", "png:color-type=0",
                                   "-define", "png:bit-depth=4", "PNG:"],
        "png_grey_alpha.png": colour + ["-colorspace", "Gray", "-define", "png:color-type=4", "PNG:"],
        "bmp_24.bmp": opaque + ["-alpha", "off", "BMP3:"],
        "bmp_32_alpha.bmp": colour + ["BMP:"],
        "bmp_8.bmp": smooth + ["-colors", "200", "-type", "Palette", "-compress", "None", "BMP3:"],
        "bmp_rle8.bmp": opaque + ["-type", "Palette", "-compress", "RLE", "BMP3:"],
        "bmp_4.bmp": opaque + ["-colors", "8", "-type", "Palette", "-depth", "4", "BMP3:"],
        "bmp_1.bmp": opaque + ["-monochrome", "BMP3:"],
        "bmp_565.bmp": opaque + ["-alpha", "off", "-define", "bmp:subtype=RGB565", "BMP:"],
        "bmp_os2.bmp": opaque + ["-alpha", "off", "BMP2:"],
        "gif_transparent.gif": binary + ["GIF:"],
        "gif_interlaced.gif": opaque + ["-interlace", "GIF", "GIF:"],
        "jpeg_444.jpg": smooth + ["-quality", "90", "-sampling-factor", "1x1", "JPEG:"],
        "jpeg_420.jpg": smooth + ["-quality", "90", "-sampling-factor", "2x2", "JPEG:"],
        "jpeg_422.jpg": smooth + ["-quality", "85", "-sampling-factor", "2x1", "JPEG:"],
        "jpeg_440.jpg": smooth + ["-quality", "85", "-sampling-factor", "1x2", "JPEG:"],
        "jpeg_grey.jpg": smooth + ["-colorspace", "Gray", "-quality", "90", "JPEG:"],
        "jpeg_restart.jpg": smooth + ["-quality", "80", "-define", "jpeg:restart-interval=1", "JPEG:"],
        "jpeg_progressive.jpg": smooth + ["-quality", "80", "-interlace", "JPEG", "JPEG:"],
        "ico_sizes.ico": colour + ["-background", "none", "-gravity", "center", "-extent", "16x16", "(", "+clone",
                                   "-scale", "32x32", ")", "ICO:"],
    }
    for name, args in made.items():
        *inputs, out = args
        convert(inputs, out + name)
    # An icon whose largest image is PNG, and an old icon of 16 colours with its mask:
    # ImageMagick writes neither.
    with open("png_rgba8.png", "rb") as f:
        png = f.read()
    small = bytes(40)  # a 1x1 entry that must lose to the PNG
    dib = struct.pack("<IiiHHIIiiII", 40, 1, 2, 1, 32, 0, 0, 0, 0, 0, 0) + bytes((9, 9, 9, 255)) + bytes(4)
    entries = [(1, 1, 32, dib), (W, H, 32, png)]
    write_icon("ico_png.ico", entries)
    write_icon("ico_4bit.ico", [(W, H, 4, four_bit_dib())])
    for name in list(made) + ["ico_png.ico", "ico_4bit.ico"]:
        if name in ("ico_sizes.ico", "ico_png.ico"):  # the largest image only
            base = name.rsplit(".", 1)[0]
            subprocess.run(["convert", name + "[1]", "-depth", "8", "rgba:" + base + ".rgba"], check=True)
        else:
            reference(name)


def write_icon(name, entries):
    data = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    blobs = b""
    for w, h, bits, blob in entries:
        data += struct.pack("<BBBBHHII", w, h, 0, 0, 1, bits, len(blob), offset + len(blobs))
        blobs += blob
    with open(name, "wb") as f:
        f.write(data + blobs)


def four_bit_dib():
    palette = [(0, 0, 0), (255, 0, 0), (0, 160, 0), (0, 0, 255)] + [(i * 16, i * 16, i * 16) for i in range(4, 16)]
    header = struct.pack("<IiiHHIIiiII", 40, W, 2 * H, 1, 4, 0, 0, 0, 0, 16, 0)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    stride = ((W * 4 + 31) // 32) * 4
    mask_stride = ((W + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in range(H):  # bottom row first
        y = H - 1 - row
        line = bytearray(stride)
        bits = bytearray(mask_stride)
        for x in range(W):
            index = (x + y) % 16
            line[x // 2] |= index << (0 if x % 2 else 4)
            if x < 3 and y < 3:
                bits[x // 8] |= 0x80 >> (x % 8)  # a transparent corner
        xor += line
        mask += bits
    return header + pal + bytes(xor) + bytes(mask)


main()
