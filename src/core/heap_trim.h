#pragma once
// Memory a large list leaves behind, given back in one place:
// - letGo: the last holder of a list lets it go on a worker thread, so that freeing tens of
//   thousands of records (and their texts) never holds the window;
// - soon: the heap's free pages go back to the system a little later. The C library keeps freed
//   memory in its arenas for later use, and after a list of tens of megabytes is replaced by the
//   next one most of it would stay resident for as long as the program runs;
// - kMappedApart: the largest blocks (a long list's text and tables) never enter those arenas.
//
//   heap_trim::letGo(std::move(oldRecords), oldRecords->size() > heap_trim::kLargeList);
#include <cstddef>
#include <memory>

namespace heap_trim {

// A list longer than this is worth giving its pages back for.
constexpr std::size_t kLargeList = 1000;

// Blocks this large and larger are mapped apart, and given back to the system as soon as they
// are freed (set for every process of the program as it loads).
constexpr std::size_t kMappedApart = std::size_t(4) << 20;

// Asks for it: a second after the last ask, on a worker thread. Call on the window's thread.
void soon();

// Drops this holder of `held` on a worker thread (what it holds is freed there when no one else
// holds it any more) and, when `large`, asks for the pages back (soon). Call on the window's
// thread.
void letGo(std::shared_ptr<const void> held, bool large);

}  // namespace heap_trim
