#!/usr/bin/python3
# Quod Libet's import of a folder, as its library scan does it (tags read by
# mutagen, file by file), then the library saved: prints the seconds, the
# processor seconds and the songs added. Run by compare_import.sh.
#
#   quodlibet_import.py FOLDER WORK_DIR
import os
import sys
import time

folder, work = sys.argv[1], sys.argv[2]
import quodlibet

quodlibet.init_cli(config_file=os.path.join(work, "config"))
from quodlibet.library import SongFileLibrary  # noqa: E402 (needs the init)

library = SongFileLibrary("import")
start, cpu = time.monotonic(), time.process_time()
for _ in library.scan([folder]):
    pass
library.save(os.path.join(work, "songs"))
print("%.3f %.2f %d" % (time.monotonic() - start, time.process_time() - cpu, len(library)))
