#!/usr/bin/env python3
"""Lays out records.tsq byte by byte, one chunk of every tag that has a record, and writes the
annotated hex dump records.tsq.txt beside it. Run from this folder; both outputs are committed."""
import struct

class C:
    """A chunk: tag, name, own-data fields [(bytes, note)], children."""
    def __init__(self, tag, name, fields=(), children=()):
        self.tag, self.name, self.fields, self.children = tag, name, list(fields), list(children)
    def body(self):
        return b''.join(f for f, _ in self.fields) + b''.join(c.bytes() for c in self.children)
    def bytes(self):
        b = self.body()
        return struct.pack('<HI', self.tag, 6 + len(b)) + b

def u8(v): return (struct.pack('<B', v & 0xFF), 'uint8 %d' % v)
def i8(v): return (struct.pack('<b', v), 'int8 %d' % v)
def u16(v): return (struct.pack('<H', v & 0xFFFF), 'uint16 %d' % v)
def i16(v): return (struct.pack('<h', v), 'int16 %d' % v)
def u32(v): return (struct.pack('<I', v), 'uint32 %d' % v)
def i32(v): return (struct.pack('<i', v), 'int32 %d' % v)
def f32(v): return (struct.pack('<f', v), 'float %g' % v)
def pt(x, y, z): return (struct.pack('<3f', x, y, z), 'point (%g, %g, %g)' % (x, y, z))
def s(t): return (t.encode() + b'\0', 'string "%s" + zero' % t)
def fix(t, width, pad): return (t.encode() + b'\0' + pad, 'fixed %d "%s" + zero + padding %s' % (width, t, pad.hex(' ')))
def raw(b, note): return (b, note)
def key(frame, flags, *floats):
    b = struct.pack('<IH', frame, flags) + struct.pack('<%df' % len(floats), *floats)
    return (b, 'key frame %d flags 0x%04X %s' % (frame, flags, ' '.join('%g' % f for f in floats)))
def track(tag, name, keycount, keys, flags=0):
    fields = [(struct.pack('<HIII', flags, 0, 0, keycount), 'track header flags %d, 0, 0, %d keys' % (flags, keycount))]
    for k in keys:
        fields.extend(k)
    return C(tag, name, fields)

colorf = lambda r, g, b: C(0x0010, 'COLOR_F', [f32(r), f32(g), f32(b)])
pct = lambda v: C(0x0030, 'INT_PERCENTAGE', [i16(v)])

