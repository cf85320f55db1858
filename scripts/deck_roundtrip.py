"""The round trip through the keyword solver (scripts/deck-sweep --solver).

For each deck: k7import imports it, the build's writer (tests/deck_rebuild)
writes the deck back from the database alone, and the solver (ccx) runs the
original and the rebuilt deck. Both are given the same print request in every
step (the displacements, or the temperatures in heat steps, of all nodes at
the step's end, in the global directions); eigenvalues of frequency and
buckling steps come from the same output file. The printed values are
compared step by step:

- displacements and temperatures within 1e-5 of the largest magnitude of the
  quantity in the step's block (the solver prints 7 significant digits, and
  the database keeps single precision: a value rounded to a float moves the
  results by a few parts in 1e7 relative to the largest of them),
- eigenvalues within 1e-5 of the largest of the step (rigid-body modes give
  eigenvalues of rounding noise near 0).

A deck whose results differ is run a third time with the numbers the database
holds (coordinates, material constants, section thicknesses, equation
coefficients, amplitudes, loads and boundary values) rounded to single
precision: if the rebuilt deck matches that run, the difference is the
database's single precision, reported apart (SINGLE). A node of a
*TRANSFORM is kept in the transform's frame, so its coordinates are rounded
there, and the frame with them, as the database holds both.

One line per deck: MATCH, SINGLE, DIFFER with the first difference, or SKIP
with its reason (k7import refuses the deck, the solver fails on the original
or takes over the time limit, nothing to compare).
"""

import math
import os
import re
import shutil
import struct
import subprocess
import tempfile

PRINT_SET = "K7ALL"
EIGEN_PROCEDURES = ("FREQUENCY", "BUCKLE", "COMPLEXFREQUENCY")
HEAT_PROCEDURES = ("HEATTRANSFER",)
COUPLED_PROCEDURES = ("COUPLEDTEMPERATURE-DISPLACEMENT", "UNCOUPLEDTEMPERATURE-DISPLACEMENT")
# The cards whose numbers the database holds in single precision.
ROUNDED = ("NODE", "ELASTIC", "DENSITY", "EXPANSION", "CONDUCTIVITY", "SPECIFICHEAT", "SHELLSECTION",
           "MEMBRANESECTION", "SOLIDSECTION", "BEAMSECTION", "EQUATION",
           "AMPLITUDE", "BOUNDARY", "CLOAD", "DLOAD", "TEMPERATURE", "INITIALCONDITIONS")
RELATIVE = 1e-5


def squeezed(line):
    """The line as the solver reads it: without its blanks."""
    return line.replace(" ", "").replace("\t", "")


def include_name(line):
    """The file an *INCLUDE line names, as the solver's includefilename takes
    it from the line without its blanks: what follows INPUT= to the line's
    end, or what stands between the double quotes that open it; upper case
    after a comma, as the solver keeps a file name's case only to its first
    comma."""
    text = squeezed(line)
    at = text.upper().find(",INPUT=")
    name = text[at + 7:] if at >= 0 else ""
    if name.startswith('"'):
        name = name[1:].split('"', 1)[0]
    if "," in name:
        first, rest = name.split(",", 1)
        name = first + "," + rest.upper()
    return name


def keyword_of(line):
    """The keyword of a keyword line (upper case, without blanks), or None."""
    text = line.strip()
    if not text.startswith("*") or text.startswith("**"):
        return None
    return text[1:].split(",")[0].replace(" ", "").replace("\t", "").upper()


