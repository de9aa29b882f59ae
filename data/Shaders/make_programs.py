#!/usr/bin/env python3
"""Writes the renderer's program files (.vso, .pso) from the GLSL sources in src/.

Each file is the program code the graphics layer loads: a version token (vs or ps 2.0), one
comment block tagged "GLSL" holding the text, and the end token.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "src")

DIRECTIONAL = """  for (int r = 15; r <= 17; r += 2) colour += max(dot(normal, c[r].xyz), 0.0) * c[r + 1].rgb;
  colour += PointLight(19, world, normal);
  colour += PointLight(22, world, normal);"""
POINT = """  for (int r = 15; r <= 24; r += 3) colour += PointLight(r, world, normal);"""


def code(vertex, text):
    data = text.encode("ascii")
    payload = 4 + len(data)
    dwords = (payload + 3) // 4
    out = struct.pack("<I", 0xFFFE0200 if vertex else 0xFFFF0200)
    out += struct.pack("<I", 0xFFFE | (dwords << 16)) + b"GLSL" + data
    out += b"\0" * (8 + dwords * 4 - len(out))
    return out + struct.pack("<I", 0x0000FFFF)


def write(name, vertex, text):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(code(vertex, text))


def main():
    template = open(os.path.join(SRC, "skinning.glsl.in")).read()
    kinds = [("skinn", "two directional and two point lights", DIRECTIONAL),
             ("skinnp", "four point lights", POINT)]
    for prefix, lights, lighting in kinds:
        for variant in range(4):
            text = (template.replace("@VARIANT@", str(variant)).replace("@BONES@", str(variant + 1))
                    .replace("@LIGHTS@", lights).replace("@LIGHTING@", lighting))
            write("%s%u.vso" % (prefix, variant), True, text)
    text = (template.replace("@VARIANT@", "nl").replace("@BONES@", "int(c[26].y)").replace("@LIGHTS@", "no lights; bones per vertex from c26.y")
            .replace("@LIGHTING@", "  // no lights"))
    write("skinnnl.vso", True, text)
    write("bboard.vso", True, open(os.path.join(SRC, "bboard.glsl")).read())
    write("Blur.pso", False, open(os.path.join(SRC, "Blur.glsl")).read())


if __name__ == "__main__":
    main()