mdata = C(0x3D3D, 'MDATA', [], [
    C(0x3D3E, 'MESH_VERSION', [i32(3)]),
    C(0x0100, 'MASTER_SCALE', [f32(1.0)]),
    C(0x1400, 'LO_SHADOW_BIAS', [f32(1.0)]),
    C(0x1410, 'HI_SHADOW_BIAS', [f32(3.0)]),
    C(0x1420, 'SHADOW_MAP_SIZE', [i16(512)]),
    C(0x1430, 'SHADOW_SAMPLES', [i16(3)]),
    C(0x1440, 'SHADOW_RANGE', [i32(-2)]),
    C(0x1450, 'SHADOW_FILTER', [f32(3.5)]),
    C(0x1460, 'RAY_BIAS', [f32(0.25)]),
    C(0x1500, 'O_CONSTS', [pt(1, 2, 3)]),
    C(0x2100, 'AMBIENT_LIGHT', [], [colorf(0.5, 0.25, 0.125), C(0x0013, 'LIN_COLOR_F', [f32(0.5), f32(0.25), f32(0.125)])]),
    C(0x1200, 'SOLID_BGND', [], [C(0x0011, 'COLOR_24', [u8(255), u8(128), u8(0)]),
                                 C(0x0012, 'LIN_COLOR_24', [u8(1), u8(2), u8(3)])]),
    C(0x1100, 'BIT_MAP', [s('back.tga')]),
    C(0x1300, 'V_GRADIENT', [f32(0.5)], [colorf(1, 0, 0), colorf(0, 1, 0), colorf(0, 0, 1)]),
    C(0x2200, 'FOG', [f32(1), f32(0), f32(100), f32(1)], [colorf(0.5, 0.5, 0.5)]),
    C(0x2302, 'LAYER_FOG', [f32(0), f32(10), f32(0.5), u32(3)], [colorf(0.5, 0.5, 0.5)]),
    C(0x2300, 'DISTANCE_CUE', [f32(1), f32(0), f32(100), f32(1)]),
    C(0x3000, 'DEFAULT_VIEW', [], [
        C(0x3010, 'VIEW_TOP', [f32(100), pt(1, 2, 3)]),
        C(0x3020, 'VIEW_BOTTOM', [f32(101), pt(1, 2, 3)]),
        C(0x3030, 'VIEW_LEFT', [f32(102), pt(1, 2, 3)]),
        C(0x3040, 'VIEW_RIGHT', [f32(103), pt(1, 2, 3)]),
        C(0x3050, 'VIEW_FRONT', [f32(104), pt(1, 2, 3)]),
        C(0x3060, 'VIEW_BACK', [f32(105), pt(1, 2, 3)]),
        C(0x3070, 'VIEW_USER', [f32(106), f32(30), f32(45), f32(0), pt(4, 5, 6)]),
        C(0x3080, 'VIEW_CAMERA', [s('cam')]),
    ]),
    C(0x7001, 'VIEWPORT_LAYOUT', [i16(1), i16(2), i16(3), i16(4), i16(5), i16(6), i16(7)], [
        C(0x7011, 'VIEWPORT_DATA', [i16(1), i16(2), i16(3), i16(4), i16(5), i16(6), i16(7), f32(2.0), pt(1, 1, 1),
                                    f32(45), f32(30), fix('top', 11, b'\x41\x42\x43\x44\x45\x46\x47')]),
        C(0x7012, 'VIEWPORT_DATA_3', [i16(-1), i16(0), i16(0), i16(0), i16(640), i16(480), i16(3), f32(1.0),
                                      pt(0, 0, 0), f32(0), f32(0), fix('', 11, b'\0' * 10)]),
        C(0x7020, 'VIEWPORT_SIZE', [u16(0), u16(0), u16(640), u16(480)]),
    ]),
    C(0xAFFF, 'MAT_ENTRY', [], [
        C(0xA000, 'MAT_NAME', [s('red plastic')]),
        C(0xA010, 'MAT_AMBIENT', [], [C(0x0011, 'COLOR_24', [u8(10), u8(20), u8(30)])]),
        C(0xA040, 'MAT_SHININESS', [], [pct(40)]),
        C(0xA050, 'MAT_TRANSPARENCY', [], [C(0x0031, 'FLOAT_PERCENTAGE', [f32(12.5)])]),
        C(0xA087, 'MAT_WIRESIZE', [f32(1.0)]),
        C(0xA100, 'MAT_SHADING', [i16(3)]),
        C(0xA200, 'MAT_TEXMAP', [], [
            pct(100),
            C(0xA300, 'MAT_MAPNAME', [s('wood.tga')]),
            C(0xA351, 'MAT_MAP_TILING', [u16(0x00D1)]),
            C(0xA353, 'MAT_MAP_TEXBLUR', [f32(0.07)]),
            C(0xA354, 'MAT_MAP_USCALE', [f32(2)]),
            C(0xA356, 'MAT_MAP_VSCALE', [f32(3)]),
            C(0xA358, 'MAT_MAP_UOFFSET', [f32(0.5)]),
            C(0xA35A, 'MAT_MAP_VOFFSET', [f32(-0.5)]),
            C(0xA35C, 'MAT_MAP_ANG', [f32(90)]),
            C(0xA360, 'MAT_MAP_COL1', [u8(1), u8(2), u8(3)]),
            C(0xA362, 'MAT_MAP_COL2', [u8(4), u8(5), u8(6)]),
            C(0xA364, 'MAT_MAP_RCOL', [u8(255), u8(0), u8(0)]),
            C(0xA366, 'MAT_MAP_GCOL', [u8(0), u8(255), u8(0)]),
            C(0xA368, 'MAT_MAP_BCOL', [u8(0), u8(0), u8(255)]),
        ]),
        C(0xA252, 'MAT_BUMP_PERCENT', [i16(75)]),
        C(0xA220, 'MAT_REFLMAP', [], [pct(50), C(0xA300, 'MAT_MAPNAME', [s('')])]),
        C(0xA310, 'MAT_ACUBIC', [i8(1), i8(-1), i16(0x11), u32(256), u32(2)]),
        C(0xA320, 'MAT_SXP_TEXT_DATA', [raw(bytes([9, 8, 7]), 'raw block 09 08 07')]),
        C(0x8000, 'XDATA_SECTION', [], [
            C(0x8001, 'XDATA_ENTRY', [], [
                C(0x8002, 'XDATA_APPNAME', [s('app')]),
                C(0x8003, 'XDATA_STRING', [s('hello')]),
                C(0x8006, 'XDATA_SHORT', [i16(7)]),
            ]),
        ]),
    ]),
    C(0x4000, 'NAMED_OBJECT', [s('box')], [
        C(0x4100, 'N_TRI_OBJECT', [], [
            C(0x4110, 'POINT_ARRAY', [u16(3), pt(0, 0, 0), pt(1, 0, 0), pt(0, 1, 0)]),
            C(0x4111, 'POINT_FLAG_ARRAY', [u16(2), i16(1), i16(-1)]),
            C(0x4140, 'TEX_VERTS', [u16(2), f32(0), f32(1), f32(0.5), f32(0.25)]),
            C(0x4160, 'MESH_MATRIX', [f32(v) for v in (1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7)]),
            C(0x4165, 'MESH_COLOR', [u8(7)]),
            C(0x4170, 'MESH_TEXTURE_INFO', [u16(1), f32(1), f32(2), pt(3, 4, 5), f32(6)] +
              [f32(v) for v in (1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)] + [f32(7), f32(8), f32(9)]),
            C(0x4120, 'FACE_ARRAY', [u16(1), u16(0), u16(1), u16(2), u16(7)], [
                C(0x4130, 'MSH_MAT_GROUP', [s('red plastic'), u16(1), u16(0)]),
                C(0x4130, 'MSH_MAT_GROUP', [s('empty'), u16(0)]),
                C(0x4150, 'SMOOTH_GROUP', [u32(0x80000001)]),
                C(0x4190, 'MSH_BOXMAP', [s('a'), s('b'), s('c'), s('d'), s('e'), s('f')]),
            ]),
            C(0x4181, 'PROC_NAME', [s('twist')]),
            C(0x4182, 'PROC_DATA', [raw(b'\x01\x02\x03\x04\x05', 'raw block 01 02 03 04 05')]),
        ]),
        C(0x4010, 'OBJ_HIDDEN', []),
    ]),
    C(0x4000, 'NAMED_OBJECT', [s('spot')], [
        C(0x4600, 'N_DIRECT_LIGHT', [pt(0, 0, 10)], [
            colorf(1, 1, 1),
            C(0x4610, 'DL_SPOTLIGHT', [pt(0, 0, 0), f32(30), f32(45)], [
                C(0x4641, 'DL_LOCAL_SHADOW2', [f32(1), f32(3), i16(256)]),
                C(0x4653, 'DL_SPOT_PROJECTOR', [s('slide.tga')]),
                C(0x4656, 'DL_SPOT_ROLL', [f32(15)]),
                C(0x4657, 'DL_SPOT_ASPECT', [f32(1.5)]),
                C(0x4658, 'DL_RAY_BIAS', [f32(0.2)]),
            ]),
            C(0x4654, 'DL_EXCLUDE', [s('box')]),
            C(0x4659, 'DL_INNER_RANGE', [f32(10)]),
            C(0x465A, 'DL_OUTER_RANGE', [f32(100)]),
            C(0x465B, 'DL_MULTIPLIER', [f32(2)]),
        ]),
    ]),
    C(0x4000, 'NAMED_OBJECT', [s('cam')], [
        C(0x4700, 'N_CAMERA', [pt(0, -100, 0), pt(0, 0, 0), f32(0), f32(50)], [
            C(0x4720, 'CAM_RANGES', [f32(1), f32(1000)]),
        ]),
    ]),
    C(0x4F00, 'HIERARCHY', [raw(bytes(range(20)), 'raw body 00 .. 13 (no record of its own)')]),
    C(0x1234, 'UNKNOWN_CHUNK', [raw(b'\xde\xad\xbe\xef', 'raw body de ad be ef')]),
])

