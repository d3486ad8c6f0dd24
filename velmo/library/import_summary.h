#pragma once

#include <QString>

namespace velmo {

// The counts of one finished import and the status line that reports them.
struct ImportSummary {
    int added = 0;
    int upgraded = 0;
    int duplicates = 0;
    int unreadable = 0;

    // "3 added · 1 already in library · 2 unreadable": the counts above 0,
    // in this order; "No supported music found." when there are none.
    QString text() const;

    // "4 files not imported", the link to the names of what an import left
    // out; empty for none.
    static QString notImportedText(qsizetype count);
};

} // namespace velmo
