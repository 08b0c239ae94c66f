#!/usr/bin/env python3
"""Writes the 3D sets of the barn's inside and of the lane to the well, the floors the
game picks walk targets on, and the bucket model, next to this script:

  barn_hall_set.obj/.mtl, barn_side_set.obj/.mtl
                      the barn's inside seen through its front and its left wall (the
                      yard's set around it, through the door)
  lane_set.obj/.mtl   the lane south of the yard, the well and the mill (the yard's set too)
  walk_floor.obj      the ground round the yard's floor, for picking
  bucket.obj/.mtl     the well's bucket (also the one on the barn's bench)
  rope.obj/.mtl, lamp.obj/.mtl   the barn's rope and lamp, taken by the hero

Engine frame: y up, left-handed, front faces clockwise. It also prints the screen
rectangles (0..1, y down) of the props the scene's image areas cover, per camera.
Run it again after changing a set; the outputs are committed."""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# name: (r, g, b). One palette for every set, close to the yard's.
MATERIALS = {
    "Plank": (0.4, 0.27, 0.15),
    "PlankDark": (0.24, 0.15, 0.08),
    "BarnInside": (0.34, 0.14, 0.1),
    "Beam": (0.3, 0.2, 0.11),
    "Hay": (0.74, 0.62, 0.3),
    "HayDark": (0.62, 0.5, 0.22),
    "Rope": (0.72, 0.58, 0.36),
    "RopeDark": (0.5, 0.38, 0.22),
    "Iron": (0.3, 0.3, 0.32),
    "Pail": (0.62, 0.6, 0.58),
    "Glass": (1.0, 0.86, 0.45),
    "Path": (0.6, 0.47, 0.3),
    "Meadow": (0.36, 0.58, 0.24),
    "WellStone": (0.56, 0.55, 0.52),
    "Water": (0.1, 0.18, 0.3),
    "MillWall": (0.9, 0.86, 0.76),
    "MillRoof": (0.3, 0.24, 0.22),
    "Sail": (0.92, 0.9, 0.84),
    "Sign": (0.7, 0.52, 0.3),
}