kfdata = C(0xB000, 'KFDATA', [], [
    C(0xB00A, 'KFHDR', [i16(5), s('scene.tsq'), i32(100)]),
    C(0xB008, 'KFSEG', [i32(0), i32(100)]),
    C(0xB009, 'KFCURTIME', [i32(7)]),
    C(0xB002, 'OBJECT_NODE_TAG', [], [
        C(0xB030, 'NODE_ID', [i16(0)]),
        C(0xB010, 'NODE_HDR', [s('box'), u16(0x4000), u16(0), i16(-1)]),
        C(0xB011, 'INSTANCE_NAME', [s('one')]),
        C(0xB013, 'PIVOT', [pt(1, 2, 3)]),
        C(0xB014, 'BOUNDBOX', [pt(0, 0, 0), pt(1, 1, 0)]),
        C(0xB015, 'MORPH_SMOOTH', [f32(30)]),
        C(0xB012, 'PRESCALE', [raw(struct.pack('<3f', 1, 1, 1), 'raw body: three floats 1 1 1')]),
        track(0xB020, 'POS_TRACK_TAG', 2, [[key(0, 0x0001, 0.5), pt(1, 2, 3)], [key(10, 0), pt(4, 5, 6)]]),
        track(0xB021, 'ROT_TRACK_TAG', 1, [[key(0, 0x0018, 0.25, 0.75), f32(0), f32(0), f32(0), f32(1)]]),
        track(0xB022, 'SCL_TRACK_TAG', 1, [[key(0, 0x0007, 0.1, 0.2, 0.3), f32(1), f32(1), f32(1)]]),
        track(0xB026, 'MORPH_TRACK_TAG', 1, [[key(5, 0), s('boxmorph')]]),
        track(0xB029, 'HIDE_TRACK_TAG', 2, [[key(3, 0)], [key(9, 0)]]),
    ]),
    C(0xB003, 'CAMERA_NODE_TAG', [], [
        C(0xB030, 'NODE_ID', [i16(1)]),
        C(0xB010, 'NODE_HDR', [s('cam'), u16(0), u16(0), i16(-1)]),
        track(0xB020, 'POS_TRACK_TAG', 1, [[key(0, 0), pt(0, -100, 0)]]),
        track(0xB023, 'FOV_TRACK_TAG', 1, [[key(0, 0), f32(45)]]),
        track(0xB024, 'ROLL_TRACK_TAG', 1, [[key(0, 0x0010, 0.5), f32(0)]]),
    ]),
    C(0xB005, 'LIGHT_NODE_TAG', [], [
        C(0xB030, 'NODE_ID', [i16(2)]),
        C(0xB010, 'NODE_HDR', [s('omni'), u16(0), u16(0), i16(0)]),
        track(0xB025, 'COL_TRACK_TAG', 1, [[key(0, 0), f32(1), f32(0.5), f32(0)]]),
    ]),
    C(0xB007, 'SPOTLIGHT_NODE_TAG', [], [
        C(0xB030, 'NODE_ID', [i16(3)]),
        C(0xB010, 'NODE_HDR', [s('spot'), u16(0), u16(0), i16(-1)]),
        track(0xB027, 'HOT_TRACK_TAG', 1, [[key(0, 0), f32(30)]]),
        track(0xB028, 'FALL_TRACK_TAG', 1, [[key(0, 0), f32(45)]]),
    ]),
])

