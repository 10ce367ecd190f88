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
ICU's data library is carried trimmed to what Qt reads (see trimmed_icu_data).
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
import tempfile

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

# ICU's data library is 31 MB, a third of the run-time. Qt reaches ICU only for collation, time
# zones, case mapping and the text codecs it does not build in (the symbols libQt6Core imports:
# ucol_*, ucal_*, ucnv_*, u_strToUpper/Lower); nothing carried reads the number, currency, unit,
# language and region names, the break dictionaries or the transliterators. The carried data
# keeps every non-locale item, the locale data of the setup's interface languages (others fall
# back to the root data: English names, the root collation), and the single-byte codecs (the
# large East Asian and EBCDIC tables are left out). It packs into about 0.9 MB instead of 8.8 MB.
ICU_DROPPED_FOLDERS = re.compile(r"^(brkitr|curr|lang|region|unit|rbnf|translit)/")
ICU_LOCALE_ITEM = re.compile(r"^([a-z]{2,3})(_[A-Za-z0-9]+)*\.res$")
ICU_ALWAYS_KEPT = {"res_index.res", "pool.res", "root.res"}
ICU_LANGUAGES = {language.split("_")[0] for language in QT_TRANSLATION_LANGUAGES}
ICU_MAX_CODEC_SIZE = 32 * 1024
ICU_REQUIRED = ["coll/root.res", "coll/ucadata.icu", "root.res", "zoneinfo64.res", "supplementalData.res",
                "cnvalias.icu", "it.res"]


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


def icu_item_kept(item, size):
    if ICU_DROPPED_FOLDERS.match(item):
        return False
    name = item.rpartition("/")[2]
    if name in ICU_ALWAYS_KEPT:
        return True
    if name.endswith(".cnv"):
        return size <= ICU_MAX_CODEC_SIZE
    locale = ICU_LOCALE_ITEM.match(name)
    return not locale or locale.group(1) in ICU_LANGUAGES


def trimmed_icu_data(path):
    """The bytes of a library standing in for ICU's data library `path`: the same soname and data
    symbol, holding only the items icu_item_kept() keeps."""
    symbols = re.findall(r"^([0-9a-f]+) ([0-9a-f]+) R (icudt\d+_dat)$", run(["nm", "-D", "-S", "--defined-only", path]),
                         re.M)
    sections = re.findall(r"\.rodata\s+PROGBITS\s+([0-9a-f]+)\s+([0-9a-f]+)", run(["readelf", "-S", "-W", path]))
    if len(symbols) != 1 or len(sections) != 1:
        sys.exit(f"collect_run_time: {path} does not hold one ICU data package")
    address, size, symbol = int(symbols[0][0], 16), int(symbols[0][1], 16), symbols[0][2]
    file_offset = int(sections[0][1], 16) + address - int(sections[0][0], 16)
    package = symbol[:-len("_dat")] + "l"              # item prefix of a little-endian package
    soname = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", run(["readelf", "-d", "-W", path])).group(1)
    with tempfile.TemporaryDirectory(prefix="orvo-icu-") as work:
        original, trimmed = os.path.join(work, "in", package + ".dat"), os.path.join(work, package + ".dat")
        os.makedirs(os.path.dirname(original))
        with open(path, "rb") as f:
            f.seek(file_offset)
            data = f.read(size)
        with open(original, "wb") as f:
            f.write(data)
        items = run(["icupkg", "-l", original]).split()
        sizes = {}
        extracted = os.path.join(work, "items")
        os.makedirs(extracted)
        run(["icupkg", "-x", "*", "-d", extracted, original])
        for item in items:
            sizes[item] = os.path.getsize(os.path.join(extracted, item))
        dropped = {item for item in items if not icu_item_kept(item, sizes[item])}
        # A codec that builds on a dropped table goes with it (icupkg names each such pair). The
        # list's name must end in .txt: icupkg takes any other argument for an item name.
        while True:
            with open(os.path.join(work, "dropped.txt"), "w") as f:
                f.write("".join(item + "\n" for item in sorted(dropped)))
            result = subprocess.run(["icupkg", "-r", os.path.join(work, "dropped.txt"), original, trimmed],
                                    capture_output=True, text=True)
            dependents = set(re.findall(r"Item (\S+) depends on missing item", result.stderr + result.stdout))
            if result.returncode == 0 and not dependents:
                break
            if not dependents - dropped:
                sys.exit("collect_run_time: icupkg failed: " + result.stderr)
            dropped |= dependents
        kept = set(run(["icupkg", "-l", trimmed]).split())
        missing = [item for item in ICU_REQUIRED if item not in kept]
        if missing:
            sys.exit("collect_run_time: the trimmed ICU data lacks " + ", ".join(missing))
        run(["genccode", "-a", "gcc", "-e", symbol[:-len("_dat")], "-d", work, trimmed])
        assembly = os.path.join(work, package + "_dat.S")
        run(["cc", "-c", "-o", os.path.join(work, "data.o"), assembly])
        library = os.path.join(work, soname)
        run(["cc", "-shared", "-nostdlib", "-Wl,-soname," + soname, "-Wl,-z,noexecstack", "-o", library,
             os.path.join(work, "data.o")])
        with open(library, "rb") as f:
            return f.read()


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
        source = trimmed_icu_data(path) if name.startswith("libicudata.so") else path
        files.append((f"{folder}/{name}", source, name.startswith("ld-linux")))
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
