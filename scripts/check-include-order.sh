#!/usr/bin/env bash
# Fails when a source folder uses a folder above it: an #include of its
# files, or a QML import of its module (Velmo.<Folder>). The floors, from the
# ground up, are the order below (CONTRIBUTING.md says what each holds); a
# folder may use its own floor and those beneath it. Tests and benchmarks
# stand above everything and are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."

floors="platform tagbridge shared design widgets
  library ai artworkmotion sources online musicservice radio artists playback applemusic phonelink integration
  navigation browse aihub hub playerviews tools settings detail mainwindow app
  program"

find velmo platform tagbridge shared widgets -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.qml' \) \
  | LC_ALL=C sort | awk -v floors="$floors" '
    # The floor of a path written from the repository root; "outside" for
    # tests and benchmarks, "" for anything else (a system header).
    function floor_of(path,   parts, n) {
      if (path == "velmo/main.cpp") return "program"
      n = split(path, parts, "/")
      if (parts[1] == "velmo") return n > 2 ? parts[2] : "velmo"
      if (parts[1] == "platform" || parts[1] == "tagbridge" || parts[1] == "shared" || parts[1] == "widgets") return parts[1]
      if (parts[1] == "tests" || parts[1] == "bench") return "outside"
      return ""
    }
    function complain(message) {
      print message > "/dev/stderr"
      failed = 1
    }
    function check(file, line, used, to, from) {
      if (to == "") return
      if (to == "outside")
        complain(sprintf("%s:%d: uses %s, which is not part of the program", file, line, used))
      else if (!(to in level))
        complain(sprintf("%s:%d: uses %s, whose folder \"%s\" has no floor", file, line, used, to))
      else if (level[to] > level[from])
        complain(sprintf("%s:%d: uses %s: \"%s\" may not use \"%s\", a floor above it", file, line, used, from, to))
    }
    BEGIN {
      n = split(floors, names, /[[:space:]]+/)
      for (i = 1; i <= n; i++) if (names[i] != "") level[names[i]] = i
      failed = 0
    }
    {
      file = $0
      from = floor_of(file)
      if (!(from in level)) {
        complain(sprintf("%s: lies outside every floor of scripts/check-include-order.sh", file))
        next
      }
      qml = file ~ /\.qml$/
      line = 0
      while ((getline text < file) > 0) {
        line++
        if (qml) {
          if (text !~ /^[[:space:]]*import[[:space:]]+Velmo\./) continue
          module = text
          sub(/^[[:space:]]*import[[:space:]]+Velmo\./, "", module)
          sub(/[^A-Za-z].*$/, "", module)
          check(file, line, "Velmo." module, tolower(module), from)
        } else {
          if (text !~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]/) continue
          include = text
          sub(/^[^<"]*[<"]/, "", include)
          sub(/[>"].*$/, "", include)
          if (include ~ /(^|\/)\.\.\//) {
            complain(sprintf("%s:%d: includes %s: write includes from the repository root", file, line, include))
            continue
          }
          check(file, line, include, floor_of(include), from)
        }
      }
      close(file)
    }
    END {
      if (failed) {
        print "Include order: a folder uses one above it (the floors are in CONTRIBUTING.md)." > "/dev/stderr"
        exit 1
      }
      print "Include order: every folder uses only its own floor and those beneath it."
    }'
