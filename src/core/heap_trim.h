#pragma once
// Gives the heap's free pages back to the system a little after a large list was let go. The C
// library keeps freed memory in its arenas for later use, and after a list of tens of megabytes
// is replaced by the next one most of it would stay resident for as long as the program runs.
namespace heap_trim {

// Asks for it: a second after the last ask, on a worker thread. Call on the window's thread.
void soon();

}  // namespace heap_trim
