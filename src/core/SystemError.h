#pragma once

#include <QString>

// The system's words for an errno value ("Connection refused"), in the language of the user's
// locale. Safe on any thread: the text is written into a buffer of the caller's, never into the
// one static buffer that the C library's plain lookup shares between all threads.
QString systemErrorText(int error);
