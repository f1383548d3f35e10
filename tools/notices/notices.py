#!/usr/bin/env python3
"""Licence notices and SPDX 2.3 bills of materials for a linked vexa program.

What a program is made of is read from the map that its linker wrote (GNU ld's or lld's):
every object file and archive member that went into it. Each input that is not the project's
own is traced to where it came from: a file of an installed Debian package (dpkg knows its
binary package, and that package's source package and version), a file that
scripts/build-windows-deps installed into its prefix from a Debian source package (the prefix
records which), or, for header-only libraries that leave nothing in the map, the package file
that CMake found them by. A component is one Debian source package at one version; its
licence texts are the copyright file of that source (`debian/copyright`, installed by Debian as
/usr/share/doc/<package>/copyright), the upstream licence files of a source that was built
here, and the text of its declared licence from /usr/share/common-licenses where the
copyright file only refers to it. Nothing of a licence is written here by hand: only the
translation of Debian's licence names into SPDX identifiers is.

  notices.py build --map M --build-dir B --licence LICENSE --components C.json --text T.txt
                   --cpp BLOB.cpp [--prefix P] [--binary ELF] [--header-only FILE...]
      Finds the components of one link and writes them (JSON), the notices text the program
      prints with --licenses, and a C++ source holding that text gzip-compressed.
  notices.py program --inputs notices/inputs.json --out-dir D [--runner wine] [--copy]
      Checks a built program against its notices (see check() below) and writes its SPDX 2.3
      JSON bill of materials into D (and, with --copy, the program under its release name).
  notices.py third-party --out FILE --inputs INPUTS.json [--runner R] ...
      Writes the notices file of a release: each program's notices in turn.
"""

import argparse
import datetime
import gzip
import hashlib
import json
import os
import re
import subprocess
import sys
import uuid

TOOL = "vexa-notices"

# Debian's licence names (copyright format 1.0) and the SPDX identifiers they stand for. Only
# the names of a copyright file's "Files: *" paragraph are translated; a name missing here
# stops the build, so that a new component's licence is looked at once.
DEBIAN_TO_SPDX = {
    "Apache-2.0": "Apache-2.0",
    "BSD-2-clause": "BSD-2-Clause",
    "BSD-3-clause": "BSD-3-Clause",
    "Expat": "MIT",
    "GPL-2+": "GPL-2.0-or-later",
    "GPL-3+": "GPL-3.0-or-later",
    "ISC": "ISC",
    "LGPL-2.1+": "LGPL-2.1-or-later",
    "MIT": "MIT",
    "ZPL-2.1": "ZPL-2.1",
    "Zlib": "Zlib",
    "curl": "curl",
    "BSD-3-Clause": "BSD-3-Clause",
}

# Source packages whose copyright file is not in the machine-readable format: the licence under
# which Debian's file puts the libraries that a program links (for the compilers, their
# runtime libraries; for the C library, the library itself).
DECLARED_BY_SOURCE = {
    "gcc-12": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "gcc-mingw-w64": "GPL-3.0-or-later WITH GCC-exception-3.1",
    "glibc": "LGPL-2.1-or-later",
}

# The file in /usr/share/common-licenses with the text of an SPDX licence that copyright files
# refer to instead of quoting it.
COMMON_LICENCE_FILE = {
    "Apache-2.0": "Apache-2.0",
    "GPL-2.0-or-later": "GPL-2",
    "GPL-3.0-or-later": "GPL-3",
    "LGPL-2.1-or-later": "LGPL-2.1",
}
COMMON_LICENCES = "/usr/share/common-licenses"

UPSTREAM_LICENCE_FILE = re.compile(r"^(COPYING|LICEN[CS]E)([.-].*)?$", re.IGNORECASE)


class NoticeError(Exception):
    pass


# --- the link map -------------------------------------------------------------------------


def link_inputs(map_text):
    """The inputs that went into the program, as (file, archive member or None), in the order
    the map names them, each once. Reads GNU ld's map (-Map) and lld's."""
    if map_text.lstrip().startswith("VMA") or re.match(r"\s+VMA\s+LMA\s", map_text):
        return _lld_inputs(map_text)
    return _gnu_inputs(map_text)