def inlined(path, depth=0):
    """The deck's lines with its includes in place."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").split("\n")
    out = []
    for line in lines:
        line = line.rstrip("\r")
        if keyword_of(line) == "INCLUDE" and depth < 16:
            name = include_name(line)
            target = name if os.path.isabs(name) else os.path.join(os.path.dirname(path), name)
            out.extend(inlined(target, depth + 1))
            continue
        out.append(line)
    return out


def steps_of(lines):
    """(first line, end line, procedures) of each step."""
    steps, start, procedures = [], None, []
    for i, line in enumerate(lines):
        keyword = keyword_of(line)
        if keyword == "STEP":
            start, procedures = i, []
        elif keyword == "ENDSTEP" and start is not None:
            steps.append((start, i, procedures))
            start = None
        elif keyword and start is not None:
            procedures.append(keyword)
    return steps


def print_request(procedures):
    # A print request goes on into later steps: an eigenvalue step asks for
    # the forces instead of its modes' shapes, whose signs are arbitrary.
    if any(p in EIGEN_PROCEDURES for p in procedures):
        return "*NODE PRINT, NSET=%s\nRF" % PRINT_SET
    if any(p in HEAT_PROCEDURES for p in procedures):
        what = "NT"
    elif any(p in COUPLED_PROCEDURES for p in procedures):
        what = "U, NT"
    else:
        what = "U"
    return "*NODE PRINT, NSET=%s, FREQUENCY=100000, GLOBAL=YES\n%s" % (PRINT_SET, what)


def instrumented(lines, node_ids):
    """The deck with the set of all nodes and a print request in every step."""
    steps = steps_of(lines)
    ends = {end: print_request(procedures) for _, end, procedures in steps}
    first = steps[0][0] if steps else len(lines)
    out = []
    for i, line in enumerate(lines):
        if i == first:
            out.append("*NSET, NSET=%s" % PRINT_SET)
            for k in range(0, len(node_ids), 16):
                out.append(", ".join(str(n) for n in node_ids[k:k + 16]))
        if ends.get(i):
            out.append(ends[i])
        out.append(line)
    return out


NUMBER = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?$")


def to_single(text):
    field = text.strip()
    if not NUMBER.match(field) or re.fullmatch(r"[+-]?\d+", field):
        return text
    value = float(field.replace("d", "e").replace("D", "E"))
    try:
        single = struct.unpack("f", struct.pack("f", value))[0]
    except OverflowError:
        return text
    return "%.9g" % single


def single(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def dot(u, v):
    return sum(a * b for a, b in zip(u, v))


def unit(v):
    length = math.sqrt(dot(v, v))
    return [x / length for x in v]


def cross(u, v):
    return [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]


def transform_frame(cylindrical, a, b):
    """The database's frame of a *TRANSFORM, as the reader makes it:
    (cylindrical, origin, first, second and third axis)."""
    if not cylindrical:
        e1 = unit(a)
        along = dot(e1, b)
        e2 = unit([b[k] - along * e1[k] for k in range(3)])
        return False, [0.0, 0.0, 0.0], [e1, e2, cross(e1, e2)]
    e3 = unit([b[k] - a[k] for k in range(3)])
    # The solver's radial direction of a node on the axis.
    if abs(e3[0]) > 1e-10:
        e1 = [-e3[1] / e3[0], 1.0, 0.0]
    elif abs(e3[1]) > 1e-10:
        e1 = [0.0, -e3[2] / e3[1], 1.0]
    else:
        e1 = [1.0, 0.0, -e3[0] / e3[2]]
    e1 = unit(e1)
    return True, list(a), [e1, cross(e3, e1), e3]


def single_frame(frame):
    cylindrical, origin, axes = frame
    return cylindrical, [single(x) for x in origin], [[single(x) for x in axis] for axis in axes]


def stored_position(frame, xyz):
    """A node's position as the database keeps it in the frame, in single
    precision, and as a reader of the database takes it back to global."""
    cylindrical, origin, axes = frame
    d = [xyz[k] - origin[k] for k in range(3)]
    x, y, z = (dot(d, axis) for axis in axes)
    if cylindrical:
        r = math.hypot(x, y)
        x, y = r, (0.0 if r < 1e-10 else math.atan2(y, x) * 180.0 / math.pi)
    x, y, z = single(x), single(y), single(z)
    cylindrical, origin, axes = single_frame(frame)
    if cylindrical:
        theta = y * math.pi / 180.0
        x, y = x * math.cos(theta), x * math.sin(theta)
    return [origin[k] + x * axes[0][k] + y * axes[1][k] + z * axes[2][k] for k in range(3)]


def transform_line(frame):
    """The data line of a *TRANSFORM of the frame in single precision, as
    the writer gives it: a rectangular frame by its first two axes, a
    cylindrical one by two points of its axis."""
    cylindrical, origin, axes = single_frame(frame)
    a = origin if cylindrical else axes[0]
    b = [origin[k] + axes[2][k] for k in range(3)] if cylindrical else axes[1]
    return ", ".join("%.9g" % v for v in a + b)


def rounded(lines, frames=([], {})):
    """The deck with the numbers that the database holds rounded to single
    precision. frames: the deck's transforms (cylindrical, a, b) and the
    transform number (from 1) of each transformed node."""
    transforms, frame_of = frames
    made = [transform_frame(*t) for t in transforms]
    out, keyword, transform = [], None, 0
    for line in lines:
        k = keyword_of(line)
        if k is not None or line.strip().startswith("**"):
            if k is not None:
                keyword = k
                transform += k == "TRANSFORM"
            out.append(line)
            continue
        fields = squeezed(line).split(",")
        if keyword == "TRANSFORM" and line.strip() and transform <= len(made):
            out.append(transform_line(made[transform - 1]))
        elif keyword == "NODE" and len(fields) >= 4 and fields[0].strip().isdigit() and \
                int(fields[0]) in frame_of and all(NUMBER.match(f.strip()) for f in fields[1:4]):
            xyz = [float(f.strip().replace("d", "e").replace("D", "E")) for f in fields[1:4]]
            position = stored_position(made[frame_of[int(fields[0])] - 1], xyz)
            out.append(",".join([fields[0]] + ["%.9g" % v for v in position] + fields[4:]))
        elif keyword == "DLOAD" and len(fields) >= 3 and fields[1].strip().upper() in ("GRAV", "CENTRIF"):
            out.append(",".join(body_load_as_stored(fields)))
        elif keyword in ROUNDED:
            out.append(",".join(to_single(f) for f in fields))
        else:
            out.append(line)
    return out


def single(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def body_load_as_stored(fields):
    """A gravity or centrifugal load's fields as the database holds them: the
    acceleration's components, or the rotational speed's (the square root
    of the magnitude along the axis), in single precision."""
    try:
        values = [float(f.strip().replace("d", "e").replace("D", "E")) if f.strip() else 0.0 for f in fields[2:]]
    except ValueError:
        return fields
    grav = fields[1].strip().upper() == "GRAV"
    axis = values[1:4] if grav else values[4:7]
    if len(axis) < 3 or values[0] < 0:
        return fields
    length = math.sqrt(sum(a * a for a in axis))
    if length == 0:
        return fields
    size = values[0] if grav else math.sqrt(values[0])
    stored = [single(size * a / length) for a in axis]
    magnitude = math.sqrt(sum(c * c for c in stored))
    if magnitude == 0:
        return fields
    direction = ["%.9g" % (c / magnitude) for c in stored]
    if grav:
        return fields[:2] + ["%.9g" % magnitude] + direction
    return fields[:2] + ["%.9g" % (magnitude * magnitude)] + fields[3:6] + direction


def node_ids_of(lines):
    ids, keyword = [], None
    for line in lines:
        k = keyword_of(line)
        if k is not None:
            keyword = k
            continue
        if keyword == "NODE" and line.strip() and not line.strip().startswith("**"):
            ids.append(int(squeezed(line).split(",")[0]))
    return sorted(set(ids))


class SolverFailed(Exception):
    pass


class SolverTimeout(Exception):
    pass


def run_solver(lines, source_dir, work, job, timeout):
    """Runs the solver on the deck's lines in a directory of its own; the
    files of the deck's directory that the deck names are linked in."""
    directory = os.path.join(work, job)
    os.makedirs(directory)
    text = "\n".join(lines) + "\n"
    lower = text.lower()
    for name in os.listdir(source_dir):
        if name.lower() in lower and not name.lower().endswith(".inp"):
            os.symlink(os.path.join(source_dir, name), os.path.join(directory, name))
    with open(os.path.join(directory, job + ".inp"), "w", encoding="latin-1") as f:
        f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS="1", CCX_NPROC_STIFFNESS="1", CCX_NPROC_EQUATION_SOLVER="1",
               NUMBER_OF_CPUS="1")
    try:
        run = subprocess.run(["ccx", "-i", job], cwd=directory, capture_output=True, text=True, errors="replace",
                             env=env, timeout=timeout or None)
    except subprocess.TimeoutExpired:
        raise SolverTimeout()
    errors = [l.strip() for l in run.stdout.splitlines() if "*ERROR" in l]
    dat = os.path.join(directory, job + ".dat")
    if run.returncode != 0 or errors or not os.path.exists(dat):
        raise SolverFailed(errors[0] if errors else "exit %d" % run.returncode)
    with open(dat, encoding="latin-1") as f:
        return parse_dat(f.read())