root = C(0x4D4D, 'M3DMAGIC', [], [C(0x0002, 'M3D_VERSION', [i32(3)]), mdata, kfdata])

def write(root, name, title):
    """Writes the file and its annotated hex dump, name + '.txt'."""
    lines = []
    def dump(c, at, depth):
        body = c.body()
        pad = '  ' * depth
        lines.append('%06X  %-47s %s%s (0x%04X), length %d' % (at, struct.pack('<HI', c.tag, 6 + len(body)).hex(' '),
                                                              pad, c.name, c.tag, 6 + len(body)))
        at += 6
        for f, note in c.fields:
            for i in range(0, len(f), 16):
                lines.append('%06X  %-47s %s  %s' % (at + i, f[i:i + 16].hex(' '), pad, note if i == 0 else '...'))
            at += len(f)
        for ch in c.children:
            at = dump(ch, at, depth + 1)
        return at
    data = root.bytes()
    open(name, 'wb').write(data)
    assert dump(root, 0, 0) == len(data)
    with open(name + '.txt', 'w') as out:
        out.write(title + '\n')
        out.write('offset  bytes                                           meaning\n')
        out.write('\n'.join(lines) + '\n')

if __name__ == '__main__':
    write(root, 'records.tsq', 'records.tsq: one chunk of every tag with a record (made by make_records.py).')
