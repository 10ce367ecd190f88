#!/usr/bin/env python3
"""Collects the run-time a packed setup carries and writes it as zstd-compressed tar archives.

The set is computed from the program's real dependencies: the DT_NEEDED closure of the program,
its windows module and the Qt plugins the windows use, resolved as the system's loader resolves
them (ldd), plus Qt's own translations. Left to the system are the libraries that every desktop
session has and that must match its drivers or its configuration (GL/EGL/GLX dispatch, DRM, GBM,
fontconfig, freetype). Outputs, in --out:
  RunTimeLibs.tar.zst     lib/ (shared libraries), libc/ (the C library family and its loader),
                          cxx/ (libstdc++, libgcc_s), plugins/, translations/, versions
  RunTimeProgram.tar.zst  program/ (the setup program and its windows module)
  RunTimeId               hex name of the pair (part of a SHA-256 over both archives)
An archive is compressed again only when its content changed.
"""
import argparse
import hashlib
import io
import os
import re
import subprocess
import sys
import tarfile

# Must come from the system: drivers, and libraries whose data files belong to the system.
# libOpenGL (the vendor-neutral dispatcher of the OpenGL API, which Qt links) is carried: many
# desktops install libGL/libEGL without it, and it reaches the driver through the system's
# libGLdispatch.
LEFT_TO_SYSTEM = re.compile(
    r"^(libGL|libEGL|libGLX|libGLdispatch|libGLES\w*|libdrm|libgbm|libvulkan|"
    r"libfontconfig|libfreetype)\.so")
GLIBC_FAMILY = re.compile(
    r"^(ld-linux-x86-64\.so\.2|lib(c|m|mvec|pthread|rt|dl|resolv|util|anl|nsl|BrokenLocale|"
    r"c_malloc_debug|thread_db)\.so\.\d+)$")
CXX_FAMILY = re.compile(r"^(libstdc\+\+\.so\.6|libgcc_s\.so\.1)$")
QT_PLUGINS = ["platforms/libqxcb.so", "imageformats/*", "iconengines/*",
              "platforminputcontexts/libcomposeplatforminputcontextplugin.so"]
QT_TRANSLATION_LANGUAGES = ["it", "en", "fr", "de", "es", "pt_BR"]


def run(argv):
    return subprocess.run(argv, check=True, capture_output=True, text=True).stdout


def needed(path):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(["readelf", "-d", "-W", path]))


def resolved(path):
    """soname -> path as the loader finds them for `path`."""
    found = {}
    for line in run(["ldd", path]).splitlines():
        m = re.match(r"\s*(\S+)\s+=>\s+(/\S+)", line)
        if m:
            found[m.group(1)] = m.group(2)
        m = re.match(r"\s*(/\S*ld-linux[^\s]*)\s", line)
        if m:
            found[os.path.basename(m.group(1))] = m.group(1)
    return found


def closure(roots):
    """Every library the roots need (soname -> real path), without descending into those left
    to the system."""
    paths = {}
    for root in roots:
        paths.update(resolved(root))
    wanted, pending, seen = {}, list(roots), set()
    while pending:
        path = pending.pop()
        if path in seen:
            continue
        seen.add(path)
        for name in needed(path):
            if LEFT_TO_SYSTEM.match(name) or name in wanted:
                continue
            if name not in paths:
                paths.update(resolved(path))
            if name not in paths:
                sys.exit(f"collect_run_time: cannot resolve {name} needed by {path}")
            wanted[name] = os.path.realpath(paths[name])
            pending.append(wanted[name])
    loader = [n for n in paths if n.startswith("ld-linux")]
    for name in loader:
        wanted[name] = os.path.realpath(paths[name])
    return wanted


def highest_version(path, prefix):
    versions = re.findall(r"Name: " + re.escape(prefix) + r"([0-9.]+)", run(["readelf", "-V", "-W", path]))
    return max(versions, key=lambda v: [int(p) for p in v.split(".")])