class Mesh:
    def __init__(self):
        self.v = []
        self.faces = []  # (material, [indices])

    def face(self, mat, pts, normal):
        """A polygon whose front looks along normal."""
        a, b, c = pts[0], pts[1], pts[2]
        u = [b[i] - a[i] for i in range(3)]
        w = [c[i] - a[i] for i in range(3)]
        n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]]
        if sum(n[i] * normal[i] for i in range(3)) < 0:
            pts = list(reversed(pts))
        base = len(self.v)
        self.v.extend(pts)
        self.faces.append((mat, list(range(base + 1, base + 1 + len(pts)))))

    def box(self, x0, x1, y0, y1, z0, z1, mat, top=None, inward=False):
        s = -1 if inward else 1
        P = lambda x, y, z: (x, y, z)
        self.face(top or mat, [P(x0, y1, z0), P(x0, y1, z1), P(x1, y1, z1), P(x1, y1, z0)], (0, s, 0))
        self.face(mat, [P(x0, y0, z0), P(x1, y0, z0), P(x1, y0, z1), P(x0, y0, z1)], (0, -s, 0))
        self.face(mat, [P(x0, y0, z0), P(x0, y1, z0), P(x1, y1, z0), P(x1, y0, z0)], (0, 0, -s))
        self.face(mat, [P(x0, y0, z1), P(x1, y0, z1), P(x1, y1, z1), P(x0, y1, z1)], (0, 0, s))
        self.face(mat, [P(x0, y0, z0), P(x0, y0, z1), P(x0, y1, z1), P(x0, y1, z0)], (-s, 0, 0))
        self.face(mat, [P(x1, y0, z0), P(x1, y1, z0), P(x1, y1, z1), P(x1, y0, z1)], (s, 0, 0))

    def quad_up(self, x0, x1, z0, z1, y, mat):
        self.face(mat, [(x0, y, z0), (x0, y, z1), (x1, y, z1), (x1, y, z0)], (0, 1, 0))

    def cylinder(self, cx, cz, r, y0, y1, mat, sides=12, outside=True, inside=False, cap=None,
                 inner_mat=None):
        ring = [(cx + r * math.cos(2 * math.pi * i / sides), cz + r * math.sin(2 * math.pi * i / sides))
                for i in range(sides)]
        for i in range(sides):
            (ax, az), (bx, bz) = ring[i], ring[(i + 1) % sides]
            mx, mz = (ax + bx) / 2 - cx, (az + bz) / 2 - cz
            quad = [(ax, y0, az), (bx, y0, bz), (bx, y1, bz), (ax, y1, az)]
            if outside:
                self.face(mat, quad, (mx, 0, mz))
            if inside:
                self.face(inner_mat or mat, list(quad), (-mx, 0, -mz))
        if cap:
            self.face(cap, [(x, y1, z) for x, z in ring], (0, 1, 0))

    def tree(self, x, z, height, crown):
        self.box(x - 12, x + 12, 0, height, z - 12, z + 12, "Beam")
        # A crown of three stacked boxes turned against each other reads as foliage.
        cy = height + crown * 0.6
        self.box(x - crown, x + crown, cy - crown * 0.6, cy + crown * 0.6, z - crown * 0.8,
                 z + crown * 0.8, "Meadow")
        self.box(x - crown * 0.8, x + crown * 0.8, cy - crown * 0.8, cy + crown * 0.5, z - crown,
                 z + crown, "Meadow")
        self.box(x - crown * 0.55, x + crown * 0.55, cy, cy + crown, z - crown * 0.55, z + crown * 0.55,
                 "Meadow")

    def fence(self, x0, z0, x1, z1, posts):
        for i in range(posts + 1):
            t = i / posts
            x, z = x0 + (x1 - x0) * t, z0 + (z1 - z0) * t
            self.box(x - 6, x + 6, 0, 100, z - 6, z + 6, "Plank")
        horizontal = abs(x1 - x0) > abs(z1 - z0)
        for y in (40, 80):
            if horizontal:
                self.box(min(x0, x1), max(x0, x1), y, y + 10, z0 - 3, z0 + 3, "Plank")
            else:
                self.box(x0 - 3, x0 + 3, y, y + 10, min(z0, z1), max(z0, z1), "Plank")

    def add_obj(self, path, leave_out=()):
        """Appends another OBJ's faces (positions and materials only), but for those of
        the materials left out."""
        base_v = []
        mat = None
        for line in open(path):
            p = line.split()
            if not p:
                continue
            if p[0] == "v":
                base_v.append(tuple(float(t) for t in p[1:4]))
            elif p[0] == "usemtl":
                mat = p[1]
            elif p[0] == "f" and mat not in leave_out:
                pts = [base_v[int(t.split("/")[0]) - 1] for t in p[1:]]
                base = len(self.v)
                self.v.extend(pts)
                self.faces.append((mat, list(range(base + 1, base + 1 + len(pts)))))

    def write(self, name, header, materials):
        with open(os.path.join(HERE, name + ".obj"), "w") as f:
            f.write(header)
            f.write("mtllib %s.mtl\n" % name)
            for x, y, z in self.v:
                f.write("v %s %s %s\n" % (num(x), num(y), num(z)))
            current = None
            # Grouped by material, so an imported model gets one part per material.
            for mat, idx in sorted(self.faces, key=lambda face: face[0]):
                if mat != current:
                    f.write("usemtl %s\n" % mat)
                    current = mat
                f.write("f %s\n" % " ".join(str(i) for i in idx))
        with open(os.path.join(HERE, name + ".mtl"), "w") as f:
            f.write("# Plain colours, written by make_sets.py.\n")
            for m in sorted({m for m, _ in self.faces}):
                r, g, b = materials[m]
                f.write("newmtl %s\nKa %s %s %s\nKd %s %s %s\n" % ((m,) + tuple(num(c) for c in (r, g, b)) * 2))


def num(x):
    return ("%.3f" % x).rstrip("0").rstrip(".") if x != int(x) else str(int(x))


def yard_materials():
    mats = {}
    name = None
    for line in open(os.path.join(HERE, "farm_set.mtl")):
        p = line.split()
        if p and p[0] == "newmtl":
            name = p[1]
        elif p and p[0] == "Kd":
            mats[name] = tuple(float(t) for t in p[1:4])
    return mats


