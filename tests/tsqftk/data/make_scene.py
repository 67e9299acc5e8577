#!/usr/bin/env python3
"""Lays out scene.tsq byte by byte: what putting mesh settings, a background, a material, a mesh,
a camera and an omni light into a new mesh database writes (no keyframer steps, so MESH_VERSION
holds 0 and there is no M3D_VERSION), and the annotated hex dump scene.tsq.txt beside it. The
chunks stand in rank order under MDATA; equal and unranked ones in the order they were put."""
from make_records import C, u8, u16, i16, i32, u32, f32, pt, s, write

def colf(r, g, b): return C(0x0010, 'COLOR_F', [f32(r), f32(g), f32(b)])
def lcolf(r, g, b): return C(0x0013, 'LIN_COLOR_F', [f32(r), f32(g), f32(b)])
def c24(tag, name, r, g, b): return C(tag, name, [u8(r), u8(g), u8(b)])
def pct(tag, name, v): return C(tag, name, [], [C(0x0030, 'INT_PERCENTAGE', [i16(v)])])

material = C(0xAFFF, 'MAT_ENTRY', [], [
    C(0xA000, 'MAT_NAME', [s('paint')]),
    C(0xA010, 'MAT_AMBIENT', [], [c24(0x0011, 'COLOR_24', 255, 127, 0), c24(0x0012, 'LIN_COLOR_24', 255, 127, 0)]),
    C(0xA020, 'MAT_DIFFUSE', [], [c24(0x0011, 'COLOR_24', 0, 0, 0), c24(0x0012, 'LIN_COLOR_24', 0, 0, 0)]),
    C(0xA030, 'MAT_SPECULAR', [], [c24(0x0011, 'COLOR_24', 0, 0, 0), c24(0x0012, 'LIN_COLOR_24', 0, 0, 0)]),
    pct(0xA040, 'MAT_SHININESS', 25),
    pct(0xA041, 'MAT_SHIN2PCT', 0),
    pct(0xA050, 'MAT_TRANSPARENCY', 0),
    pct(0xA052, 'MAT_XPFALL', 40),
    C(0xA08A, 'MAT_XPFALLIN', []),
    pct(0xA053, 'MAT_REFBLUR', 0),
    C(0xA100, 'MAT_SHADING', [i16(3)]),
    pct(0xA084, 'MAT_SELF_ILPCT', 0),
    C(0xA087, 'MAT_WIRESIZE', [f32(1.0)]),
    C(0xA200, 'MAT_TEXMAP', [], [
        C(0x0030, 'INT_PERCENTAGE', [i16(50)]),
        C(0xA300, 'MAT_MAPNAME', [s('wood.tga')]),
        C(0xA351, 'MAT_MAP_TILING', [u16(0x00D1)]),
        C(0xA360, 'MAT_MAP_COL1', [u8(255), u8(0), u8(0)]),
        C(0xA362, 'MAT_MAP_COL2', [u8(255), u8(255), u8(255)]),
    ]),
])

mesh = C(0x4000, 'NAMED_OBJECT', [s('tri')], [
    C(0x4100, 'N_TRI_OBJECT', [], [
        C(0x4110, 'POINT_ARRAY', [u16(3), pt(0, 0, 0), pt(1, 0, 0), pt(0, 1, 0)]),
        C(0x4160, 'MESH_MATRIX', [f32(v) for v in (1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)]),
        C(0x4165, 'MESH_COLOR', [u8(0)]),
        C(0x4120, 'FACE_ARRAY', [u16(1), u16(0), u16(1), u16(2), u16(7)], [
            C(0x4130, 'MSH_MAT_GROUP', [s('paint'), u16(1), u16(0)]),
            C(0x4150, 'SMOOTH_GROUP', [u32(1)]),
        ]),
    ]),
])

camera = C(0x4000, 'NAMED_OBJECT', [s('cam')], [
    C(0x4700, 'N_CAMERA', [pt(0, -100, 0), pt(0, 0, 0), f32(0), f32(50)], [
        C(0x4720, 'CAM_RANGES', [f32(10), f32(1000)]),
    ]),
])

lamp = C(0x4000, 'NAMED_OBJECT', [s('lamp')], [
    C(0x4600, 'N_DIRECT_LIGHT', [pt(0, 0, 50)], [
        colf(1, 1, 1),
        C(0x465A, 'DL_OUTER_RANGE', [f32(100)]),
        C(0x4659, 'DL_INNER_RANGE', [f32(10)]),
        C(0x465B, 'DL_MULTIPLIER', [f32(1)]),
    ]),
])

mdata = C(0x3D3D, 'MDATA', [], [
    C(0x3D3E, 'MESH_VERSION', [i32(0)]),
    material,
    C(0x0100, 'MASTER_SCALE', [f32(2.0)]),
    C(0x1400, 'LO_SHADOW_BIAS', [f32(1.0)]),
    C(0x1420, 'SHADOW_MAP_SIZE', [i16(512)]),
    C(0x1450, 'SHADOW_FILTER', [f32(3.0)]),
    C(0x1460, 'RAY_BIAS', [f32(1.0)]),
    C(0x1500, 'O_CONSTS', [pt(0, 0, 0)]),
    C(0x2100, 'AMBIENT_LIGHT', [], [colf(0.25, 0.25, 0.25), lcolf(0.25, 0.25, 0.25)]),
    C(0x1200, 'SOLID_BGND', [], [colf(0, 0, 0.5), lcolf(0, 0, 0.5)]),
    C(0x1100, 'BIT_MAP', [s('')]),
    C(0x1300, 'V_GRADIENT', [f32(0.5)], [colf(0, 0, 0), lcolf(0, 0, 0), colf(0, 0, 0), lcolf(0, 0, 0),
                                        colf(0, 0, 0), lcolf(0, 0, 0)]),
    C(0x1201, 'USE_SOLID_BGND', []),
    mesh,
    camera,
    lamp,
])

root = C(0x4D4D, 'M3DMAGIC', [], [mdata])

if __name__ == '__main__':
    write(root, 'scene.tsq', 'scene.tsq: a mesh database after one put of each scene record (made by make_scene.py).')
