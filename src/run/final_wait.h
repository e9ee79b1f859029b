#pragma once

// Asks for a word and waits for it at the user's terminal, whatever the answers came from; without a terminal,
// or at its end of input, the wait ends at once. Without `wait` (--no-wait) the prompt is printed all the same and
// the wait ends at once, as without a terminal.
void WaitForKey(bool wait = true);
