#!/usr/bin/env python3
"""The layer check against small trees: one include per case, the verdict it must get."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers"

# Headers every case's tree holds, so that an include can name a real file.
HEADERS = [
    "HalvenmoorCore/support/Date.h",
    "Halvenmoor/ui/Drawing.h",
    "Halvenmoor/shell/AppEnvironment.h",
    "Halvenmoor/blocks/BlocksRow.h",
    "platform/desktop/Keychain.h",
]

# (file that includes, its include line, what the check must say; None: it passes)
CASES = [
    ("Halvenmoor/blocks/BlocksView.cpp", '#include "Halvenmoor/ui/Drawing.h"', None),
    ("Halvenmoor/blocks/BlocksView.cpp", '#include "HalvenmoorCore/support/Date.h"', None),
    ("Halvenmoor/blocks/BlocksView.cpp", "#include <vector>", None),
    ("Halvenmoor/blocks/BlocksView.cpp", '#include "Halvenmoor/shell/AppEnvironment.h"',
     "Halvenmoor/blocks may not include Halvenmoor/shell/AppEnvironment.h"),
    ("HalvenmoorCore/support/Date.cpp", "#include <QString>", "Qt header <QString> below the desktop layer"),
    # A project header in angle brackets.
    ("Halvenmoor/blocks/BlocksView.cpp", "#include <Halvenmoor/shell/AppEnvironment.h>",
     "project header <Halvenmoor/shell/AppEnvironment.h> in angle brackets"),
    ("HalvenmoorCore/support/Date.cpp", "#include <HalvenmoorCore/support/Date.h>",
     'project header <HalvenmoorCore/support/Date.h> in angle brackets; name it "HalvenmoorCore/support/Date.h"'),
    # A path that starts with "..".
    ("Halvenmoor/blocks/BlocksView.cpp", '#include "../shell/AppEnvironment.h"',
     '"../shell/AppEnvironment.h" walks the folders'),
    # A root-named path that climbs back out of a lower floor.
    ("Halvenmoor/blocks/BlocksView.cpp", '#include "Halvenmoor/ui/../shell/AppEnvironment.h"',
     '"Halvenmoor/ui/../shell/AppEnvironment.h" walks the folders'),
    ("Halvenmoor/blocks/BlocksView.cpp", '#include "./BlocksView.h"', '"./BlocksView.h" walks the folders'),
    # A file's own header comes first.
    ("Halvenmoor/blocks/BlocksRow.cpp", '#include "Halvenmoor/blocks/BlocksRow.h"', None),
    ("Halvenmoor/blocks/BlocksRow.cpp", '#include "Halvenmoor/ui/Drawing.h"',
     'the first include is not the file\'s own header "Halvenmoor/blocks/BlocksRow.h"'),
    # A path named from the including file's own folder.
    ("platform/Linux.cpp", '#include "desktop/Keychain.h"',
     '"desktop/Keychain.h" is named from its own folder'),
]


def verdict(including: str, line: str) -> tuple[int, str]:
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for header in HEADERS:
            (root / header).parent.mkdir(parents=True, exist_ok=True)
            (root / header).write_text("#pragma once\n", encoding="utf-8")
        (root / including).parent.mkdir(parents=True, exist_ok=True)
        (root / including).write_text(line + "\n", encoding="utf-8")
        run = subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True,
                             check=False)
        return run.returncode, run.stdout


class CheckLayersTest(unittest.TestCase):
    def test_each_include_gets_its_verdict(self):
        for including, line, fault in CASES:
            with self.subTest(file=including, line=line):
                code, output = verdict(including, line)
                if fault is None:
                    self.assertEqual(code, 0, output)
                else:
                    self.assertEqual(code, 1, output)
                    self.assertIn(f"{including}:1: {fault}", output)


if __name__ == "__main__":
    unittest.main()