# A mode's row: its number (after its nodal diameter in cyclic symmetry),
# then the eigenvalue.
EIGEN_ROW = re.compile(r"^\s*\d+\s+(\d+\s+)?[-+]?\d*\.\d+E[-+]\d+")


def keyword_free(line):
    """A line of a table's head, before its rows."""
    return "O U T P U T" not in line and not line.lstrip().startswith(("displacements", "temperatures"))


def fortran_float(text):
    """A number as the solver prints it: an exponent of three digits loses
    its E (0.1167098-311)."""
    return float(re.sub(r"(\d)([-+]\d+)$", r"\1E\2", text))


def parse_dat(text):
    """The blocks of the printed set and the eigenvalue tables, in order:
    (kind, time or None, {node: values} or [eigenvalues])."""
    blocks = []
    lines = text.splitlines()
    i = 0
    # User elements print all their degrees of freedom.
    header = re.compile(r"^\s*(displacements \((?:vx,vy,vz|v\(i\),i=1\.\.ndof)\)|temperatures) for set %s and time"
                        r"\s+(\S+)" % PRINT_SET, re.IGNORECASE)
    while i < len(lines):
        line = lines[i]
        m = header.match(line)
        if m:
            kind = "displacements" if m.group(1).lower().startswith("displacements") else "temperatures"
            values = {}
            i += 1
            while i < len(lines) and not lines[i].strip():
                i += 1
            while i < len(lines) and lines[i].strip():
                fields = lines[i].split()
                try:
                    values[int(fields[0])] = [fortran_float(v) for v in fields[1:]]
                except ValueError:
                    break
                i += 1
            blocks.append((kind, fortran_float(m.group(2)), values))
            continue
        squeezed = line.replace(" ", "").upper()
        if squeezed in ("EIGENVALUEOUTPUT", "BUCKLINGFACTOROUTPUT"):
            values = []
            i += 1
            while i < len(lines) and not EIGEN_ROW.match(lines[i]) and keyword_free(lines[i]):
                i += 1
            while i < len(lines) and EIGEN_ROW.match(lines[i]):
                values.append(fortran_float(next(f for f in lines[i].split() if "." in f)))
                i += 1
            blocks.append(("eigenvalues", None, values))
            continue
        i += 1
    return blocks


