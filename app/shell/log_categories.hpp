#pragma once
// The program's messages as the toolkit's logging categories: each message's area is the
// category "quillmere.<area>" ("quillmere.shell", "quillmere.capture"...), so QT_LOGGING_RULES
// chooses what is written ("quillmere.*.debug=true", "quillmere.capture.warning=false").
// Debug messages are off unless asked for.
namespace qm {

// Routes the core's messages through the categories; `verbose` turns every category's debug
// messages on (the --verbose switch). Call once, early in main.
void installLogCategories(bool verbose);

}  // namespace qm
