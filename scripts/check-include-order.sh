#!/usr/bin/env bash
# Fails when a source folder includes a folder above it. The floors, from the
# ground up, are the order below (CONTRIBUTING.md says what each holds); a
# folder may include its own floor and those beneath it. Tests and benchmarks
# stand above everything and are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."

floors="platform tagbridge shared
  library ai sources online radio artists applemusic playback phonelink integration
  design navigation browse playerviews tools settings detail mainwindow app
  program"

find velmo platform tagbridge shared -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 \
  | sort -z | xargs -0 awk -v floors="$floors" '
    # The floor of a path written from the repository root; "" outside the product.
    function floor_of(path,   parts) {
      if (path == "velmo/main.cpp") return "program"
      split(path, parts, "/")
      if (parts[1] == "velmo" && length(parts) > 2) return parts[2]
      if (parts[1] == "platform" || parts[1] == "tagbridge" || parts[1] == "shared") return parts[1]
      if (parts[1] == "tests" || parts[1] == "bench") return "outside"
      return ""
    }
    BEGIN {
      n = split(floors, names, /[[:space:]]+/)
      for (i = 1; i <= n; i++) if (names[i] != "") level[names[i]] = i
      failed = 0
    }
    FNR == 1 {
      from = floor_of(FILENAME)
      if (!(from in level)) {
        printf "%s: the folder \"%s\" has no floor in scripts/check-include-order.sh\n", FILENAME, from > "/dev/stderr"
        failed = 1
      }
    }
    /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ {
      if (!(from in level)) next
      include = $0
      sub(/^[^"]*"/, "", include)
      sub(/".*$/, "", include)
      to = floor_of(include)
      if (to == "") next
      if (to == "outside") {
        printf "%s:%d: includes %s, which is not part of the program\n", FILENAME, FNR, include > "/dev/stderr"
        failed = 1
      } else if (!(to in level)) {
        printf "%s:%d: includes %s, whose folder \"%s\" has no floor\n", FILENAME, FNR, include, to > "/dev/stderr"
        failed = 1
      } else if (level[to] > level[from]) {
        printf "%s:%d: includes %s: \"%s\" may not include \"%s\", a floor above it\n", FILENAME, FNR, include, from, to > "/dev/stderr"
        failed = 1
      }
    }
    END {
      if (failed) {
        print "Include order: a folder includes one above it (the floors are in CONTRIBUTING.md)." > "/dev/stderr"
        exit 1
      }
      print "Include order: every folder includes only its own floor and those beneath it."
    }'