def compare(original, rebuilt):
    """The first difference of two runs' blocks, or None."""
    if len(original) != len(rebuilt):
        return "the original prints %d blocks, the rebuilt deck %d" % (len(original), len(rebuilt))
    for n, ((kind, time, a), (kind2, time2, b)) in enumerate(zip(original, rebuilt), 1):
        where = "block %d (%s%s)" % (n, kind, "" if time is None else " at time %g" % time)
        if kind != kind2 or (time is not None and not math.isclose(time, time2, rel_tol=1e-6, abs_tol=1e-12)):
            return "%s: the rebuilt deck prints %s at time %s" % (where, kind2, time2)
        if kind == "eigenvalues":
            if len(a) != len(b):
                return "%s: %d eigenvalues, the rebuilt deck %d" % (where, len(a), len(b))
            largest = max((abs(v) for v in a), default=0.0)
            for k, (x, y) in enumerate(zip(a, b), 1):
                if abs(x - y) > RELATIVE * largest and abs(x - y) > 1e-30:
                    return "%s: eigenvalue %d is %.7g, the rebuilt deck's %.7g" % (where, k, x, y)
            continue
        if set(a) != set(b):
            return "%s: other nodes printed" % where
        largest = max((abs(v) for values in a.values() for v in values), default=0.0)
        for node in sorted(a):
            for c, (x, y) in enumerate(zip(a[node], b[node]), 1):
                if abs(x - y) > RELATIVE * largest and abs(x - y) > 1e-30:
                    return "%s: node %d component %d is %.7g, the rebuilt deck's %.7g (largest %.4g)" % (
                        where, node, c, x, y, largest)
    return None


