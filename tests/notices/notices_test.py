"""Tests of tools/notices/notices.py: reading link maps, tracing inputs to their sources,
licences, the checks of a built program, and (when the build names one) the built program
itself: its notices, the text it prints with --licenses and its bill of materials."""

import copy
import json
import os
import subprocess
import tempfile
import unittest

import notices

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "notices")


def fixture(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return f.read()


class LinkMapTest(unittest.TestCase):
    def test_reads_the_inputs_of_each_linkers_map(self):
        cases = [
            # lld: every "In" column once, archive members apart; no symbol lines, no <internal>.
            ("lld.map", [
                ("/usr/lib/gcc/x86_64-linux-gnu/12/../../../x86_64-linux-gnu/Scrt1.o", None),
                ("src/CMakeFiles/vexa_main.dir/main.cpp.o", None),
                ("/usr/lib/x86_64-linux-gnu/libz.a", "inflate.o"),
                ("/usr/lib/x86_64-linux-gnu/libz.a", "zutil.o"),
                ("src/platform/os/libvexa_platform_os.a", "console_posix.cpp.o"),
            ]),
            # GNU ld: the members taken (also one whose reference shares its line), then the
            # object files loaded; an archive that gave nothing and a discarded member are not
            # inputs.
            ("gnu.map", [
                ("src/plugin/libvexa_plugin.a", "vexa_plugin.cpp.obj"),
                ("deps/prefix/lib/libutf8proc.a", "utf8proc.c.obj"),
                ("/usr/x86_64-w64-mingw32/lib/libz.a", "inflate.o"),
                ("/usr/x86_64-w64-mingw32/lib/libz.a", "zutil.o"),
                ("/usr/lib/gcc/x86_64-w64-mingw32/12-posix/../../../../x86_64-w64-mingw32/lib/crt2.o", None),
                ("src/CMakeFiles/vexa_main.dir/main.cpp.obj", None),
            ]),
        ]
        for name, expected in cases:
            with self.subTest(name):
                self.assertEqual(notices.link_inputs(fixture(name)), expected)

    def test_refuses_a_text_that_is_no_link_map(self):
        with self.assertRaisesRegex(notices.NoticeError, "neither lld's columns nor GNU ld's LOAD lines"):
            notices.link_inputs("Archive member included to satisfy reference by file (symbol)\n\nnothing\n")


class SourcesTest(unittest.TestCase):
    """Inputs traced to the prefix of cross-built sources, to Debian packages, or to the
    project itself."""

    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        root = self.work.name
        self.build = os.path.join(root, "build")
        self.prefix = os.path.join(self.build, "deps", "prefix")
        licences = os.path.join(self.prefix, "share", "licenses", "libfoo")
        os.makedirs(licences)
        os.makedirs(os.path.join(self.prefix, "lib"))
        for name, text in [("SOURCE", "libfoo=1.2-3\n"), ("FILES", "include/foo.h\nlib/libfoo.a\n"),
                           ("copyright", "Format: https://example.invalid/copyright-format/1.0/\n\n"
                                         "Files: *\nCopyright: 2020 Foo\nLicense: Expat\n text of Expat\n"),
                           ("COPYING", "Foo's own licence file\n"), ("README", "not a licence\n")]:
            with open(os.path.join(licences, name), "w", encoding="utf-8") as f:
                f.write(text)
        for name in ("lib/libfoo.a", "lib/libbar.a"):
            open(os.path.join(self.prefix, name), "w").close()

    def tearDown(self):
        self.work.cleanup()

    def components(self, inputs):
        resolver = notices.Resolver(self.build, None, self.prefix)
        resolver.add(inputs, "static")
        return [notices.component_record(resolver.origins[k]) for k in sorted(resolver.origins)]

    def test_finds_each_source_and_its_licence_texts(self):
        found = self.components([
            ("deps/prefix/lib/libfoo.a", "foo.o"),
            ("src/libvexa_own.a", "own.o"),  # the project's own: no entry
            ("/usr/lib/x86_64-linux-gnu/libz.a", "inflate.o"),
        ])
        by_name = {c["name"]: c for c in found}
        self.assertEqual(sorted(by_name), ["libfoo", "zlib"])
        foo = by_name["libfoo"]
        self.assertEqual((foo["version"], foo["built_here"], foo["licence"]), ("1.2-3", True, "MIT"))
        self.assertEqual([t["text"] for t in foo["texts"]][1], "Foo's own licence file\n")
        self.assertEqual(len(foo["texts"]), 2, "README is no licence file")
        zlib = by_name["zlib"]
        version = subprocess.run(["dpkg-query", "-W", "-f=${source:Version}", "zlib1g-dev"],
                                 capture_output=True, text=True, check=True).stdout
        self.assertEqual((zlib["version"], zlib["built_here"], zlib["licence"]), (version, False, "Zlib"))
        self.assertIn("/usr/lib/x86_64-linux-gnu/libz.a", [e["file"] for e in zlib["linked"]])
        self.assertRegex(zlib["texts"][0]["text"], "Jean-loup Gailly")

    def test_refuses_an_input_whose_source_is_unknown(self):
        stray = os.path.join(self.work.name, "elsewhere", "libstray.a")
        os.makedirs(os.path.dirname(stray))
        open(stray, "w").close()
        cases = [
            ("deps/prefix/lib/libbar.a", "is in the dependency prefix, but no source there installed it"),
            (stray, "is linked in, but no Debian package owns it"),
        ]
        for path, message in cases:
            with self.subTest(path):
                with self.assertRaisesRegex(notices.NoticeError, message):
                    self.components([(path, "x.o")])


class LicenceTest(unittest.TestCase):
    DEP5 = ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n\n"
            "Files: *\nCopyright: someone\nLicense: Expat\n text\n\n"
            "Files: data.c\n other.c\nCopyright: someone else\nLicense: Unicode\n text\n\n"
            "Files: debian/*\nLicense: GPL-2+\n\n")

    def test_names_the_licence_of_the_files_as_a_whole_and_the_others(self):
        cases = [
            ("machine-readable", self.DEP5, ("Expat", ["Unicode"])),
            ("free form", "This is the Debian prepackaged version of X.\nGPL 3 or later.\n", (None, [])),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertEqual(notices.debian_licences(text), expected)

    def test_gives_an_spdx_licence_or_stops(self):
        def origin(source):
            return notices.Origin(source, "1", False)

        self.assertEqual(notices.declared_licence(origin("x"), self.DEP5), ("MIT", ["Unicode"]))
        self.assertEqual(notices.declared_licence(origin("gcc-12"), "free form")[0],
                         "GPL-3.0-or-later WITH GCC-exception-3.1")
        cases = [
            ("a name without an SPDX identifier", origin("x"), self.DEP5.replace("Expat", "Beerware-ish", 1),
             "no SPDX identifier known for Debian's licence name 'Beerware-ish'"),
            ("a free-form file of an unknown source", origin("unknown"), "free form", "none is known"),
        ]
        for name, o, text, message in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(notices.NoticeError, message):
                    notices.declared_licence(o, text)

    def test_adds_the_text_that_a_copyright_file_only_refers_to(self):
        with tempfile.NamedTemporaryFile("w", suffix="copyright", delete=False) as f:
            f.write("GCC is free software; see /usr/share/common-licenses/GPL-3.\n")
        self.addCleanup(os.unlink, f.name)
        o = notices.Origin("gcc-12", "12.2.0-14", False)
        o.copyright_files.append(("copyright", f.name))
        titles = [t["title"] for t in notices.component_record(o)["texts"]]
        self.assertEqual(len(titles), 2)
        self.assertIn("/usr/share/common-licenses/GPL-3", titles[1])


class CheckTest(unittest.TestCase):
    """The checks of a built program find each kind of fault."""

    LICENCE = "Apache licence text\n"

    def setUp(self):
        handle, self.binary = tempfile.mkstemp()
        os.write(handle, b"\x7fELF program bytes")
        os.close(handle)
        self.addCleanup(os.unlink, self.binary)
        self.components = [self.component("zlib", "1:1.2.13.dfsg-1", "Zlib"),
                           self.component("gcc-12", "12.2.0-14", "GPL-3.0-or-later WITH GCC-exception-3.1")]
        self.doc = self.bill(self.components)
        self.printed = notices.notices_text(self.components, self.LICENCE)

    def bill(self, components):
        return notices.sbom(components, self.binary, "vexa-0.0.5-linux-amd64", "0.0.5", "2024-01-01T00:00:00Z")

    @staticmethod
    def component(name, version, licence):
        return {"name": name, "version": version, "built_here": False, "packages": [f"{name}-dev {version}"],
                "linked": [{"how": "static", "file": f"/usr/lib/{name}.a", "members": ["a.o"]}],
                "licence": licence, "other_licence_names": [], "texts": [{"title": "copyright", "text": "text"}]}

    def problems(self, components=None, fresh=None, printed=None, doc=None):
        return notices.check(components or self.components, fresh or self.components,
                             [printed if printed is not None else self.printed], self.LICENCE,
                             doc or self.doc, self.binary)

    def test_a_consistent_program_passes(self):
        self.assertEqual(self.problems(), [])

    def test_finds_each_fault(self):
        extra = self.components + [self.component("curl", "7.88.1-10", "curl")]
        no_text = copy.deepcopy(self.components)
        no_text[0]["texts"] = [{"title": "copyright", "text": "  \n"}]
        bad_licence = copy.deepcopy(self.doc)
        bad_licence["packages"][1]["licenseDeclared"] = "Zlib WITH Nothing"
        cases = [
            ("a library of the link without an entry", dict(fresh=extra),
             "curl 7.88.1-10 (/usr/lib/curl.a) is linked in but has no entry"),
            ("an entry without licence text", dict(components=no_text, fresh=no_text),
             "the entry of zlib has no licence text"),
            ("an entry the link did not use",
             dict(components=extra, printed=notices.notices_text(extra, self.LICENCE), doc=self.bill(extra)),
             "the notices name curl 7.88.1-10, which the link did not use"),
            ("other text printed", dict(printed=self.printed.replace("zlib", "zlip")), "is not its notices"),
            ("a bill that names other licences", dict(doc=bad_licence), "differently from the notices"),
            ("a licence that is not valid SPDX", dict(doc=bad_licence), "'Zlib WITH Nothing' is not valid SPDX"),
        ]
        for name, arguments, message in cases:
            with self.subTest(name):
                found = self.problems(**arguments)
                self.assertTrue(any(message in p for p in found), found)

    def test_finds_a_program_changed_after_its_bill(self):
        with open(self.binary, "ab") as f:
            f.write(b"!")
        self.assertTrue(any("the bill's SHA256 of the program" in p for p in self.problems()))

    def test_finds_what_breaks_spdx(self):
        def without(key):
            return lambda d: d.pop(key)

        def set_value(path, value):
            def change(d):
                target = d
                for key in path[:-1]:
                    target = target[key]
                target[path[-1]] = value
            return change

        cases = [
            (without("documentNamespace"), "the document has no documentNamespace"),
            (set_value(["documentNamespace"], "urn:uuid:1#2"), "no absolute URI without '#'"),
            (set_value(["spdxVersion"], "SPDX-2.2"), "spdxVersion is not SPDX-2.3"),
            (set_value(["creationInfo", "created"], "2024-01-01 00:00"), "creationInfo.created"),
            (set_value(["creationInfo", "creators"], ["vexa"]), "creationInfo.creators"),
            (set_value(["packages", 2, "SPDXID"], "SPDXRef-Package-zlib"), "is used twice"),
            (set_value(["packages", 1, "SPDXID"], "SPDXRef-Package-z lib"), "outside [A-Za-z0-9.-]"),
            (set_value(["packages", 1, "filesAnalyzed"], True), "has no packageVerificationCode"),
            (set_value(["relationships", 0, "relatedSpdxElement"], "SPDXRef-Nobody"), "which no package has"),
            (set_value(["relationships"], []), "the document DESCRIBES no package"),
        ]
        self.assertEqual(notices.spdx_problems(self.doc), [])
        for change, message in cases:
            with self.subTest(message):
                doc = copy.deepcopy(self.doc)
                change(doc)
                self.assertTrue(any(message in p for p in notices.spdx_problems(doc)), notices.spdx_problems(doc))


@unittest.skipUnless(os.environ.get("VEXA_NOTICES_INPUTS"), "names no built program")
class BuiltProgramTest(unittest.TestCase):
    """The program this build made: every library of its link has an entry with its licence
    texts, it prints its notices with --licenses, and its bill of materials names its checksum
    and passes the checks (see notices.check)."""

    def setUp(self):
        with open(os.environ["VEXA_NOTICES_INPUTS"], encoding="utf-8") as f:
            self.inputs = json.load(f)
        self.runner = os.environ.get("VEXA_NOTICES_RUNNER", "").split()
        self.out = os.environ["VEXA_NOTICES_OUT"]

    def test_notices_and_bill_of_materials_of_the_built_program(self):
        name, components = notices.program(self.inputs, self.out, self.runner, "0", copy=False)
        with open(os.path.join(self.out, name + ".spdx.json"), encoding="utf-8") as f:
            doc = json.load(f)
        self.assertEqual(doc["packages"][0]["checksums"][0]["checksumValue"],
                         notices.sha256_of(self.inputs["binary"]))
        self.assertEqual(len(doc["packages"]), len(components) + 1)

    def test_the_entry_takes_no_further_words(self):
        # "--licenses" with anything after it is no request for the notices: the command tree
        # refuses the flag as before.
        result = subprocess.run([*self.runner, self.inputs["binary"], "--licenses", "zantic"], capture_output=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"unknown flag: --licenses", result.stderr)
        self.assertNotIn(b"Apache License", result.stdout)


if __name__ == "__main__":
    unittest.main()