def _unique(items):
    seen = set()
    out = []
    for item in items:
        if item not in seen:
            seen.add(item)
            out.append(item)
    return out


def _lld_inputs(map_text):
    # The "In" column: "path:(section)" or "archive(member):(section)"; sections that no input
    # gave are "<internal>".
    found = []
    for line in map_text.splitlines()[1:]:
        fields = line.split(None, 4)
        if len(fields) < 5:
            continue
        where = fields[4]
        match = re.match(r"^(.*?)(?:\(([^()]*)\))?:\(", where)
        if not match or where.startswith("<"):
            continue
        found.append((match.group(1), match.group(2)))
    return _unique(found)


def _gnu_inputs(map_text):
    lines = map_text.splitlines()
    found = []
    in_members = False
    for line in lines:
        if line.startswith("Archive member included"):
            in_members = True
            continue
        if in_members:
            if line.startswith(("Discarded input sections", "Allocating common symbols", "Memory Configuration")):
                in_members = False
            else:
                # "archive(member)", and on the same line the reference when both are short.
                match = re.match(r"^(\S+\.a)\(([^()]+)\)", line)
                if match:
                    found.append((match.group(1), match.group(2)))
                continue
        match = re.match(r"^LOAD (.+)$", line)
        # Archives count only by the members taken from them, listed above.
        if match and not match.group(1).endswith(".a"):
            found.append((match.group(1), None))
    if not any(line.startswith("LOAD ") for line in lines):
        raise NoticeError("the link map has neither lld's columns nor GNU ld's LOAD lines")
    return _unique(found)


def needed_libraries(binary):
    """The shared libraries an ELF program names (DT_NEEDED), as files of this system."""
    out = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True, check=True).stdout
    names = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", out)
    cache = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, check=True).stdout
    found = []
    for name in names:
        match = re.search(r"^\s+" + re.escape(name) + r" \(libc6,x86-64[^)]*\) => (\S+)$", cache, re.M)
        path = match.group(1) if match else None
        if path is None:
            for folder in ("/lib64", "/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu"):
                if os.path.exists(os.path.join(folder, name)):
                    path = os.path.join(folder, name)
                    break
        if path is None:
            raise NoticeError(f"the program needs {name}, which is not on this system")
        found.append(path)
    return found


# --- where a file came from ---------------------------------------------------------------


class Origin:
    """One component: a Debian source package at one version."""

    def __init__(self, source, version, built_here):
        self.source = source
        self.version = version
        self.built_here = built_here  # cross-built by scripts/build-windows-deps
        self.packages = set()  # "binary-package version" of installed Debian packages
        self.copyright_files = []  # (title, path)
        self.upstream_files = []  # (title, path)
        self.linked = {}  # (how, shown name) -> set of members; how: "static", "headers", "dynamic"


def _is_under(path, folder):
    return folder and (path == folder or path.startswith(folder.rstrip("/") + "/"))


