#pragma once

#include "tests/support/view_catalogue.h"

namespace velmo::test {

// The main window on the AI librarian over the fixture library, with
// Gemini usable: its starters, or its reply to the first starter with the
// reply's first album open.
ViewEntry mainLibrarian(const char *name);
ViewEntry mainLibrarianReply(const char *name);

} // namespace velmo::test