def barn_set(name, leave_out):
    """The barn's inside for one camera, without the walls between that camera and the
    room: the bake's depth would keep them even where the picture does not show them."""
    m = Mesh()
    # The barn's outside is left out, so its cameras look in through the walls that face
    # away from them, as into a doll's house.
    m.add_obj(os.path.join(HERE, "farm_set.obj"), leave_out=("BarnWall", "Roof", "Door", "Trim"))
    # Inside the yard's barn (x 560..860, z 640..920): plank floor, walls that face in,
    # the door's opening onto the yard, posts at the back.
    m.quad_up(566, 854, 646, 914, 0.5, "Plank")
    for x in range(566, 854, 36):
        m.box(x, x + 2, 0.5, 0.8, 646, 914, "PlankDark")
    m.face("BarnInside", [(566, 0, 914), (566, 300, 914), (854, 300, 914), (854, 0, 914)], (0, 0, -1))
    if "left" not in leave_out:
        m.face("BarnInside", [(566, 0, 646), (566, 300, 646), (566, 300, 914), (566, 0, 914)], (1, 0, 0))
    m.face("BarnInside", [(854, 0, 646), (854, 0, 914), (854, 300, 914), (854, 300, 646)], (-1, 0, 0))
    # The front wall round the door (x 650..770, up to 180).
    if "front" not in leave_out:
        m.face("BarnInside", [(566, 0, 646), (650, 0, 646), (650, 300, 646), (566, 300, 646)], (0, 0, 1))
        m.face("BarnInside", [(770, 0, 646), (854, 0, 646), (854, 300, 646), (770, 300, 646)], (0, 0, 1))
        m.face("BarnInside", [(650, 180, 646), (770, 180, 646), (770, 300, 646), (650, 300, 646)], (0, 0, 1))
    for x in (600, 820):
        m.box(x - 8, x + 8, 0, 300, 905, 914, "Beam")
    # Hay bales in the back left corner, a workbench on the right with the bucket, the rope
    # coiled on a peg on the back wall, a lamp hanging from a post.
    m.box(570, 650, 0, 50, 850, 910, "Hay", top="HayDark")
    m.box(570, 650, 50, 100, 860, 910, "Hay", top="HayDark")
    m.box(655, 700, 0, 45, 870, 910, "Hay", top="HayDark")
    m.box(790, 850, 70, 78, 730, 860, "PlankDark")
    for z in (735, 855):
        m.box(792, 800, 0, 70, z - 4, z + 4, "Beam")
        m.box(840, 848, 0, 70, z - 4, z + 4, "Beam")
    # The bucket, the rope and the lamp themselves are models the scene's script places
    # (bucket.obj, rope.obj, lamp.obj), so they go when the hero takes them.
    m.box(734, 740, 140, 146, 904, 914, "Iron")
    m.box(590, 596, 0, 200, 690, 696, "Beam")
    m.box(593, 630, 196, 200, 691, 695, "Iron")
    m.write(name, "# The barn seen from inside, round the yard's set; written by make_sets.py.\n",
            dict(MATERIALS, **yard_materials()))


