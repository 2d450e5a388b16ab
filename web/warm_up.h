// The page's warm-up: the browser compiles the program's code plainly at
// first and optimises a function only once it has run for a while, so the
// user's first picture would be read, counted and mapped by code that has
// not been optimised yet (and each first call compiled on the way). The page
// reduces a small picture of its own once, while the program first waits
// for input, so the first picture the user opens finds that code ready.
#pragma once

// Writes a 1024 x 256 true-colour TARGA file in the page's temporary
// directory (never the working directory), loads and reduces it with the
// program's current options through an engine of its own (its own palette,
// no status window, no screen), and removes everything again. Traced as
// "event: engine warmed up" (or "event: engine warm-up failed").
void warm_up_engine();
