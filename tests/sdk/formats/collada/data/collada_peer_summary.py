# What pycollada reads of each COLLADA file named on the command line, one fact a line:
# "<file> <fact> <values>", numbers with six decimals; "<file> error <reason>" when the file is
# refused. The test that writes the files compares these lines with what it wrote.
import sys

import collada


def number(value):
    return "%.6f" % float(value)


def nodes_of(node):
    count = 0
    for child in getattr(node, "children", []):
        if isinstance(child, collada.scene.Node):
            count += 1 + nodes_of(child)
    return count


def summary(path):
    name = path.rsplit("/", 1)[-1]
    lines = []
    try:
        doc = collada.Collada(path)
    except collada.DaeBrokenRefError as error:
        # pycollada takes a skin's source for a geometry only, where the schema allows a
        # controller too (a skin over a morph): the refusal is a finding, the rest is read on.
        lines.append("%s error %s" % (name, str(error).replace("\n", " ")))
        doc = collada.Collada(path, ignore=[collada.DaeBrokenRefError])
    except Exception as error:  # every refusal is a finding
        return ["%s error %s" % (name, str(error).replace("\n", " "))]
    scene = doc.scene
    lines.append("%s nodes %d" % (name, sum(1 + nodes_of(n) for n in scene.nodes) if scene else 0))
    for kind in ("geometries", "materials", "effects", "images", "controllers", "cameras", "lights"):
        lines.append("%s %s %d" % (name, kind, len(getattr(doc, kind))))
    for geometry in doc.geometries:
        for primitive in geometry.primitives[:1]:
            first = primitive.vertex[0]
            lines.append("%s geometry %s points %d first %s" % (name, geometry.id, len(primitive.vertex),
                                                                 " ".join(number(v) for v in first)))
            if primitive.normal is not None:
                lines.append("%s geometry %s normals %d" % (name, geometry.id, len(primitive.normal)))
            if len(primitive.texcoordset):
                lines.append("%s geometry %s uvs %d" % (name, geometry.id, len(primitive.texcoordset[0])))
    for effect in doc.effects:
        diffuse = effect.diffuse
        if isinstance(diffuse, collada.material.Map):
            lines.append("%s effect %s diffuse image %s" % (name, effect.id, diffuse.sampler.surface.image.path))
        elif diffuse is not None:
            lines.append("%s effect %s diffuse %s" % (name, effect.id, " ".join(number(v) for v in diffuse[:3])))
        lines.append("%s effect %s transparency %s" % (name, effect.id, number(effect.transparency or 0)))
    for controller in doc.controllers:
        if isinstance(controller, collada.controller.Skin):
            lines.append("%s skin %s joints %d" % (name, controller.id, len(controller.joint_matrices)))
        else:
            lines.append("%s morph %s targets %s" % (name, controller.id,
                                                     " ".join(target[0].id for target in controller.target_list)))
            # Each target's shape at weight 1, by the method's meaning: NORMALIZED targets are the
            # shape, RELATIVE ones offsets added to the base.
            morph = controller.xmlnode.find(doc.tag("morph"))
            relative = morph is not None and morph.get("method") == "RELATIVE"
            base = controller.source_geometry.primitives[0].vertex
            for target, _ in controller.target_list:
                points = target.primitives[0].vertex
                shape = [points[i] + (base[i] if relative else 0) for i in range(len(points))]
                lines.append("%s morph %s at 1 %s %s" % (name, controller.id, target.id,
                                                         " ".join(number(v) for p in shape for v in p)))
    # Each instanced geometry's points in the world, through every node above it.
    for bound in (scene.objects("geometry") if scene else []):
        for primitive in bound.primitives():
            lines.append("%s world %s %s" % (name, bound.original.id,
                                             " ".join("%.9f" % float(v) for p in primitive.vertex for v in p)))
    for light in doc.lights:
        lines.append("%s light %s %s" % (name, light.id, type(light).__name__))
    for camera in doc.cameras:
        lines.append("%s camera %s %s" % (name, camera.id, type(camera).__name__))
    pending = list(doc.animations)
    while pending:
        animation = pending.pop(0)
        pending.extend(animation.children)
        for source_id in sorted(animation.sourceById):
            source = animation.sourceById[source_id]
            if source_id.endswith(("-input", "-output")) or "-input" in source_id or "-output" in source_id:
                lines.append("%s source %s %s" % (name, source_id, " ".join(number(v) for v in source.data.flatten())))
    return lines


for path in sys.argv[1:]:
    print("\n".join(summary(path)))
