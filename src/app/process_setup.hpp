#pragma once

// What the app's process sets up for itself before any thread or toolkit
// starts: both change process-wide state that children inherit.

namespace varqo {

// GTK writes window titles for the X server, and converts file names and
// other text, in the character set of the locale. Under a locale that is not
// UTF-8 (the C locale of a shell with no LANG, as on a fresh machine) a
// title with "—" or "ó" loses its legacy title property. There character
// handling becomes C.UTF-8's (LC_CTYPE, or LC_ALL when that is what is set);
// a UTF-8 locale is left as the user set it. Changes the environment, so
// the toolkit's own locale set-up and the web processes see the same.
void prefer_utf8_locale();

// Raises the soft limit on open files to the hard one. Every connection of
// a mock or sign-in server, every request and every web process holds some,
// and a desktop's usual soft limit of 1,024 is soon reached.
void raise_open_file_limit();

}  // namespace varqo
