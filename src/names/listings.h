// The directory listings that finding names keeps for the run: --dos-names
// looks a name up in them component by component, and the search
// directories rule out in them what a directory cannot hold. Each
// directory is listed at most once a run, under its path; a listing is
// whole or not made. Their memory comes from PlatformAllocate.
//
// Also what every finder of names shares: '\' and '/' both separate
// directories, and the case of a name's ASCII letters is folded.
#ifndef INCSIFT_LISTINGS_H
#define INCSIFT_LISTINGS_H

#include <cstddef>
#include <cstdint>

inline bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

// `c` with an ASCII capital made small; every other byte as it is.
inline unsigned char FoldCase(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

enum ListingResult {
  LISTING_NO_MEMORY = 0,  // nothing is kept: a later call lists it anew
  LISTING_MADE = 1,
  LISTING_REFUSED = 2  // the directory cannot be listed; kept as such
};

// Lists the directory `path` ("" for the current one, else ending in '/'),
// the first time it is asked for, and stores the listing's number in
// `listing` (made or refused). The entries "." and ".." are left out; a
// name longer than the host lists is passed over.
ListingResult ListDirectory(const char* path, std::uint32_t* listing);

// Whether the path of the refused `listing` (not the current directory),
// its last '/' left out, names something that is no directory. The host is
// asked once a run.
int RefusedListingIsAFile(std::uint32_t listing);

// The entries of a listing whose names equal a name up to the case of
// ASCII letters, one by one, in no order.
struct ListingSearch {
  std::uint32_t listing;
  const char* name;
  std::size_t length;
  std::size_t at;  // where the search stands in the table
  std::uint32_t hash;
};

ListingSearch BeginListingSearch(std::uint32_t listing, const char* name,
                                 std::size_t length);

// The next entry's name, zero-terminated, with `file` set when the host
// said it is a regular file (PlatformEntryIsFile); null when none is left.
// The name stays where it is until the next ListDirectory.
const char* NextListed(ListingSearch* search, int* file);

// Forgets every listing and releases the memory.
void ReleaseListings();

#endif
