#!/usr/bin/env python3
"""The export checker's own parts: which names a header declares, and how a list, the
headers and a library's exports disagree."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_exports  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


class DeclaredNames(unittest.TestCase):
    def test_functions_and_objects_at_file_scope_only(self):
        names = check_exports.declared_names(os.path.join(FIXTURES, "declarations.h"))
        self.assertEqual(names, {"table_bytes", "handle", "path_name", "text_of", "spread_over",
                                 "no_arguments"})


class ReadList(unittest.TestCase):
    def read(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".exports", delete=False) as stream:
            stream.write(text)
        try:
            return check_exports.read_list(stream.name)
        finally:
            os.unlink(stream.name)

    def test_names_tags_and_headers(self):
        names, headers, problems = self.read(
            "# a comment\nheaders: a.h b.h\n\nepd_one\nepd_two  emulator  # only there\n")
        self.assertEqual(names, {"epd_one": "", "epd_two": "emulator"})
        self.assertEqual(headers, ["a.h", "b.h"])
        self.assertEqual(problems, [])

    def test_malformed_lines_are_problems(self):
        for text in ("headers: a.h\nepd_one\nepd_one\n",       # twice
                     "headers: a.h\nepd_one elsewhere\n",       # an unknown tag
                     "headers: a.h\n1epd\n",                    # not a name
                     "epd_one\n"):                              # no headers
            with self.subTest(text=text):
                self.assertEqual(len(self.read(text)[2]), 1)


class Differences(unittest.TestCase):
    LISTED = {"epd_one": "", "epd_emulated": "emulator"}
    DECLARED = {"epd_one", "epd_emulated"}

    def test_agreeing_builds_of_either_backend(self):
        for backend, exported in (("sim", {"epd_one", "epd_emulated"}), ("lgpio", {"epd_one"})):
            with self.subTest(backend=backend):
                self.assertEqual(check_exports.differences(self.LISTED, self.DECLARED, exported,
                                                           backend), [])

    def test_each_kind_of_difference_is_named(self):
        cases = [
            ("an export the list lacks", self.DECLARED, {"epd_one", "epd_emulated", "gui_x"},
             "sim", "gui_x is exported"),
            ("a listed name not exported", self.DECLARED, {"epd_emulated"}, "sim",
             "epd_one is in the list"),
            ("an emulator name in the real build", self.DECLARED, {"epd_one", "epd_emulated"},
             "lgpio", "epd_emulated is exported"),
            ("a declaration the list lacks", self.DECLARED | {"epd_new"},
             {"epd_one", "epd_emulated"}, "sim", "epd_new is declared"),
            ("a listed name no header declares", {"epd_one"}, {"epd_one", "epd_emulated"},
             "sim", "epd_emulated is in the list but no public header"),
        ]
        for what, declared, exported, backend, expected in cases:
            with self.subTest(what):
                lines = check_exports.differences(self.LISTED, declared, exported, backend)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(expected), lines[0])


if __name__ == "__main__":
    unittest.main()