def round_trip_one(deck, build, env, timeout, frames=([], {})):
    """(name, verdict, detail) of one deck; frames as rounded() takes them."""
    try:
        return round_trip(deck, build, env, timeout, frames)
    except Exception as error:  # the round trip's own failure is the deck's difference to look at
        return os.path.splitext(os.path.basename(deck))[0], "DIFFER", "the round trip fails: %r" % error


def round_trip(deck, build, env, timeout, frames):
    name = os.path.splitext(os.path.basename(deck))[0]
    cwd = os.path.dirname(os.path.abspath(deck))
    with tempfile.TemporaryDirectory(prefix="deck-roundtrip-") as work:
        database = os.path.join(work, name + ".db")
        run = subprocess.run([os.path.join(build, "tools", "k7import"), deck, database, os.path.join(work, "log")],
                             cwd=cwd, capture_output=True, text=True, errors="replace", env=env)
        if run.returncode != 0:
            reason = [l for l in run.stderr.splitlines() if not l.startswith("k7import: warning:")]
            return name, "SKIP", "k7import refuses it: " + (reason[0] if reason else "exit %d" % run.returncode)
        rebuilt_path = os.path.join(work, name + ".rebuilt.inp")
        run = subprocess.run([os.path.join(build, "tests", "deck_rebuild"), database, deck, rebuilt_path], cwd=cwd,
                             capture_output=True, text=True, errors="replace", env=env)
        if run.returncode != 0:
            return name, "DIFFER", "the writer fails: " + run.stderr.strip()
        try:
            original = inlined(deck)
        except OSError as error:
            return name, "SKIP", "the original cannot be read: %s" % error
        with open(rebuilt_path, encoding="latin-1") as f:
            rebuilt = f.read().split("\n")
        ids = node_ids_of(rebuilt)
        if not steps_of(original):
            return name, "SKIP", "no step"
        if any(keyword_of(line) == "REFINEMESH" for line in original):
            return name, "SKIP", "the solver refines the mesh (*REFINE MESH) and solves on the mesh it makes"

        def solve(lines, job):
            """The run's blocks, or None and why there are none."""
            try:
                return run_solver(instrumented(lines, ids), cwd, work, job, timeout), None
            except SolverTimeout:
                return None, "solver took over %d s" % timeout
            except SolverFailed as error:
                return None, str(error)

        first, failure = solve(original, "original")
        if failure:
            return name, "SKIP", failure if failure.startswith("solver took") else \
                "the solver fails on the original: " + failure
        if not any(values for _, _, values in first):
            return name, "SKIP", "nothing printed to compare"
        second, failure = solve(rebuilt, "rebuilt")
        if failure and failure.startswith("solver took"):
            return name, "SKIP", failure + " (rebuilt deck)"
        if failure:
            return name, "DIFFER", "the solver fails on the rebuilt deck: " + failure
        difference = compare(first, second)
        if difference is None:
            return name, "MATCH", "%d blocks" % len(first)
        as_stored, _ = solve(rounded(original, frames), "single")
        if as_stored is None:
            return name, "DIFFER", difference
        unexplained = compare(as_stored, second)
        if unexplained is None:
            return name, "SINGLE", difference
        if unexplained != difference:
            difference += "; against the original rounded to single precision: " + unexplained
        return name, "DIFFER", difference


def ensure_solver(install):
    if shutil.which("ccx"):
        return True
    if not install:
        return False
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "update", "-qq"], check=False)
    subprocess.run(sudo + ["apt-get", "install", "-y", "calculix-ccx"], check=False,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    return shutil.which("ccx") is not None


def read_expectations(path):
    """name -> (verdict, reason) of a list of expected verdicts: one deck a
    line, "NAME VERDICT reason", # comments."""
    expected = {}
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                parts = line.split(None, 2)
                expected[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
    return expected