class Resolver:
    def __init__(self, build_dir, source_dir, prefix):
        self.build_dir = os.path.realpath(build_dir)
        self.source_dir = os.path.realpath(source_dir) if source_dir else None
        self.prefix = os.path.realpath(prefix) if prefix else None
        self.prefix_files = self._read_prefix() if self.prefix else {}
        self.origins = {}

    def _read_prefix(self):
        """installed file (relative to the prefix) -> (source, version, licence folder)."""
        files = {}
        licences = os.path.join(self.prefix, "share", "licenses")
        if not os.path.isdir(licences):
            raise NoticeError(f"{self.prefix} has no share/licenses: rebuild it with scripts/build-windows-deps")
        for name in sorted(os.listdir(licences)):
            folder = os.path.join(licences, name)
            with open(os.path.join(folder, "SOURCE"), encoding="utf-8") as f:
                source, version = f.read().strip().split("=", 1)
            with open(os.path.join(folder, "FILES"), encoding="utf-8") as f:
                for line in f:
                    if line.strip():
                        files[line.strip()] = (source, version, folder)
        return files

    def _origin(self, source, version, built_here):
        key = (source, version)
        if key not in self.origins:
            self.origins[key] = Origin(source, version, built_here)
        return self.origins[key]

    def add(self, files, how):
        """files: (path as the link map names it, member or None)."""
        system = []
        for path, member in files:
            full = os.path.normpath(os.path.join(self.build_dir, path))
            real = os.path.realpath(full)
            if self.prefix and _is_under(real, self.prefix):
                relative = os.path.relpath(real, self.prefix)
                if relative not in self.prefix_files:
                    raise NoticeError(f"{relative} is in the dependency prefix, but no source there installed it")
                source, version, folder = self.prefix_files[relative]
                origin = self._origin(source, version, True)
                if not origin.copyright_files:
                    self._add_prefix_texts(origin, folder)
                self._link(origin, f"{relative} of the prefix that scripts/build-windows-deps built", member, how)
                continue
            if _is_under(real, self.build_dir) or (self.source_dir and _is_under(real, self.source_dir)):
                continue  # the project's own code
            system.append((full, real, member))
        if system:
            self._add_system(system, how)

    def _add_prefix_texts(self, origin, folder):
        for name in sorted(os.listdir(folder)):
            if name == "copyright":
                origin.copyright_files.append(("debian/copyright of the source package", os.path.join(folder, name)))
            elif UPSTREAM_LICENCE_FILE.match(name):
                origin.upstream_files.append((f"{name} of the source package", os.path.join(folder, name)))

    def _add_system(self, system, how):
        owners = dpkg_owners(sorted({real for _, real, _ in system} | {full for full, _, _ in system}))
        packages = {}
        for full, real, member in system:
            package = owners.get(real) or owners.get(full)
            if package is None:
                raise NoticeError(f"{full} is linked in, but no Debian package owns it")
            packages.setdefault(package, []).append((full, member))
        info = dpkg_sources(sorted(packages))
        for package, uses in packages.items():
            source, source_version, version = info[package]
            origin = self._origin(source, source_version, False)
            origin.packages.add(f"{package} {version}")
            copyright_file = os.path.realpath(f"/usr/share/doc/{package}/copyright")
            if not os.path.isfile(copyright_file):
                raise NoticeError(f"{package} has no copyright file in /usr/share/doc/{package}")
            # Packages of one source mostly carry the same file: one copy is enough.
            if not any(read_text(path) == read_text(copyright_file) for _, path in origin.copyright_files):
                origin.copyright_files.append(("Debian copyright file " + copyright_file, copyright_file))
            for full, member in uses:
                self._link(origin, full, member, how)

    @staticmethod
    def _link(origin, shown, member, how):
        members = origin.linked.setdefault((how, shown), set())
        if member is not None:
            members.add(member)


def dpkg_owners(paths):
    """path -> binary package (without its architecture) for the paths dpkg knows."""
    if not paths:
        return {}
    result = subprocess.run(["dpkg-query", "-S", *paths], capture_output=True, text=True)
    owners = {}
    for line in result.stdout.splitlines():
        if ": " not in line:
            continue
        packages, path = line.split(": ", 1)
        if path in paths:
            owners[path] = packages.split(", ")[0].split(":")[0]
    # Merged /usr: dpkg may know a file under /lib that the linker found under /usr/lib.
    missing = [p for p in paths if p not in owners and p.startswith("/usr/lib/")]
    if missing:
        again = dpkg_owners([p[len("/usr"):] for p in missing])
        for p in missing:
            if p[len("/usr"):] in again:
                owners[p] = again[p[len("/usr"):]]
    return owners


def dpkg_sources(packages):
    """binary package -> (source package, source version, binary version)."""
    out = subprocess.run(
        ["dpkg-query", "-W", "-f=${Package}\t${source:Package}\t${source:Version}\t${Version}\n", *packages],
        capture_output=True, text=True, check=True).stdout
    info = {}
    for line in out.splitlines():
        package, source, source_version, version = line.split("\t")
        info[package] = (source, source_version, version)
    return info


# --- licences -----------------------------------------------------------------------------


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def debian_licences(copyright_text):
    """(licence of "Files: *" or None, sorted other licence names) of a copyright file in
    Debian's machine-readable format; (None, []) for a file in free form."""
    if not re.match(r"^Format:", copyright_text):
        return None, []
    main = None
    others = set()
    for paragraph in re.split(r"\n\s*\n", copyright_text):
        files = re.search(r"^Files:\s*(.+(?:\n\s+.+)*)", paragraph, re.M)
        licence = re.search(r"^License:\s*(.+)$", paragraph, re.M)
        if not files or not licence:
            continue
        name = licence.group(1).strip()
        patterns = files.group(1).split()
        if patterns == ["*"]:
            main = name
        elif not all(p.startswith("debian/") for p in patterns):
            others.add(name)
    others.discard(main)
    return main, sorted(others)