def lane_set():
    m = Mesh()
    m.add_obj(os.path.join(HERE, "farm_set.obj"))
    # Meadow beyond the yard set's ground, the lane south of the yard to the well's
    # clearing, fences along it, trees, a signpost and the mill on the hill.
    m.quad_up(-3000, 3600, -6000, -700, -1, "Meadow")
    m.quad_up(-3000, -1500, -700, 6000, -1, "Meadow")
    m.quad_up(2200, 3600, -700, 6000, -1, "Meadow")
    m.quad_up(190, 510, -600, -100, 0.2, "Path")
    m.quad_up(80, 640, -990, -600, 0.2, "Path")
    m.fence(170, -130, 170, -580, 4)
    m.fence(530, -130, 530, -580, 4)
    m.tree(-40, -380, 180, 80)
    m.tree(720, -300, 200, 90)
    m.tree(760, -1050, 170, 75)
    m.tree(-60, -950, 190, 85)
    m.box(550, 556, 0, 130, -120, -114, "Beam")
    m.box(556, 640, 95, 125, -122, -112, "Sign")
    # The well at (350, -860): a stone ring, dark water, two posts, a winch and a roof.
    m.cylinder(350, -860, 55, 0, 60, "WellStone", sides=16, inside=True, inner_mat="WellStone")
    ring = 16
    for i in range(ring):
        a0, a1 = 2 * math.pi * i / ring, 2 * math.pi * (i + 1) / ring
        o0 = (350 + 55 * math.cos(a0), -860 + 55 * math.sin(a0))
        o1 = (350 + 55 * math.cos(a1), -860 + 55 * math.sin(a1))
        i0 = (350 + 42 * math.cos(a0), -860 + 42 * math.sin(a0))
        i1 = (350 + 42 * math.cos(a1), -860 + 42 * math.sin(a1))
        m.face("WellStone", [(o0[0], 60, o0[1]), (o1[0], 60, o1[1]), (i1[0], 60, i1[1]), (i0[0], 60, i0[1])],
               (0, 1, 0))
    m.cylinder(350, -860, 42, 0, 60, "WellStone", sides=16, outside=False, inside=True)
    m.face("Water", [(350 + 42 * math.cos(2 * math.pi * i / 16), 8, -860 + 42 * math.sin(2 * math.pi * i / 16))
                     for i in range(16)], (0, 1, 0))
    m.box(282, 292, 0, 190, -866, -854, "Beam")
    m.box(408, 418, 0, 190, -866, -854, "Beam")
    m.box(292, 408, 150, 158, -864, -856, "Beam")
    m.face("MillRoof", [(270, 186, -900), (270, 230, -860), (430, 230, -860), (430, 186, -900)], (0, 1, -1))
    m.face("MillRoof", [(270, 186, -820), (430, 186, -820), (430, 230, -860), (270, 230, -860)], (0, 1, 1))
    # The mill on the rise, far to the south-west.
    mx, mz = -250, -2100
    m.box(mx - 90, mx + 90, 0, 320, mz - 90, mz + 90, "MillWall")
    m.face("MillRoof", [(mx - 100, 320, mz - 100), (mx, 420, mz), (mx + 100, 320, mz - 100)], (0, 1, -1))
    m.face("MillRoof", [(mx + 100, 320, mz + 100), (mx, 420, mz), (mx - 100, 320, mz + 100)], (0, 1, 1))
    m.face("MillRoof", [(mx - 100, 320, mz + 100), (mx, 420, mz), (mx - 100, 320, mz - 100)], (-1, 1, 0))
    m.face("MillRoof", [(mx + 100, 320, mz - 100), (mx, 420, mz), (mx + 100, 320, mz + 100)], (1, 1, 0))
    hub = (mx, 330, mz + 100)
    for k in range(4):
        a = math.pi / 4 + k * math.pi / 2
        dx, dy = math.cos(a), math.sin(a)
        px, py = -dy * 22, dx * 22
        tip = (hub[0] + dx * 260, hub[1] + dy * 260)
        m.face("Sail", [(hub[0] + dx * 30 + px, hub[1] + dy * 30 + py, hub[2] + 5),
                        (tip[0] + px, tip[1] + py, hub[2] + 5), (tip[0] - px, tip[1] - py, hub[2] + 5),
                        (hub[0] + dx * 30 - px, hub[1] + dy * 30 - py, hub[2] + 5)], (0, 0, 1))
    m.write("lane_set", "# The lane to the well and the mill, round the yard's set; written by make_sets.py.\n",
            dict(MATERIALS, **yard_materials()))


def walk_floor():
    m = Mesh()
    # All the ground round the yard's floor, so a click anywhere on it finds a place to
    # walk towards (the nearest walkable corner).
    m.quad_up(-3000, 3600, -6000, -100, 0, "Path")
    m.quad_up(-3000, -100, -100, 6000, 0, "Path")
    m.quad_up(900, 3600, -100, 6000, 0, "Path")
    m.quad_up(-100, 900, 600, 6000, 0, "Path")
    with open(os.path.join(HERE, "walk_floor.obj"), "w") as f:
        f.write("# The ground round the yard's floor, y up, seen from above; written by make_sets.py.\n")
        for x, y, z in m.v:
            f.write("v %s %s %s\n" % (num(x), num(y), num(z)))
        for _, idx in m.faces:
            f.write("f %s\n" % " ".join(str(i) for i in idx))


def bucket():
    m = Mesh()
    # 42 high with its handle; the import stands it on its bottom.
    m.cylinder(0, 0, 15, -42, -12, "Pail", sides=12, inside=True, inner_mat="Iron")
    m.face("Iron", [(15 * math.cos(2 * math.pi * i / 12), -42, 15 * math.sin(2 * math.pi * i / 12))
                    for i in range(12)], (0, -1, 0))
    m.face("Water", [(13 * math.cos(2 * math.pi * i / 12), -18, 13 * math.sin(2 * math.pi * i / 12))
                     for i in range(12)], (0, 1, 0))
    m.box(-15, 15, -2, 0, -1, 1, "Iron")
    m.box(-15, -13, -12, -2, -1, 1, "Iron")
    m.box(13, 15, -12, -2, -1, 1, "Iron")
    m.write("bucket", "# The well's bucket; written by make_sets.py.\n", MATERIALS)