def tar_bytes(files):
    """A reproducible ustar archive of (archive name, source path or bytes, executable)."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        folders = set()
        for name, _, _ in files:
            folder = os.path.dirname(name)
            while folder:
                folders.add(folder)
                folder = os.path.dirname(folder)
        folders = sorted(folders)
        for folder in folders:
            info = tarfile.TarInfo(folder)
            info.type, info.mode, info.mtime = tarfile.DIRTYPE, 0o700, 0
            tar.addfile(info)
        for name, source, executable in sorted(files):
            data = source if isinstance(source, bytes) else open(source, "rb").read()
            info = tarfile.TarInfo(name)
            info.size, info.mode, info.mtime = len(data), (0o755 if executable else 0o644), 0
            tar.addfile(info, io.BytesIO(data))
    return out.getvalue()


# Level 19 with zstd's own window for it (8 MB): the first stage's decompressor then holds at
# most that much, where a long window of 128 MB made it hold the whole run-time while unpacking.
ZSTD_OPTIONS = ["-q", "-f", "-19", "-T0"]


def write_compressed(data, target):
    """Compresses `data` into `target` unless the archive there already holds exactly it."""
    digest = hashlib.sha256(data + " ".join(ZSTD_OPTIONS).encode()).hexdigest()
    stamp = target + ".content"
    if os.path.exists(target) and os.path.exists(stamp) and open(stamp).read() == digest:
        return
    subprocess.run(["zstd", *ZSTD_OPTIONS, "-o", target + ".part"], input=data, check=True)
    os.replace(target + ".part", target)
    with open(stamp, "w") as f:
        f.write(digest)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--windows-module", required=True)
    parser.add_argument("--qt-plugins", required=True)
    parser.add_argument("--qt-translations", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    plugins = []
    for pattern in QT_PLUGINS:
        folder, name = pattern.split("/")
        base = os.path.join(args.qt_plugins, folder)
        if not os.path.isdir(base):
            continue
        for entry in sorted(os.listdir(base)):
            if (name == "*" and entry.endswith(".so")) or entry == name:
                plugins.append((f"plugins/{folder}/{entry}", os.path.join(base, entry)))
    if not any(name.startswith("plugins/platforms/") for name, _ in plugins):
        sys.exit("collect_run_time: Qt's xcb platform plugin is missing in " + args.qt_plugins)

    libraries = closure([args.program, args.windows_module] + [path for _, path in plugins])
    files = []
    for name, path in libraries.items():
        folder = "libc" if GLIBC_FAMILY.match(name) else "cxx" if CXX_FAMILY.match(name) else "lib"
        files.append((f"{folder}/{name}", path, name.startswith("ld-linux")))
    files += [(name, path, False) for name, path in plugins]
    for language in QT_TRANSLATION_LANGUAGES:
        path = os.path.join(args.qt_translations, f"qtbase_{language}.qm")
        if os.path.exists(path):
            files.append((f"translations/qtbase_{language}.qm", path, False))
    versions = (f"glibc={highest_version(libraries['libc.so.6'], 'GLIBC_')}\n"
                f"glibcxx={highest_version(libraries['libstdc++.so.6'], 'GLIBCXX_')}\n").encode()
    files.append(("versions", versions, False))

    os.makedirs(args.out, exist_ok=True)
    libs_archive = os.path.join(args.out, "RunTimeLibs.tar.zst")
    program_archive = os.path.join(args.out, "RunTimeProgram.tar.zst")
    write_compressed(tar_bytes(files), libs_archive)
    write_compressed(tar_bytes([("program/orvostore-setup", args.program, True),
                                ("program/orvostore-windows.so", args.windows_module, False)]), program_archive)
    digest = hashlib.sha256()
    for archive in (libs_archive, program_archive):
        with open(archive, "rb") as f:
            digest.update(f.read())
    with open(os.path.join(args.out, "RunTimeId"), "w") as f:
        f.write(digest.hexdigest()[:32])
    total = sum(os.path.getsize(a) for a in (libs_archive, program_archive))
    print(f"collect_run_time: {len(libraries)} libraries, {len(plugins)} plugins, {total / 1e6:.1f} MB compressed")


if __name__ == "__main__":
    main()