def declared_licence(origin, copyright_text):
    main, others = debian_licences(copyright_text)
    if main is not None:
        if main not in DEBIAN_TO_SPDX:
            raise NoticeError(f"{origin.source}: no SPDX identifier known for Debian's licence name {main!r}")
        return DEBIAN_TO_SPDX[main], others
    if origin.source in DECLARED_BY_SOURCE:
        return DECLARED_BY_SOURCE[origin.source], others
    raise NoticeError(f"{origin.source}: its copyright file names no licence for Files: *, and none is known")


def component_record(origin):
    texts = []
    for title, path in origin.copyright_files + origin.upstream_files:
        texts.append({"title": title, "text": read_text(path)})
    if not texts:
        raise NoticeError(f"{origin.source}: no licence text found")
    licence, others = declared_licence(origin, texts[0]["text"])
    # The declared licence's own text where the copyright file only refers to it.
    for spdx_id in re.findall(r"[A-Za-z0-9.+-]+", licence):
        name = COMMON_LICENCE_FILE.get(spdx_id)
        if name and os.path.isfile(os.path.join(COMMON_LICENCES, name)):
            texts.append({"title": f"{COMMON_LICENCES}/{name} ({spdx_id}, as the copyright file refers to it)",
                          "text": read_text(os.path.join(COMMON_LICENCES, name))})
    linked = []
    for how, shown in sorted(origin.linked):
        linked.append({"how": how, "file": shown, "members": sorted(origin.linked[(how, shown)])})
    return {
        "name": origin.source,
        "version": origin.version,
        "built_here": origin.built_here,
        "packages": sorted(origin.packages),
        "linked": linked,
        "licence": licence,
        "other_licence_names": others,
        "texts": texts,
    }


def find_components(map_text, build_dir, source_dir, prefix, header_only, binary):
    resolver = Resolver(build_dir, source_dir, prefix)
    inputs = link_inputs(map_text)
    if not inputs:
        raise NoticeError("the link map names no input")
    resolver.add(inputs, "static")
    if header_only:
        resolver.add([(path, None) for path in header_only], "headers")
        for origin in resolver.origins.values():
            for how, shown in list(origin.linked):
                if how == "headers":
                    origin.linked[(how, f"headers of the package found through {shown}")] = origin.linked.pop((how, shown))
    if binary and is_elf(binary):
        resolver.add([(path, None) for path in needed_libraries(binary)], "dynamic")
    return [component_record(resolver.origins[key]) for key in sorted(resolver.origins)]


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


# --- the notices text ---------------------------------------------------------------------

RULE = "=" * 78
THIN = "-" * 78

HOW = {
    "static": "linked into the program",
    "headers": "compiled into the program from its headers",
    "dynamic": "loaded from the system when the program starts",
}


def kinds_of(c):
    return sorted({e["how"] for e in c["linked"]})


def linked_line(entry):
    members = entry["members"]
    if not members:
        return entry["file"]
    shown = ", ".join(members) if len(members) <= 6 else f"{len(members)} members"
    return f"{entry['file']} ({shown})"


