// Work the page does once while the program waits for input: run at the
// program's second wait for input (its first frame is shown by then), after
// expanded memory is made ready, and never again.
#pragma once

void web_set_first_idle_work(void (*work)());
