#!/usr/bin/env python3
"""The set-up script fetches the tests' npm packages only when asked for the tests."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "install-deps"

# Every Debian package counts as installed, so no apt-get runs; npm only
# leaves a mark of having been called.
STUBS = {
    "dpkg-query": "#!/bin/sh\nprintf 'install ok installed'\n",
    "npm": '#!/bin/sh\necho "$@" >> "$NPM_CALLS"\n',
    "apt-get": "#!/bin/sh\necho apt-get must not run >&2\nexit 1\n",
}


class InstallDepsTest(unittest.TestCase):
    def run_script(self, *arguments):
        with tempfile.TemporaryDirectory() as top:
            top = pathlib.Path(top)
            tree = top / "tree"
            (tree / "scripts").mkdir(parents=True)
            shutil.copy(SCRIPT, tree / "scripts" / "install-deps")
            (tree / "tests" / "node").mkdir(parents=True)
            (tree / "tests" / "node" / "package-lock.json").write_text("{}")
            stubs = top / "stubs"
            stubs.mkdir()
            for name, text in STUBS.items():
                (stubs / name).write_text(text)
                (stubs / name).chmod(0o755)
            calls = top / "npm-calls"
            env = dict(os.environ, PATH=f"{stubs}:{os.environ['PATH']}", NPM_CALLS=str(calls))
            done = subprocess.run([str(tree / "scripts" / "install-deps"), *arguments], env=env,
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            return calls.read_text() if calls.exists() else ""

    def test_run_fetches_no_npm_packages(self):
        self.assertEqual(self.run_script(), "")

    def test_tests_fetch_the_locked_packages(self):
        self.assertIn("ci", self.run_script("--tests").split())


if __name__ == "__main__":
    unittest.main()