def notices_text(components, licence_text):
    out = []
    out.append("Licences of vexa and of the components it contains")
    out.append("")
    out.append("vexa is licensed under the Apache License, Version 2.0; its text is at the end.")
    out.append("The program contains code of the components below, each under its own licence.")
    out.append("Each is named by the Debian source package and the exact version it was built")
    out.append("from; the licence texts follow, taken from those packages.")
    out.append("")
    for c in components:
        out.append(f"  {c['name']} {c['version']}: {c['licence']}")
    for c in components:
        out.append("")
        out.append(RULE)
        out.append(f"{c['name']} {c['version']}")
        if c["built_here"]:
            out.append(f"Debian source package {c['name']}, version {c['version']}, cross-built from that source")
        else:
            out.append(f"Debian source package {c['name']}, version {c['version']}, as Debian built it:")
            for p in c["packages"]:
                out.append(f"  binary package {p}")
        for how in kinds_of(c):
            out.append(f"{HOW[how].capitalize()}:")
            for entry in c["linked"]:
                if entry["how"] == how:
                    out.append(f"  {linked_line(entry)}")
        out.append(f"Licence: {c['licence']}")
        if c["other_licence_names"]:
            out.append("Some of its files are under other licences, as its copyright file names them: "
                       + ", ".join(c["other_licence_names"]))
        for t in c["texts"]:
            out.append(THIN)
            out.append(t["title"])
            out.append(THIN)
            out.append(t["text"].rstrip("\n"))
    out.append("")
    out.append(RULE)
    out.append("vexa: Apache License, Version 2.0")
    out.append(THIN)
    out.append(licence_text.strip("\n"))
    return "\n".join(out) + "\n"


def cpp_blob(text):
    # mtime 0 and no file name: the same text gives the same bytes.
    data = gzip.compress(text.encode("utf-8"), compresslevel=9, mtime=0)
    lines = []
    for i in range(0, len(data), 24):
        lines.append("    " + ",".join(f"0x{b:02x}" for b in data[i:i + 24]) + ",")
    return ("// Generated by tools/notices/notices.py from the link of this program; do not edit.\n"
            "#include \"licenses.h\"\n\n"
            "namespace vexa {\n\n"
            f"const unsigned char kLicensesGz[] = {{\n" + "\n".join(lines) + "\n};\n"
            f"const std::size_t kLicensesGzSize = {len(data)};\n\n"
            "}  // namespace vexa\n")


# --- the bill of materials ----------------------------------------------------------------


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def spdx_id(name):
    return "SPDXRef-Package-" + re.sub(r"[^A-Za-z0-9.-]", "-", name)


def purl(c):
    version = c["version"].replace(":", "%3A").replace("+", "%2B")
    return f"pkg:deb/debian/{c['name']}@{version}?arch=source"


