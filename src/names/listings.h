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

// What a listing tells of a name tried as written in its directory ('/'
// between directories, no look-up), for the search directories: a name
// whose first component is no entry of the directory, in either case,
// cannot be there, and one that is an entry the listing knows to be a file
// is one; the host is not asked about either. Letters are compared in
// either case so that a file system that finds names in either case is not
// second-guessed. A listing only saves time, so one that cannot be made,
// for want of memory or because the directory cannot be listed, rules
// nothing out.
enum Presence { ABSENT, MAYBE, LISTED_FILE };

// A directory's listing number before it is asked for.
const std::uint32_t NOT_LISTED = 0xFFFFFFFFu;

// What the listing of the directory `directory` ("" for the current one),
// whose number `*listing` keeps once it is asked for (NOT_LISTED before),
// tells of `written` there: ABSENT when no entry is the name's first
// component, LISTED_FILE when the name is one component and an entry of
// that very name is a file, else MAYBE.
Presence ListedPresence(std::uint32_t* listing, const char* directory,
                        const char* written);

// Forgets every listing and releases the memory.
void ReleaseListings();

#endif
