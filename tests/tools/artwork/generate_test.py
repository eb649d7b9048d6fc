"""The artwork generator's run: its drawing programs stand in for convert and
sox here (they write a few bytes where the real ones would draw), so a
failing drawing and the files that a run leaves can be checked quickly."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ARTWORK = Path(__file__).resolve().parents[3] / "tools" / "artwork"
sys.path.insert(0, str(ARTWORK))
import fonts  # noqa: E402

# A stand-in for convert and sox: writes its output (the argument after
# sox's "-t mp3", or convert's last one without its format prefix), records
# the environment the generator gave it, and dies of SIGABRT when told to for
# an output.
STAND_IN = r'''#!/usr/bin/env python3
import json, os, signal, sys
args = sys.argv[1:]
out = args[args.index("-t") + 2] if "-t" in args else args[-1].split(":", 1)[-1]
if os.path.basename(sys.argv[0]) == "sox" and "-n" in args:
    out = args[args.index("-n") + 7]
env = {k: os.environ.get(k) for k in ("FONTCONFIG_FILE", "MAGICK_THREAD_LIMIT", "LD_PRELOAD")}
with open(os.environ["STAND_IN_LOG"], "a") as log:
    log.write(json.dumps(env) + "\n")
fail = os.environ.get("STAND_IN_FAIL")
if fail and fail in out:
    with open(out, "w") as f:
        f.write("half")
    sys.stderr.write("stand-in: drawing stopped\n")
    os.kill(os.getpid(), signal.SIGABRT)
with open(out, "w") as f:
    f.write("drawn")
'''


class GeneratorRun(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="artwork-test-"))
        bin_dir = self.tmp / "bin"
        bin_dir.mkdir()
        for name in ("convert", "sox"):
            (bin_dir / name).write_text(STAND_IN)
            (bin_dir / name).chmod(0o755)
        self.out = self.tmp / "out"
        self.dirs = [f"--{d}={self.out / d}" for d in ("resources", "debug-docs", "app-resources")]
        self.env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}", STAND_IN_LOG=str(self.tmp / "log"))

    def tearDown(self):
        subprocess.run(["rm", "-rf", str(self.tmp)], check=True)

    def generate(self, *extra, fail=None):
        env = dict(self.env, **({"STAND_IN_FAIL": fail} if fail else {}))
        return subprocess.run([sys.executable, str(ARTWORK / "generate.py"), "--jobs", "8", *self.dirs, *extra],
                              env=env, capture_output=True, text=True)

    def listed(self):
        r = self.generate("--list")
        self.assertEqual(r.returncode, 0, r.stderr)
        return {Path(p) for p in r.stdout.splitlines()}

    def written(self):
        return {p for p in self.out.rglob("*") if p.is_file()}

    def test_failing_drawing_fails_the_run_naming_the_picture(self):
        r = self.generate(fail="advertising-popup")
        self.assertNotEqual(r.returncode, 0)
        for region in ("IL", "AR", "BR", "MX"):
            self.assertIn(f"drawing {region}/Globals/advertising-popup.png failed: convert was killed by SIGABRT",
                          r.stderr)
        self.assertIn("stand-in: drawing stopped", r.stderr)
        self.assertIn("4 of ", r.stderr)
        written = self.written()
        self.assertEqual([p for p in written if "advertising-popup" in p.name], [])
        self.assertEqual([p for p in written if p.name.endswith(".part")], [])
        self.assertEqual(written, {p for p in self.listed() if "advertising-popup" not in p.name})

    def test_whole_run_writes_every_listed_file_and_clears_leftovers(self):
        stale = self.out / "resources" / "IL" / "pics" / "Globals" / ".FOOTER.png.12345.part"
        stale.parent.mkdir(parents=True)
        stale.write_text("half")
        r = self.generate()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.written(), self.listed())
        self.assertTrue(all(p.read_text() == "drawn" for p in self.written()))

    def test_drawings_see_only_the_listed_fonts_one_thread_each(self):
        r = self.generate()
        self.assertEqual(r.returncode, 0, r.stderr)
        seen = [json.loads(line) for line in (self.tmp / "log").read_text().splitlines()]
        self.assertTrue(seen)
        for env in seen:
            self.assertEqual(env["MAGICK_THREAD_LIMIT"], "1")
            self.assertIn("libpangoft2-1.0.so.0", env["LD_PRELOAD"])
        # The configuration is gone with the run; its form is fontconfig_env's.
        conf_dir = self.tmp / "fc"
        conf = Path(fonts.fontconfig_env(conf_dir)["FONTCONFIG_FILE"]).read_text()
        self.assertEqual(conf.count("<dir>"), 1)
        self.assertNotIn("<include", conf)
        linked = sorted(os.readlink(p) for p in (conf_dir / "fonts").iterdir())
        self.assertEqual(linked, sorted(fonts.FONTS.values()))
        self.assertEqual(len({env["FONTCONFIG_FILE"] for env in seen}), 1)


if __name__ == "__main__":
    unittest.main()