def created_time(epoch):
    return datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def sbom(components, binary, file_name, version, created):
    checksum = sha256_of(binary)
    main_id = "SPDXRef-Package-vexa"
    packages = [{
        "SPDXID": main_id,
        "name": "vexa",
        "versionInfo": version,
        "packageFileName": file_name,
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False,
        "checksums": [{"algorithm": "SHA256", "checksumValue": checksum}],
        "licenseConcluded": "NOASSERTION",
        "licenseDeclared": "Apache-2.0",
        "copyrightText": "NOASSERTION",
        "primaryPackagePurpose": "APPLICATION",
    }]
    relationships = [{"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                      "relatedSpdxElement": main_id}]
    for c in components:
        comment = "; ".join(f"{HOW[how]}: " + ", ".join(linked_line(e) for e in c["linked"] if e["how"] == how)
                            for how in kinds_of(c))
        if not c["built_here"]:
            comment += "; from the Debian binary packages " + ", ".join(c["packages"])
        else:
            comment += "; built from the Debian source package for this program"
        packages.append({
            "SPDXID": spdx_id(c["name"]),
            "name": c["name"],
            "versionInfo": c["version"],
            "supplier": "Organization: Debian",
            "downloadLocation": "NOASSERTION",
            "filesAnalyzed": False,
            "licenseConcluded": "NOASSERTION",
            "licenseDeclared": c["licence"],
            "copyrightText": "NOASSERTION",
            "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                              "referenceLocator": purl(c)}],
            "primaryPackagePurpose": "LIBRARY",
            "comment": comment,
        })
        kinds = {"DYNAMIC_LINK" if how == "dynamic" else "STATIC_LINK" for how in kinds_of(c)}
        for kind in sorted(kinds):
            relationships.append({"spdxElementId": main_id, "relationshipType": kind,
                                  "relatedSpdxElement": spdx_id(c["name"])})
    return {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": file_name,
        # Unique per program: derived from its bytes, so a rebuild of the same bytes names the
        # same document.
        "documentNamespace": "urn:uuid:" + str(uuid.uuid5(uuid.NAMESPACE_URL, "vexa-sbom:" + checksum)),
        "creationInfo": {"created": created, "creators": [f"Tool: {TOOL}"]},
        "packages": packages,
        "relationships": relationships,
    }


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, indent=2, ensure_ascii=False, sort_keys=False)
        f.write("\n")


def write_if_changed(path, text):
    if os.path.exists(path) and read_text(path) == text:
        return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# --- checks -------------------------------------------------------------------------------

SPDX_REQUIRED_DOCUMENT = ["spdxVersion", "dataLicense", "SPDXID", "name", "documentNamespace", "creationInfo"]
SPDX_REQUIRED_PACKAGE = ["SPDXID", "name", "downloadLocation"]
SPDX_RELATIONSHIPS = {"DESCRIBES", "STATIC_LINK", "DYNAMIC_LINK", "CONTAINS", "DEPENDS_ON"}


def spdx_problems(doc):
    """What in a document breaks the rules of SPDX 2.3 that this tool relies on."""
    problems = []
    for key in SPDX_REQUIRED_DOCUMENT:
        if key not in doc:
            problems.append(f"the document has no {key}")
    if doc.get("spdxVersion") != "SPDX-2.3":
        problems.append("spdxVersion is not SPDX-2.3")
    if doc.get("dataLicense") != "CC0-1.0":
        problems.append("dataLicense is not CC0-1.0")
    if doc.get("SPDXID") != "SPDXRef-DOCUMENT":
        problems.append("the document's SPDXID is not SPDXRef-DOCUMENT")
    namespace = doc.get("documentNamespace", "")
    if "#" in namespace or not re.match(r"^[a-z][a-z0-9+.-]*:", namespace):
        problems.append(f"documentNamespace {namespace!r} is no absolute URI without '#'")
    info = doc.get("creationInfo", {})
    if not re.match(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$", info.get("created", "")):
        problems.append("creationInfo.created is not of the form YYYY-MM-DDThh:mm:ssZ")
    if not info.get("creators") or not all(re.match(r"^(Tool|Organization|Person): \S", c) for c in info["creators"]):
        problems.append("creationInfo.creators is empty or holds an entry that is no Tool:, Organization: or Person:")
    ids = set()
    for p in doc.get("packages", []):
        for key in SPDX_REQUIRED_PACKAGE:
            if key not in p:
                problems.append(f"package {p.get('name')!r} has no {key}")
        if not re.match(r"^SPDXRef-[A-Za-z0-9.-]+$", p.get("SPDXID", "")):
            problems.append(f"package {p.get('name')!r} has an SPDXID of characters outside [A-Za-z0-9.-]")
        if p.get("SPDXID") in ids:
            problems.append(f"SPDXID {p.get('SPDXID')} is used twice")
        ids.add(p.get("SPDXID"))
        if p.get("filesAnalyzed", True) and "packageVerificationCode" not in p:
            problems.append(f"package {p.get('name')!r} is analysed but has no packageVerificationCode")
        for c in p.get("checksums", []):
            if c.get("algorithm") == "SHA256" and not re.match(r"^[0-9a-f]{64}$", c.get("checksumValue", "")):
                problems.append(f"package {p.get('name')!r} has a malformed SHA256")
    described = False
    for r in doc.get("relationships", []):
        if r.get("relationshipType") not in SPDX_RELATIONSHIPS:
            problems.append(f"relationship type {r.get('relationshipType')!r} is not one used here")
        for end in ("spdxElementId", "relatedSpdxElement"):
            if r.get(end) != "SPDXRef-DOCUMENT" and r.get(end) not in ids:
                problems.append(f"a relationship names {r.get(end)!r}, which no package has")
        if r.get("spdxElementId") == "SPDXRef-DOCUMENT" and r.get("relationshipType") == "DESCRIBES":
            described = True
    if not described:
        problems.append("the document DESCRIBES no package")
    return problems


def invalid_licence_expressions(expressions):
    """The expressions that Debian's node-spdx-expression-parse refuses, with its reason
    (it knows the SPDX licence and exception lists)."""
    script = ("const parse = require('spdx-expression-parse');"
              "const bad = {};"
              "for (const e of JSON.parse(process.argv[1])) {"
              "  try { parse(e); } catch (err) { bad[e] = String(err.message); } }"
              "process.stdout.write(JSON.stringify(bad));")
    env = dict(os.environ)
    env["NODE_PATH"] = ":".join(p for p in ["/usr/share/nodejs", "/usr/lib/nodejs", env.get("NODE_PATH", "")] if p)
    out = subprocess.run(["node", "-e", script, json.dumps(sorted(set(expressions)))],
                         capture_output=True, text=True, env=env)
    if out.returncode != 0:
        raise NoticeError("the SPDX expression validator did not run: " + out.stderr.strip())
    return json.loads(out.stdout)


def sbom_licence_expressions(doc):
    values = []
    for p in doc.get("packages", []):
        for key in ("licenseDeclared", "licenseConcluded"):
            value = p.get(key)
            if value and value not in ("NOASSERTION", "NONE"):
                values.append(value)
    return values


def check(components, fresh, printed, licence_text, doc, binary):
    """Problems of a built program: every library of its link has an entry with a licence
    text; the entries are those of the link that built it; the bill names the program's
    checksum and the same components, versions and licences; the bill follows SPDX 2.3 and
    its licence expressions are valid."""
    problems = []
    listed = {(c["name"], c["version"]): c for c in components}
    for c in fresh:
        key = (c["name"], c["version"])
        if key not in listed:
            files = ", ".join(e["file"] for e in c["linked"])
            problems.append(f"{c['name']} {c['version']} ({files}) is linked in but has no entry in the notices")
            continue
        if not any(t["text"].strip() for t in listed[key]["texts"]):
            problems.append(f"the entry of {c['name']} has no licence text")
    for key in listed:
        if key not in {(c["name"], c["version"]) for c in fresh}:
            problems.append(f"the notices name {key[0]} {key[1]}, which the link did not use")
    expected = notices_text(components, licence_text)
    for text in printed:
        if text != expected:
            problems.append("the text the program prints with --licenses is not its notices")
    checksum = sha256_of(binary)
    main = [p for p in doc.get("packages", []) if p.get("SPDXID") == "SPDXRef-Package-vexa"]
    sums = [c.get("checksumValue") for p in main for c in p.get("checksums", []) if c.get("algorithm") == "SHA256"]
    if sums != [checksum]:
        problems.append(f"the bill's SHA256 of the program is {sums}, the program's is {checksum}")
    in_bill = {(p["name"], p.get("versionInfo"), p.get("licenseDeclared")) for p in doc.get("packages", [])
               if p.get("SPDXID") != "SPDXRef-Package-vexa"}
    in_notices = {(c["name"], c["version"], c["licence"]) for c in components}
    if in_bill != in_notices:
        problems.append(f"the bill names {sorted(in_bill ^ in_notices)} differently from the notices")
    problems += spdx_problems(doc)
    for expression, why in invalid_licence_expressions(sbom_licence_expressions(doc)).items():
        problems.append(f"licence expression {expression!r} is not valid SPDX: {why}")
    return problems


# --- a built program ---------------------------------------------------------------------


def run(runner, binary, argument):
    result = subprocess.run([*runner, binary, argument], capture_output=True)
    if result.returncode != 0:
        raise NoticeError(f"{binary} {argument} failed with status {result.returncode}: "
                          + result.stderr.decode("utf-8", "replace").strip())
    return result.stdout


def program_version(runner, binary):
    """The version the program reports to the host (SendMetadata), as "major.minor.build"."""
    version = json.loads(run(runner, binary, "SendMetadata"))["Version"]
    return f"{version['Major']}.{version['Minor']}.{version['Build']}"


def release_name(version, windows):
    return f"vexa-{version}-windows-amd64.exe" if windows else f"vexa-{version}-linux-amd64"


def program(inputs, out_dir, runner, created, copy):
    """Writes the bill of materials of the built program named by INPUTS into OUT_DIR (and the
    program itself under its release name with COPY), after checking it against its link and
    its notices. Gives the release name."""
    with open(inputs["components"], encoding="utf-8") as f:
        components = json.load(f)
    with open(inputs["map"], encoding="utf-8", errors="replace") as f:
        map_text = f.read()
    binary = inputs["binary"]
    version = program_version(runner, binary)
    name = release_name(version, inputs["windows"])
    printed = run(runner, binary, "--licenses").decode("utf-8")
    fresh = find_components(map_text, inputs["build_dir"], inputs["source_dir"], inputs["prefix"],
                            inputs["header_only"], None if inputs["windows"] else binary)
    os.makedirs(out_dir, exist_ok=True)
    if copy:
        with open(binary, "rb") as f:
            data = f.read()
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        os.chmod(os.path.join(out_dir, name), 0o755)
        binary = os.path.join(out_dir, name)
    doc = sbom(components, binary, name, version, created_time(created))
    problems = check(components, fresh, [printed], read_text(inputs["licence"]), doc, binary)
    if problems:
        raise NoticeError(f"{name}:\n  " + "\n  ".join(problems))
    write_json(os.path.join(out_dir, name + ".spdx.json"), doc)
    return name, components


def third_party_notices(programs, licence_text):
    """The notices of a release: for each program, the text it prints with --licenses."""
    out = ["Third-party notices of the vexa release", "",
           "Each program below prints its own part of this file with --licenses: the licence of",
           "vexa and, for each component that the program contains, its Debian source package,",
           "exact version, licence and the full licence texts.", ""]
    for name, _ in programs:
        out.append(f"  {name}")
    text = "\n".join(out) + "\n"
    for name, components in programs:
        text += "\n" + "#" * 78 + "\n" + f"{name}\n" + "#" * 78 + "\n\n"
        text += notices_text(components, licence_text)
    return text


# --- command line -------------------------------------------------------------------------


def load_inputs(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)

    b = sub.add_parser("build", help="the notices of one link, for the build")
    b.add_argument("--map", required=True)
    b.add_argument("--build-dir", required=True)
    b.add_argument("--source-dir")
    b.add_argument("--prefix")
    b.add_argument("--header-only", nargs="*", default=[])
    b.add_argument("--elf", help="the ELF program whose shared libraries count too")
    b.add_argument("--licence", required=True)
    b.add_argument("--components", required=True)
    b.add_argument("--text", required=True)
    b.add_argument("--cpp", required=True)

    p = sub.add_parser("program", help="check a built program and write its bill of materials")
    p.add_argument("--inputs", required=True, help="notices/inputs.json of the program's build folder")
    p.add_argument("--out-dir", required=True)
    p.add_argument("--runner", default="", help="the command that runs the program (e.g. wine)")
    p.add_argument("--copy", action="store_true", help="copy the program into OUT_DIR under its release name")

    t = sub.add_parser("third-party", help="the notices file of a release")
    t.add_argument("--out", required=True)
    t.add_argument("--runner", action="append", default=[], help="one per --inputs, in order")
    t.add_argument("--inputs", action="append", required=True)

    args = parser.parse_args(argv)
    created = os.environ.get("SOURCE_DATE_EPOCH") or str(int(datetime.datetime.now().timestamp()))
    try:
        if args.command == "build":
            with open(args.map, encoding="utf-8", errors="replace") as f:
                map_text = f.read()
            components = find_components(map_text, args.build_dir, args.source_dir, args.prefix,
                                         args.header_only, args.elf)
            text = notices_text(components, read_text(args.licence))
            write_if_changed(args.components, json.dumps(components, indent=1, ensure_ascii=False) + "\n")
            write_if_changed(args.text, text)
            write_if_changed(args.cpp, cpp_blob(text))
        elif args.command == "program":
            name, components = program(load_inputs(args.inputs), args.out_dir, args.runner.split(), created, args.copy)
            print(f"notices: {name}: {len(components)} components, each with its licence texts; "
                  f"the bill {name}.spdx.json names its checksum and passed the checks")
        elif args.command == "third-party":
            programs = []
            licence = None
            for i, path in enumerate(args.inputs):
                inputs = load_inputs(path)
                runner = args.runner[i].split() if i < len(args.runner) else []
                with open(inputs["components"], encoding="utf-8") as f:
                    components = json.load(f)
                programs.append((release_name(program_version(runner, inputs["binary"]), inputs["windows"]), components))
                licence = read_text(inputs["licence"])
            with open(args.out, "w", encoding="utf-8") as f:
                f.write(third_party_notices(programs, licence))
    except NoticeError as e:
        print(f"notices: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