def rope():
    m = Mesh()
    # A coil 50 high, standing on its bottom.
    for k in range(5):
        m.cylinder(0, 0, 20, 10 * k, 10 + 10 * k, "Rope" if k % 2 else "RopeDark", sides=12,
                   cap="RopeDark" if k == 4 else None)
    m.write("rope", "# The coil of rope in the barn; written by make_sets.py.\n", MATERIALS)


def lamp():
    m = Mesh()
    # A lantern 40 high: an iron foot, the glass, an iron lid.
    m.box(-13, 13, 0, 4, -13, 13, "Iron")
    m.box(-11, 11, 4, 40, -11, 11, "Glass", top="Iron")
    m.write("lamp", "# The barn's oil lamp; written by make_sets.py.\n", MATERIALS)


# Cameras: name -> (position, target), also written into Farm.scene by hand.
CAMERAS = {
    "BarnHall": ((740, 380, 470), (700, 20, 820)),
    "BarnSide": ((380, 430, 790), (735, 0, 780)),
    "Lane": ((350, 450, 600), (350, 0, -490)),
    "Well": ((720, 240, -1320), (340, 40, -820)),
}


def axis_angle(position, target):
    d = [target[i] - position[i] for i in range(3)]
    yaw = math.atan2(d[0], d[2])
    pitch = math.atan2(-d[1], math.hypot(d[0], d[2]))
    # The yaw about y after the pitch about x, as one quaternion.
    qy = (0, math.sin(yaw / 2), 0, math.cos(yaw / 2))
    qx = (math.sin(pitch / 2), 0, 0, math.cos(pitch / 2))
    x1, y1, z1, w1 = qy
    x2, y2, z2, w2 = qx
    q = (w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2, w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2,
         w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2, w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2)
    angle = 2 * math.acos(max(-1, min(1, q[3])))
    s = math.sqrt(max(1e-12, 1 - q[3] * q[3]))
    return (q[0] / s, q[1] / s, q[2] / s), angle


def rotate(v, axis, angle):
    c, s = math.cos(angle), math.sin(angle)
    k = axis
    kxv = (k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0])
    kd = sum(k[i] * v[i] for i in range(3))
    return tuple(v[i] * c + kxv[i] * s + k[i] * kd * (1 - c) for i in range(3))


def project(camera, p):
    fov = 45
    position, target = CAMERAS[camera]
    axis, angle = axis_angle(position, target)
    right, up, fwd = (rotate(e, axis, angle) for e in ((1, 0, 0), (0, 1, 0), (0, 0, 1)))
    d = [p[i] - position[i] for i in range(3)]
    x, y, z = (sum(d[i] * e[i] for i in range(3)) for e in (right, up, fwd))
    f = 1 / math.tan(math.radians(fov) / 2)
    return (0.5 + 0.5 * f * x / z / (4 / 3), 0.5 - 0.5 * f * y / z)


def rect(camera, box):
    x0, x1, y0, y1, z0, z1 = box
    pts = [project(camera, (x, y, z)) for x in (x0, x1) for y in (y0, y1) for z in (z0, z1)]
    return (min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts))


PROPS = {
    "BarnHall": {"Rope": (717, 757, 100, 150, 878, 914), "Bucket": (804, 836, 78, 108, 774, 806),
                 "Hay": (570, 700, 0, 100, 850, 910), "Lamp": (610, 636, 146, 200, 680, 706)},
    "BarnSide": {"Rope": (717, 757, 100, 150, 878, 914), "Bucket": (804, 836, 78, 108, 774, 806),
                 "Lamp": (610, 636, 146, 200, 680, 706), "Yard": (650, 770, 0, 180, 646, 646)},
    "Lane": {"Well": (282, 418, 0, 230, -915, -805), "Mill": (-510, 10, 0, 590, -2200, -2000)},
    "Well": {"Well": (282, 418, 0, 230, -915, -805), "Sign": (550, 640, 90, 130, -122, -112)},
}

if __name__ == "__main__":
    barn_set("barn_hall_set", ("front",))
    barn_set("barn_side_set", ("left",))
    lane_set()
    walk_floor()
    bucket()
    rope()
    lamp()
    for name, (position, target) in CAMERAS.items():
        axis, angle = axis_angle(position, target)
        print("%s: position = %s, axis = %.6f %.6f %.6f, angle = %.6f" % ((name, " ".join(num(c) for c in position))
                                                                          + axis + (angle,)))
        for prop, box in PROPS.get(name, {}).items():
            print("  %s: low = %.3f %.3f  high = %.3f %.3f" % ((prop,) + rect(name, box)))
