#!/usr/bin/python3
# Debian's Orca, run for a test: its speech written to a line-buffered log
# (its own debug file is block-buffered, and its end would be lost when it is
# stopped), and no refusal to start beside another Orca of this user, which
# it finds by process name across the whole machine.
#   run_orca.py PREFS_DIR LOG_FILE
import sys

prefs, log = sys.argv[1], sys.argv[2]
sys.argv = ['orca', '-u', prefs, '-d', 'braille']

import runpy  # noqa: E402

main = runpy.run_path('/usr/bin/orca', run_name='orca_launcher')['main']
main.__globals__['otherOrcas'] = lambda: []
main.__globals__['setProcessName'] = lambda name: None

from orca import debug  # noqa: E402

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(log, 'w', buffering=1)
sys.exit(main())
